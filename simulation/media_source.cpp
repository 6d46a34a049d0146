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
  medium.scatterers = std::max(parameters.scatterers, 0);
  medium.radius = parameters.radius;
  medium.cavity = parameters.cavity;
  GrowCentres(medium.x, medium.y, medium.z, medium.scatterers);
  PlacePhiloxCentres(medium.scatterers, medium.cavity, seed, number, medium.x.data(), medium.y.data(), medium.z.data());
}

std::optional<std::uint64_t> PathsBeforeMediaRepeat(const MediaSource& media, std::int32_t scatterers) {
  const std::uint64_t drawsPerPath = DrawsPerScatterer * static_cast<std::uint64_t>(std::max(scatterers, 0));
  if (media.generator != Generator::Lcg || drawsPerPath == 0) return std::nullopt;
  return RandomPeriod / drawsPerPath;
}

}  // namespace photonsim
