// The yardstick of a step: a continuum Monte Carlo walk through the same box,
// a plain scalar loop with an exponential free path (-l log u) and an
// isotropic direction after each scattering, entering at the centre of z = 0
// along z. The side walls reflect all or nothing; z = 0 and z = L absorb.
// Prints nanoseconds a step, counting scatterings, wall reflections and the
// last step as the explicit medium counts them.
// Usage: continuum_walk PATHS MEAN_FREE_PATH LX LY L WALL_REFLECTION(0|1)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

using Clock = std::chrono::steady_clock;

// SplitMix64: cheap, so the yardstick pays for the walk and not the draws.
struct Draws {
  std::uint64_t state;
  double Next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    z ^= z >> 31;
    return static_cast<double>((z >> 11) + 1) * 0x1p-53;  // in (0, 1]: the logarithm stays finite
  }
};

struct Box {
  double size[3];
  bool mirrorSides;
};

// Steps of one path to an absorbing wall.
long WalkOnePath(const Box& box, double meanFreePath, Draws& draws) {
  double p[3] = {box.size[0] / 2, box.size[1] / 2, 0.0};
  double d[3] = {0.0, 0.0, 1.0};
  for (long steps = 1;; ++steps) {
    const double flight = -meanFreePath * std::log(draws.Next());
    double toWall = INFINITY;
    int wall = 0;
    for (int axis = 0; axis < 3; ++axis) {
      if (d[axis] == 0) continue;
      const double t = ((d[axis] > 0 ? box.size[axis] : 0.0) - p[axis]) / d[axis];
      if (t < toWall) toWall = t, wall = axis;
    }
    if (flight < toWall) {
      for (int axis = 0; axis < 3; ++axis) p[axis] += flight * d[axis];
      const double cosine = 2 * draws.Next() - 1;
      const double sine = std::sqrt(std::max(0.0, 1 - cosine * cosine));
      const double angle = 2 * std::numbers::pi * draws.Next();
      d[0] = sine * std::cos(angle);
      d[1] = sine * std::sin(angle);
      d[2] = cosine;
      continue;
    }
    if (wall == 2 || !box.mirrorSides) return steps;
    for (int axis = 0; axis < 3; ++axis) p[axis] += toWall * d[axis];
    d[wall] = -d[wall];
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: continuum_walk PATHS MEAN_FREE_PATH LX LY L WALL_REFLECTION(0|1)\n");
    return 2;
  }
  const long paths = std::atol(argv[1]);
  const double meanFreePath = std::atof(argv[2]);
  const Box box{{std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5])}, std::atof(argv[6]) != 0};
  Draws draws{12345};
  long steps = 0;
  const auto start = Clock::now();
  for (long path = 0; path < paths; ++path) steps += WalkOnePath(box, meanFreePath, draws);
  const double nanoseconds = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  std::printf("%.1f steps a path, %.1f ns a step\n", static_cast<double>(steps) / static_cast<double>(paths),
              nanoseconds / static_cast<double>(steps));
  return 0;
}
