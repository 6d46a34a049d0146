/*
 * Moves the window's one photon through the state's position and direction fields. EnterPhoton
 * draws the entry from the state's generator and writes both vectors back. StepPath rebuilds the
 * photon from the state, advances it one step and stores it back even when the step throws.
 * EntryOfPath recomputes a path's entry from a generator origin.
 */
#include "ui/window_path.h"

#include "simulation/path/media_source.h"
#include "simulation/path/source.h"

namespace photonsim {

bool EnterPhoton(SimulationState& state, const Parameters& parameters) {
  EntryDraws draws{};
  RandomSource random(state.RandomSeed);
  // The number of draws depends on the source kind; draws not taken stay zero from the value
  // initialisation.
  for (int draw = 0; draw < EntryDrawCount(parameters.source.kind); ++draw)
    draws[static_cast<std::size_t>(draw)] = random.Next();
  // The seed is written back so the next draws continue after these.
  state.RandomSeed = random.Seed();
  const Photon photon = EnteringPhoton(parameters, draws);
  state.PosX = photon.position.x;
  state.PosY = photon.position.y;
  state.PosZ = photon.position.z;
  state.DirX = photon.direction.x;
  state.DirY = photon.direction.y;
  state.DirZ = photon.direction.z;
  // A pencil source never counts as entering inside a sphere.
  return parameters.source.kind != SourceKind::Pencil && InsideSphere(MediumOf(state), photon.position);
}

StepResult StepPath(SimulationState& state, const Absorption& absorption, bool offCutSphere,
                    const ScattererGrid* grid) {
  MediumView medium = MediumOf(state);
  medium.absorption = absorption;
  Photon photon = PhotonOf(state);
  try {
    // The cut-sphere reflection is taken only while the photon is not done.
    const StepResult step = offCutSphere && !photon.done ? ReflectOffCutSphere(medium, photon, state.FlightHistogram)
                                                         : PhotonStep(medium, photon, state.FlightHistogram, grid);
    StorePhoton(photon, state);
    return step;
  } catch (...) {
    // Stored before rethrowing, so the state shows the photon as the failing step left it.
    StorePhoton(photon, state);
    throw;
  }
}

Vec3 EntryOfPath(const Parameters& parameters, RandomSource origin, std::int64_t path) {
  MediaSource media;
  media.origin = origin;
  return EnteringPhoton(parameters, media.Entry(parameters, path)).position;
}

}  // namespace photonsim
