/*
 * Tests of setting up a medium from parameter texts. SetUpMedium converts the texts field by field
 * into a SimulationState, and PlaceScatterers draws each centre's x, y and z from the state's
 * RandomSeed, which it leaves where the last draw stopped. The tests pin the placement to
 * one-at-a-time drawing on each SIMD target and fix the defaults. They show that run state is left
 * alone and that successive set-ups continue one random sequence. They also cover how much a
 * failing set-up has already stored, and what a step then reads.
 */
#include "simulation/state/set_up.h"

#include <gtest/gtest.h>

#include <string>

#include "simulation/medium/random_source.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/path/photon_step.h"

namespace photonsim {
namespace {

// Returns the set-up's error message, or "no failure"; the state keeps whatever was stored before
// the throw, which callers then inspect.
std::string FailureOf(SimulationState& state, const ParameterTexts& texts) {
  try {
    SetUpMedium(state, texts);
  } catch (const SimulationError& error) {
    return error.what();
  }
  return "no failure";
}

// Centres are placed in blocks, vectorised for each instruction set this
// processor runs; every count, block or not, gives exactly the centres of x,
// y, z drawn one after the other.
TEST(PlaceScatterers, DrawsEachCentreAsOneDrawAtATimeWouldOnEverySimdTarget) {
  for (const SimdTarget target : SupportedSimdTargets()) {
    // Counts of zero, one, either side of 8, an odd middle value and a large one; unequal cavity
    // sides show each axis is scaled by its own length.
    for (const std::int32_t count : {0, 1, 7, 8, 9, 23, 4001}) {
      SCOPED_TRACE(std::string(SimdTargetName(target)) + ", " + std::to_string(count) + " centres");
      SimulationState state;
      state.CavityLx = 100.0;
      state.CavityLy = 0.3;
      state.CavityL = 7e5;
      state.ScattererCount = count;
      state.RandomSeed = 987654321u;
      PlaceScatterers(state, target);
      std::uint32_t seed = 987654321u;
      for (std::int32_t i = 0; i < count; ++i) {
        // The reference draws x, y, z in that order for each centre from a copy of the same seed.
        ASSERT_EQ(state.ScatX[i], NextRandom(seed) * 100.0) << "centre " << i;
        ASSERT_EQ(state.ScatY[i], NextRandom(seed) * 0.3);
        ASSERT_EQ(state.ScatZ[i], NextRandom(seed) * 7e5);
      }
      // After 3 × count draws, the state's seed equals the reference seed, so the next set-up
      // continues the sequence.
      EXPECT_EQ(state.RandomSeed, seed);
    }
  }
}

TEST(SetUpMedium, DefaultsPutThePhotonAtTheIncidentCentre) {
  SimulationState state;
  SetUpMedium(state, ParameterTexts{});
  EXPECT_EQ(state.ScattererCount, 4000);
  EXPECT_EQ(state.ScattererRadius, 2.5);
  EXPECT_EQ(state.DirZ, 1.0);
  EXPECT_EQ(state.MonteCarloSteps, 100000);
  // The photon starts at the middle of the 100 × 100 entry face, at z = 0.
  EXPECT_EQ(state.PosX, 50.0);
  EXPECT_EQ(state.PosY, 50.0);
  EXPECT_EQ(state.PosZ, 0.0);
  EXPECT_EQ(state.PathLength, 0.0);
  EXPECT_EQ(state.ScatterCount, 0);
  // Exact values for the first centre make any change in the generator or in the draw order show.
  EXPECT_EQ(state.ScatX[0], 100 * 0x1p-32);
  EXPECT_EQ(state.ScatY[0], (134775814.0 / 4294967296.0) * 100);
}

TEST(SetUpMedium, LeavesRunStateAlone) {
  SimulationState state;
  // The tracing count, the histogram and the path flag belong to the run, so a set-up must not
  // reset them.
  state.TracingCount = 7;
  state.FlightHistogram[3] = 2.0;
  state.PathDone = true;
  SetUpMedium(state, ParameterTexts{});
  EXPECT_EQ(state.TracingCount, 7);
  EXPECT_EQ(state.FlightHistogram[3], 2.0);
  EXPECT_TRUE(state.PathDone);
}

TEST(SetUpMedium, EachSetUpMakesANewMediumAndAFreshStartRepeatsThem) {
  const ParameterTexts texts{.scatterers = "50"};
  SimulationState first, again;
  SetUpMedium(first, texts);
  const std::vector<double> firstMedium(first.ScatZ.begin(), first.ScatZ.begin() + 50);
  // The second set-up draws on from the seed the first left, so the same texts give a different
  // medium.
  SetUpMedium(first, texts);
  const std::vector<double> secondMedium(first.ScatZ.begin(), first.ScatZ.begin() + 50);
  EXPECT_NE(firstMedium, secondMedium);

  // A new state starts the same sequence again, so it repeats the first medium and then the
  // second, in order.
  SetUpMedium(again, texts);
  EXPECT_EQ(std::vector<double>(again.ScatZ.begin(), again.ScatZ.begin() + 50), firstMedium);
  SetUpMedium(again, texts);
  EXPECT_EQ(std::vector<double>(again.ScatZ.begin(), again.ScatZ.begin() + 50), secondMedium);
}

TEST(SetUpMedium, NoScatterersForACountOfZeroOrLess) {
  // A negative count sets up like zero, with no error raised.
  for (const char* count : {"0", "-5"}) {
    SCOPED_TRACE(count);
    SimulationState state;
    SetUpMedium(state, ParameterTexts{.scatterers = count});
    EXPECT_EQ(state.RandomSeed, 0u);  // nothing drawn
  }
}

// Fields converted before the failing one keep their new values; the rest,
// the photon and the medium keep their old ones.
TEST(SetUpMedium, FailsAtTheFirstBadFieldAfterStoringTheEarlierOnes) {
  // One valid text per field, given positionally in declaration order, which the cases and old
  // tables follow.
  const ParameterTexts fresh{"10", "1.5", "40", "30", "20", "0.5", "0.25", "0.75", "9"};
  const struct {
    std::string ParameterTexts::*field;
    const char* bad;
    const char* message;
  } cases[] = {
      {&ParameterTexts::scatterers, "12.5", "'12.5' is not a valid integer value"},
      {&ParameterTexts::radius, "r", "'r' is not a valid floating point value"},
      {&ParameterTexts::lx, "abc", "'abc' is not a valid floating point value"},
      {&ParameterTexts::ly, "", "'' is not a valid floating point value"},
      {&ParameterTexts::l, "1e999", "'1e999' is not a valid floating point value"},
      {&ParameterTexts::xd, "nan", "'nan' is not a valid floating point value"},
      {&ParameterTexts::yd, "inf", "'inf' is not a valid floating point value"},
      {&ParameterTexts::zd, "1,0", "'1,0' is not a valid floating point value"},
      {&ParameterTexts::pathLimit, "1e5", "'1e5' is not a valid integer value"},
  };
  for (std::size_t failing = 0; failing < std::size(cases); ++failing) {
    SCOPED_TRACE(cases[failing].bad);
    SimulationState state;
    SetUpMedium(state, ParameterTexts{});
    const SimulationState before = state;
    ParameterTexts texts = fresh;
    // Only the field at index failing is made bad; every field before it keeps its valid new text.
    texts.*cases[failing].field = cases[failing].bad;
    EXPECT_EQ(FailureOf(state, texts), cases[failing].message);

    const std::pair<double, double> values[] = {
        {static_cast<double>(state.ScattererCount), 10.0}, {state.ScattererRadius, 1.5},
        {state.CavityLx, 40.0}, {state.CavityLy, 30.0}, {state.CavityL, 20.0}, {state.DirX, 0.5},
        {state.DirY, 0.25}, {state.DirZ, 0.75}, {static_cast<double>(state.MonteCarloSteps), 9.0},
    };
    const double old[] = {4000, 2.5, 100, 100, 100, 0, 0, 1, 100000};
    for (std::size_t field = 0; field < std::size(values); ++field) {
      // For example, with failing = 2 (lx "abc"), the count 10 and radius 1.5 are stored, while lx
      // stays 100 and every later field keeps its default.
      EXPECT_EQ(values[field].first, field < failing ? values[field].second : old[field]) << "field " << field;
    }
    EXPECT_EQ(state.PosX, before.PosX);
    EXPECT_EQ(state.RandomSeed, before.RandomSeed);
    // The photon, seed and centres are unchanged, so conversion fails before any placement or
    // draw.
    EXPECT_EQ(state.ScatX, before.ScatX);
  }
}

TEST(SetUpMedium, HoldsAMillionScatterersAndRejectsOneMoreBeforeAnyChange) {
  SimulationState state;
  SetUpMedium(state, ParameterTexts{.scatterers = "1000000"});
  EXPECT_EQ(state.ScattererCount, 1000000);
  EXPECT_EQ(state.ScatZ[999999], 64.06985074281693);  // seed 2751779136 after 3000000 draws, over 2^32, × 100

  const std::uint32_t seed = state.RandomSeed;
  // The count is checked before any field is stored: radius 7, a later field, is not kept either.
  // The message quotes the text as given, leading space included.
  EXPECT_EQ(FailureOf(state, ParameterTexts{.scatterers = " 1000001", .radius = "7"}),
            "' 1000001' is too many scatterers: at most 1000000");
  EXPECT_EQ(state.ScattererCount, 1000000);
  EXPECT_EQ(state.ScattererRadius, 2.5);
  EXPECT_EQ(state.RandomSeed, seed);
}

// A count raised by a set-up that then fails is still the count a step
// searches: the centres it was never given read as zero, as in fixed arrays.
TEST(SetUpMedium, AStepAfterAFailedSetUpReadsOnlyStoredCentres) {
  SimulationState state;
  SetUpMedium(state, ParameterTexts{.scatterers = "10"});
  state.PathDone = false;
  EXPECT_THROW(SetUpMedium(state, ParameterTexts{.scatterers = "5000", .radius = "x"}), SimulationError);
  // The count of 5000 was stored before the radius failed, while only ten centres were drawn.
  ASSERT_EQ(state.ScattererCount, 5000);
  ASSERT_GE(state.ScatX.size(), 5000u);
  // The storage holds 5000 centres, and those never drawn read as zero.
  EXPECT_EQ(state.ScatX[4999], 0.0);

  // Those centres sit at the origin, off the photon's ray: the step is the
  // one the ten placed scatterers give.
  SimulationState placedOnly = state;
  placedOnly.ScattererCount = 10;
  // The same step with the count cut back to the ten placed centres must end at the same point.
  EXPECT_EQ(PhotonStep(state).point, PhotonStep(placedOnly).point);
}

}  // namespace
}  // namespace photonsim
