/*
 * Writes the four face histograms as CSV: a header line, then one row per bin with its bounds and
 * counts in exact form.
 */
#include "simulation/run/histogram_csv.h"

#include "simulation/numbers/number_format.h"

namespace photonsim {

void WriteHistogramCsv(std::ostream& out, const FaceHistograms& histograms, double cavityL) {
  out << "bin,from,to,count,transmitted,reflected,sides\n";
  // Bins are numbered from 1 here and in the bound functions, while the histogram arrays index
  // from 0.
  for (int bin = 1; bin <= HistogramBins; ++bin) {
    const auto i = static_cast<std::size_t>(bin - 1);
    out << bin << ',' << FormatExact(BinLowerBound(bin, cavityL)) << ',' << FormatExact(BinUpperBound(bin, cavityL))
        << ',' << FormatExact(histograms.total[i]) << ',' << FormatExact(histograms.transmitted[i]) << ','
        << FormatExact(histograms.reflected[i]) << ',' << FormatExact(histograms.sides[i]) << '\n';
  }
}

}  // namespace photonsim
