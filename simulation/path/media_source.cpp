/*
 * Gives each path of a run its medium and its entry draws from the chosen generator, and warns
 * when the lcg's draws repeat. With Lcg, Place and Entry both jump the one stream to path k's
 * start, where its medium's draws come first and its entry draws follow; Philox and Lazy key
 * everything on (seed, path).
 */
#include "simulation/path/media_source.h"

#include <algorithm>

#include "simulation/medium/lazy_medium.h"
#include "simulation/medium/philox_medium.h"

namespace photonsim {

void MediaSource::Place(Medium& medium, const Parameters& parameters, std::int64_t path) const {
  const auto number = static_cast<std::uint64_t>(path);
  if (generator == Generator::Lcg) {
    // The entry draw count is passed so that each earlier path's skip covers both its medium and
    // its entry draws.
    RandomSource random = origin.AfterPaths(number, parameters.scatterers, EntryDrawCount(parameters.source.kind));
    PlaceMedium(medium, parameters, random);
    return;
  }
  if (generator == Generator::Lazy) {
    PlaceLazyMedium(medium, parameters, seed, static_cast<std::int64_t>(number));
    return;
  }
  SizeMedium(medium, parameters);
  PlacePhiloxCentres(medium.scatterers, medium.cavity, seed, number, medium.x.data(), medium.y.data(), medium.z.data());
}

EntryDraws MediaSource::Entry(const Parameters& parameters, std::int64_t path) const {
  EntryDraws draws{};
  const int count = EntryDrawCount(parameters.source.kind);
  if (count == 0) return draws;
  const auto number = static_cast<std::uint64_t>(path);
  if (generator != Generator::Lcg) {
    PhiloxFractions(seed, number, PhiloxEntryBlock, count, draws.data());
    return draws;
  }
  const auto entryDraws = static_cast<std::uint64_t>(count);
  RandomSource random = origin.AfterPaths(number, parameters.scatterers, entryDraws);
  // Skips this path's medium draws, DrawsPerScatterer per scatterer; a negative count skips none.
  random.Advance(DrawsPerScatterer * static_cast<std::uint64_t>(std::max<std::int64_t>(parameters.scatterers, 0)));
  for (int d = 0; d < count; ++d) draws[static_cast<std::size_t>(d)] = random.Next();
  return draws;
}

std::optional<std::string> MediaRepeatWarning(const MediaSource& media, std::int32_t scatterers,
                                              std::uint64_t pathsDrawn, std::uint64_t entryDraws) {
  const std::uint64_t drawsPerPath =
      DrawsPerScatterer * static_cast<std::uint64_t>(std::max(scatterers, 0)) + entryDraws;
  // Integer division: with 12000 draws a path and a period of 2^32, up to 357913 paths pass and
  // 357914 warn.
  if (media.generator != Generator::Lcg || drawsPerPath == 0 || pathsDrawn <= RandomPeriod / drawsPerPath) {
    return std::nullopt;
  }
  return std::to_string(pathsDrawn) + " paths draw more than 2^32 random numbers, the generator's period; media " +
         "repeat after " + std::to_string(RandomPeriod / drawsPerPath) + " paths, so later paths are not independent";
}

}  // namespace photonsim
