// Diffusion theory of a slab against 40-digit values of the same formulas,
// summed far past convergence and checked against the slab's eigenmode
// series (tests/reference/diffusion_slab.py).
#include "simulation/fit/diffusion_slab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "simulation/fit/boundary_factor.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// Each expected value times this gives the allowed miss, so a late rate near 1e-29 is held as
// tightly, relative to its size, as an early one.
constexpr double SeriesTolerance = 1e-12;  // relative
// The speed of light in millimetres per picosecond.
constexpr double MillimetresPerPicosecond = 0.299792458;

// Names a slab for the failure messages.
struct NamedSlab {
  const char* name;
  DiffusionSlab slab;
};

// Thickness, ℓ*, μa, speed, index ratio, as in the script's table.
const NamedSlab Thick{"thick", {20, 1, 0, 1, 1}};
const NamedSlab ThinAbsorbing{"thin absorbing", {5, 1, 0.01, 1, 1.4}};
const NamedSlab ThinIntoDenser{"thin into a denser outside", {5, 0.5, 0, 1, 0.75}};
// Lengths in millimetres and times in picoseconds: the speed is light's in a medium of index 1.4.
const NamedSlab TissueInPicoseconds{"10 mm of tissue in ps", {10, 0.1, 0.001, MillimetresPerPicosecond / 1.4, 1.4}};

// The factor is 1 at a ratio of 1 and climbs steeply above it, to 2.948 at 1.4 and 8.124 at 2.
// Each value must agree to 1e-12 relative.
TEST(BoundaryFactor, MatchesTheFresnelMomentsIntegratedOverTheAngle) {
  const struct {
    double indexRatio;
    double factor;
  } cases[] = {{0.5, 1.3509179652329645621},  {0.75, 1.1138950731881855562}, {1.33, 2.5153610122402107161},
               {1.4, 2.9484926100823648482},  {1.5, 3.6279329582151505938},  {2, 8.1241993124087046499},
               {1.01, 1.0270362767345545247}, {0.99, 1.0036931036407046078}, {1, 1}};
  for (const auto& c : cases) EXPECT_NEAR(BoundaryFactor(c.indexRatio), c.factor, 1e-12 * c.factor) << c.indexRatio;
}

TEST(BoundaryFactor, GivesTheMatchedBoundaryTwoThirdsOfTheTransportMeanFreePath) {
  // The test expects the fields left out to give a factor of 1, so z_e = (2/3) × 3 = 2; the
  // thickness plays no part.
  EXPECT_EQ(ExtrapolationLength({.thickness = 7, .transportMeanFreePath = 3}), 2.0);
}

// Rates per path launched, for each slab, face and time, against the tabulated values to 1e-12
// relative.
TEST(DiffusionSlab, ExitRatesMatchTheSeriesInFortyDigits) {
  const struct {
    const NamedSlab& slab;
    SlabFace face;
    double time;
    double rate;
  } cases[] = {
      {Thick, SlabFace::Transmitting, 50, 0.000074516198214996931625},
      {Thick, SlabFace::Transmitting, 200, 0.00024905795319044988171},
      {Thick, SlabFace::Transmitting, 800, 3.4269134889624567614e-6},
      {Thick, SlabFace::Reflecting, 3, 0.064741266338325059868},
      {ThinAbsorbing, SlabFace::Transmitting, 5, 0.0075554730338773572611},
      {ThinAbsorbing, SlabFace::Transmitting, 20, 0.0060127334929912910007},
      {ThinAbsorbing, SlabFace::Reflecting, 0.5, 0.15341135220079436241},
      {ThinAbsorbing, SlabFace::Reflecting, 100, 0.00010398861032731529367},
      {ThinIntoDenser, SlabFace::Transmitting, 30, 0.0030760104771102784872},
      {ThinIntoDenser, SlabFace::Reflecting, 2, 0.098308983876453206386},
      {TissueInPicoseconds, SlabFace::Transmitting, 500, 1.2198814506232483724e-6},
      {TissueInPicoseconds, SlabFace::Transmitting, 4000, 1.1581677029012010184e-6},
      {TissueInPicoseconds, SlabFace::Reflecting, 100, 0.00090287587488825077503},
      // Late, where the image terms cancel to 1e-13 and 1e-28 of their size.
      {Thick, SlabFace::Transmitting, 3000, 4.2485791405048296945e-13},
      {Thick, SlabFace::Transmitting, 8000, 8.5367066076770204286e-29},
      {ThinAbsorbing, SlabFace::Reflecting, 600, 7.7585191543433089145e-16},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ExitRate(c.slab.slab, c.face, c.time), c.rate, SeriesTolerance * c.rate)
        << c.slab.name << (c.face == SlabFace::Transmitting ? " T(" : " R(") << c.time << ")";
  }
}

