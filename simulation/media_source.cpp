/*
 * Fills each path's medium from the run's generator. The lcg stream is advanced from its origin to
 * the path's start and the medium is placed from there. Philox sizes the medium and writes centres
 * keyed by seed and path number. A warning reports when the lcg's media would repeat.
 */
#include "simulation/media_source.h"

#include <algorithm>

#include "simulation/philox_medium.h"

namespace photonsim {

void MediaSource::Place(Medium& medium, const Parameters& parameters, std::int64_t path) const {
  const auto number = static_cast<std::uint64_t>(path);
  if (generator == Generator::Lcg) {
    RandomSource random = origin.AfterPaths(number, parameters.scatterers);
    PlaceMedium(medium, parameters, random);
    return;
  }
  SizeMedium(medium, parameters);
  PlacePhiloxCentres(medium.scatterers, medium.cavity, seed, number, medium.x.data(), medium.y.data(), medium.z.data());
}

std::optional<std::string> MediaRepeatWarning(const MediaSource& media, std::int32_t scatterers,
                                              std::uint64_t pathsDrawn) {
  const std::uint64_t drawsPerPath = DrawsPerScatterer * static_cast<std::uint64_t>(std::max(scatterers, 0));
  // Only warns when pathsDrawn exceeds the period over one path's draws; a negative sphere count
  // counts as none.
  if (media.generator != Generator::Lcg || drawsPerPath == 0 || pathsDrawn <= RandomPeriod / drawsPerPath) {
    return std::nullopt;
  }
  return std::to_string(pathsDrawn) + " paths draw more than 2^32 random numbers, the generator's period; media " +
         "repeat after " + std::to_string(RandomPeriod / drawsPerPath) + " paths, so later paths are not independent";
}

}  // namespace photonsim
