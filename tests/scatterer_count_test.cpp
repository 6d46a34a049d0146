// The number of scatterers as the runners read and bound it: in 64 bits, held
// to the cap of the generator the media come from; the set-up page keeps its
// own reading and cap.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "simulation/config/parameter_list.h"
#include "simulation/medium/lazy_layout.h"
#include "simulation/medium/medium.h"
#include "simulation/numbers/number_text.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/parameters/parameters.h"

namespace photonsim {
namespace {

// Runs a read and gives back either its value as text or the SimulationError message, so a read
// that fails and one that succeeds compare in a single EXPECT_EQ: equal strings mean the same
// value or the same failure in the same words.
template <typename Read>
std::string ValueOrMessage(const Read& read) {
  try {
    return std::to_string(read());
  } catch (const SimulationError& error) {
    return error.what();
  }
}

TEST(ScattererCount, ReadsIn64BitsWithTheSyntaxAndWordsOfThe32BitReading) {
  // Covers signs, surrounding whitespace, leading zeros and both 32-bit extremes, then malformed
  // forms: empty, bare or doubled signs, an exponent, a decimal point, hex, an inner space,
  // trailing letters and a thousands separator.
  for (const std::string text : {"0", "4000", " 17\t", "+5", "-3", "\n-0 ", "007", "2147483647", "-2147483648", "",
                                 " ", "+", "-", "+-5", "-+5", "--5", "4e3", "1.0", "0x10", "1 2", "12a", "1,000"}) {
    // For every text, the 64-bit reader must give the 32-bit reader's value, or its exact message.
    EXPECT_EQ(ValueOrMessage([&text] { return TextToWideInteger(text); }),
              ValueOrMessage([&text] { return TextToInteger(text); }))
        << "'" << text << "'";
  }
  // 2^53 + 1 comes back exact, with its plus sign and whitespace accepted as in the shared syntax.
  EXPECT_EQ(TextToWideInteger(" +9007199254740993\n"), 9007199254740993);
  EXPECT_EQ(TextToWideInteger("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  // One past the 64-bit maximum fails with the same wording as a malformed text, not an overflow
  // message of its own.
  EXPECT_EQ(ValueOrMessage([] { return TextToWideInteger("9223372036854775808"); }),
            "'9223372036854775808' is not a valid integer value");
}

// A count, the generator it is checked for, and the full message expected from each checker.
struct CapCase {
  Generator generator;
  std::int64_t count;
  std::string reason;  // empty: taken
};

// An eager generator's refusal of a count above its cap ends with LazyBeside, which points to the
// lazy generator; a negative count gets the bare range, as the two -1 cases show.
const std::string EagerRange = "the number of scatterers must be from 0 to 1000000 for the ";
const std::string LazyBeside = "; the lazy generator takes up to 2^53";
const std::string LazyRange = "the number of scatterers must be from 0 to 9007199254740992 for the lazy generator";

// Whole numbers throughout: as a double, 2^53 + 1 would round to the cap.
TEST(ScattererCount, IsHeldToItsGeneratorsCapWhereAnEagerOneNamesTheLazyOnes) {
  // Each generator is probed at 0, at its cap and just past it, and at a 64-bit extreme; the lazy
  // one takes MaxScatterers + 1.
  const CapCase cases[] = {
      {Generator::Lcg, 0, ""},
      {Generator::Lcg, MaxScatterers, ""},
      {Generator::Lcg, MaxScatterers + 1, EagerRange + "lcg generator" + LazyBeside},
      {Generator::Lcg, -1, EagerRange + "lcg generator"},
      {Generator::Philox, MaxScatterers, ""},
      {Generator::Philox, MaxScatterers + 1, EagerRange + "philox generator" + LazyBeside},
      {Generator::Philox, std::numeric_limits<std::int64_t>::max(), EagerRange + "philox generator" + LazyBeside},
      {Generator::Lazy, 0, ""},
      {Generator::Lazy, MaxScatterers + 1, ""},
      {Generator::Lazy, MaxLazyScatterers, ""},
      {Generator::Lazy, MaxLazyScatterers + 1, LazyRange},
      {Generator::Lazy, -1, LazyRange},
      {Generator::Lazy, std::numeric_limits<std::int64_t>::min(), LazyRange},
  };
  // Each case is checked three ways: the bare count, the same count as text of the scatterers
  // parameter, and a whole parameter set.
  const ParameterInfo& scatterers = *FindParameter("scatterers");
  for (const CapCase& c : cases) {
    SCOPED_TRACE(std::string(GeneratorName(c.generator)) + " " + std::to_string(c.count));
    const ScattererCap cap = ScattererCapOf(c.generator);
    EXPECT_EQ(FaultOfScattererCount(c.count, cap).value_or(""), c.reason);
    EXPECT_EQ(FaultOfText(scatterers, std::to_string(c.count), cap).value_or(""), c.reason);
    // Built from default texts with only the count changed: the accepted cases expect no fault, so
    // any fault must come from the count.
    Parameters parameters = ConvertParameters(ParameterTexts{});
    parameters.scatterers = c.count;
    const std::optional<ParameterFault> fault = FindMeaninglessValue(parameters, cap);
    EXPECT_EQ(fault ? fault->reason : "", c.reason);
    // When a fault is found, it must name the scatterers field and no other.
    EXPECT_EQ(fault ? fault->field : ParameterField::Scatterers, ParameterField::Scatterers);
  }
}

// The window's field reads 32 bits and stops at MaxScatterers, in its own words.
TEST(ScattererCount, TheSetUpPageKeepsItsOwnReadingAndCap) {
  const auto converted = [](const std::string& text, CountReading reading) {
    // Reads a scatterers text with '.' as the decimal separator and the given reading, giving the
    // value or the message.
    return ValueOrMessage([&] { return ConvertParameters({.scatterers = text}, '.', reading).scatterers; });
  };
  // The page has its own "too many" wording, and 2^31 already fails there as an invalid integer
  // because it reads 32 bits.
  EXPECT_EQ(converted("2000000", CountReading::SetUpPage), "'2000000' is too many scatterers: at most 1000000");
  EXPECT_EQ(converted("2147483648", CountReading::SetUpPage), "'2147483648' is not a valid integer value");
  // The runner's reading takes the same 2^31, leading space included, yet still refuses an
  // exponent.
  EXPECT_EQ(converted(" 2147483648", CountReading::Runner), "2147483648");
  EXPECT_EQ(converted("4e3", CountReading::Runner), "'4e3' is not a valid integer value");

  Parameters parameters = ConvertParameters(ParameterTexts{});
  parameters.scatterers = MaxScatterers + 1;
  const std::string pageReason = "the number of scatterers must be from 0 to 1000000";
  // Without a cap argument, the checkers give the page's reason, with no generator named.
  EXPECT_EQ(FindMeaninglessValue(parameters)->reason, pageReason);
  EXPECT_EQ(FaultOfText(*FindParameter("scatterers"), "1000001"), pageReason);
  EXPECT_EQ(FaultOfValue(ParameterField::Scatterers, -1), pageReason);
}

// An eager medium is sized in 32 bits: a count past its cap never wraps.
TEST(ScattererCount, AnEagerMediumRefusesACountPastItsCap) {
  Parameters parameters = ConvertParameters(ParameterTexts{});
  Medium medium;
  parameters.scatterers = MaxScatterers;
  SizeMedium(medium, parameters);
  EXPECT_EQ(medium.scatterers, MaxScatterers);
  // 2^32 + 5 would wrap to 5 if cut to 32 bits; the call must throw instead.
  parameters.scatterers = (std::int64_t{1} << 32) + 5;
  EXPECT_THROW(SizeMedium(medium, parameters), SimulationError);
  // The refused size leaves the medium's earlier count untouched.
  EXPECT_EQ(medium.scatterers, MaxScatterers);
}

TEST(ScattererCount, GeneratorsAreNamedAndFoundByTheirNames) {
  for (const Generator generator : {Generator::Lcg, Generator::Philox, Generator::Lazy}) {
    // Each name maps back to its generator.
    EXPECT_EQ(GeneratorNamed(GeneratorName(generator)), generator);
  }
  EXPECT_EQ(GeneratorName(Generator::Lazy), "lazy");
  // Lookup is case-sensitive: "Lazy" finds nothing.
  EXPECT_FALSE(GeneratorNamed("Lazy"));
  // The message lists the accepted names in declaration order.
  EXPECT_EQ(FaultOfText(*FindParameter("generator"), "mt"), "'mt' is not one of lcg, philox, lazy");
}

}  // namespace
}  // namespace photonsim