// The share of paths leaving through a face between two times: the rate integrated over that bin.
TEST(DiffusionSlab, BinSharesMatchTheIntegralsInFortyDigits) {
  const struct {
    const NamedSlab& slab;
    SlabFace face;
    double from;
    double to;
    double share;
  } cases[] = {
      {Thick, SlabFace::Transmitting, 100, 110, 0.0032564428149837997484},
      {Thick, SlabFace::Transmitting, 20, 21, 1.0675580051180879195e-7},
      {ThinAbsorbing, SlabFace::Reflecting, 1, 2, 0.081723388789080440719},
      {ThinAbsorbing, SlabFace::Transmitting, 0, 5, 0.013698049902679453036},
      {TissueInPicoseconds, SlabFace::Transmitting, 1000, 1200, 0.0016143668935910775101},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ExitShare(c.slab.slab, c.face, c.from, c.to), c.share, SeriesTolerance * c.share)
        << c.slab.name << " [" << c.from << ", " << c.to << "]";
  }
}

TEST(DiffusionSlab, NothingLeavesBeforeTimeZeroAndAnOffsetDelaysTheLight) {
  const DiffusionSlab& slab = ThinAbsorbing.slab;
  // At or before time zero no light has left, so both return exactly 0.
  EXPECT_EQ(Transmittance(slab, 0), 0.0);
  EXPECT_EQ(Reflectance(slab, -1), 0.0);
  // With an offset of 2, the edges {2, 7, 22} become [0, 5] and [5, 20]. Since 7 − 2 and 22 − 2
  // are exact, the shares must equal the undelayed ones bit for bit.
  const std::vector<double> late = ExitShares(slab, SlabFace::Transmitting, {2, 7, 22}, 2);
  ASSERT_EQ(late.size(), 2u);
  EXPECT_EQ(late[0], ExitShare(slab, SlabFace::Transmitting, 0, 5));
  EXPECT_EQ(late[1], ExitShare(slab, SlabFace::Transmitting, 5, 20));
}

TEST(DiffusionSlab, LongAfterThePeakTheRateIsZeroNotNoise) {
  // π² D t / (L + 2 z_e)² = 2000: the true rate is e^-2000 of the peak's.
  const DiffusionSlab& slab = Thick.slab;
  // The distance between the two extrapolated boundaries, L + 2 z_e.
  const double width = slab.thickness + 2 * ExtrapolationLength(slab);
  // e^-2000 lies far below the smallest double, so the right answer is exactly 0, not a small
  // remainder of cancelling terms.
  EXPECT_EQ(Transmittance(slab, 2000 * width * width / (std::numbers::pi * std::numbers::pi * DiffusionConstant(slab))),
            0.0);
}

// Each slab has one field out of range, and CheckDiffusionSlab must throw a SimulationError that
// names that field.
TEST(DiffusionSlab, RefusesASlabOutOfRange) {
  const struct {
    const char* what;
    DiffusionSlab slab;
  } cases[] = {{"thickness", {0, 1, 0, 1, 1}},
               {"transport mean free path", {5, -1, 0, 1, 1}},
               {"speed", {5, 1, 0, NAN, 1}},
               {"index ratio", {5, 1, 0, 1, 0}},
               {"absorption", {5, 1, INFINITY, 1, 1}}};
  for (const auto& c : cases) {
    try {
      CheckDiffusionSlab(c.slab);
      ADD_FAILURE() << c.what;
    } catch (const SimulationError& error) {
      EXPECT_NE(std::string(error.what()).find(c.what), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace photonsim
