/*
 * Pairs the cavity's bin edges with the path-length histogram's counts as a histogram the
 * diffusion fit takes.
 */
#include "simulation/fit/length_histogram.h"

namespace photonsim {

TimeHistogram LengthHistogram(const FlightHistogram& histogram, double cavityL) {
  const BinEdges edges = BinEdgesOf(cavityL);
  return {{edges.begin(), edges.end()}, {histogram.begin(), histogram.end()}};
}

}  // namespace photonsim
