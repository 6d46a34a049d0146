// The packed exact sums and summaries that photonsim-mpi's ranks send: each
// added back gives the bits it was packed from, and bytes that end early or
// are garbled are refused before anything is read past them.
#include "simulation/run/packed_summary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "simulation/numbers/packed_bytes.h"
#include "simulation/parameters/parameters.h"
#include "simulation/run/run.h"

namespace photonsim {
namespace {

constexpr double Smallest = std::numeric_limits<double>::denorm_min();
constexpr double Largest = std::numeric_limits<double>::max();
constexpr int InfinityPlace = 34;  // past the 34 words of 2^-1074 up to 2^1024 and 64 bits of carries

ExactSum SumOf(const std::vector<double>& values) {
  ExactSum sum;
  for (const double value : values) sum.Add(value);
  return sum;
}

// Every power of two a double holds, from 2^-1074 to 2^1023: bits 0 to 2097
// of the sum set, so that its words 0 to 32 are none of them zero.
ExactSum EveryPowerOfTwo() {
  ExactSum sum;
  for (int exponent = -1074; exponent <= 1023; ++exponent) sum.Add(std::ldexp(1.0, exponent));
  return sum;
}

// `sum` doubled `times` times, its bits moved up: past bit 2175 they are lost.
ExactSum Doubled(ExactSum sum, int times) {
  for (int time = 0; time < times; ++time) {
    const ExactSum copy = sum;
    sum.Add(copy);
  }
  return sum;
}

using PackedWords = std::vector<std::pair<int, std::uint64_t>>;

PackedWords WordsOf(const ExactSum& sum) {
  PackedWords words;
  sum.ForEachPackedWord([&words](int place, std::uint64_t word) { words.emplace_back(place, word); });
  return words;
}

ExactSum Added(ExactSum sum, const PackedWords& words) {
  for (const auto& [place, word] : words) sum.AddPackedWord(place, word);
  return sum;
}

std::vector<int> PlacesOf(const PackedWords& words) {
  std::vector<int> places;
  for (const auto& word : words) places.push_back(word.first);
  return places;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> places;
  for (int place = first; place <= last; ++place) places.push_back(place);
  return places;
}

struct SumCase {
  const char* what;
  ExactSum sum;
  std::vector<int> places;  // of the words that are not zero, worked out by hand
};

std::vector<SumCase> SumCases() {
  return {
      {"zero", {}, {}},
      {"a thousand ones, bits 1074 to 1083", SumOf(std::vector<double>(1000, 1.0)), {16}},
      {"three tenths, bits 1018 to 1071", SumOf({0.1, 0.1, 0.1}), {15, 16}},
      {"the smallest subnormal", SumOf({Smallest}), {0}},
      {"the largest double, bits 2045 to 2097", SumOf({Largest}), {31, 32}},
      {"the largest doubled 70 times, into the carries' word", Doubled(SumOf({Largest}), 70), {33}},
      {"the smallest and the largest, zero words between", SumOf({Smallest, Largest}), {0, 31, 32}},
      {"every bit of a double", EveryPowerOfTwo(), Range(0, 32)},
      {"every bit of a double doubled 70 times, bits 70 to 2167", Doubled(EveryPowerOfTwo(), 70), Range(1, 33)},
      {"infinite", SumOf({HUGE_VAL}), {InfinityPlace}},
      {"infinite after a finite value", SumOf({1.5, HUGE_VAL}), {16, InfinityPlace}},
  };
}

TEST(PackedExactSum, HoldsOnlyTheWordsThatAreNotZeroAndAddsBackToTheSum) {
  for (const SumCase& c : SumCases()) {
    SCOPED_TRACE(c.what);
    const PackedWords words = WordsOf(c.sum);
    EXPECT_EQ(PlacesOf(words), c.places);
    const ExactSum unpacked = Added({}, words);
    EXPECT_TRUE(unpacked == c.sum);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(unpacked.Value()), std::bit_cast<std::uint64_t>(c.sum.Value()));
  }
}

// Added to a sum that is not zero, packed words carry past their own
// highest as the sum itself would.
TEST(PackedExactSum, AddedToASumGivesWhatAddingTheSumGives) {
  const std::vector<SumCase> cases = SumCases();
  for (const SumCase& target : cases) {
    for (const SumCase& added : cases) {
      SCOPED_TRACE(std::string(added.what) + " added to " + target.what);
      ExactSum expected = target.sum;
      expected.Add(added.sum);
      EXPECT_TRUE(Added(target.sum, WordsOf(added.sum)) == expected);
    }
  }
  // Bits 0 to 2097 set: one more at bit 0 carries through 33 words to
  // 2^1024, which the largest double and half its ulp twice make too.
  EXPECT_TRUE(Added(EveryPowerOfTwo(), WordsOf(SumOf({Smallest}))) == SumOf({Largest, 0x1p970, 0x1p970}));
}

TEST(PackedExactSum, RefusesAPlaceOutsideTheSumAndKeepsIt) {
  const ExactSum before = SumOf({2.5});
  for (const int place : {-1, InfinityPlace + 1, std::numeric_limits<int>::max()}) {
    SCOPED_TRACE(place);
    ExactSum sum = before;
    EXPECT_THROW(sum.AddPackedWord(place, 1), std::out_of_range);
    EXPECT_TRUE(sum == before);
  }
}

// A run with mirror side walls: many exits, every histogram filled.
RunSummary TracedSummary(std::int64_t paths) {
  const Parameters parameters = ConvertParameters(
      {.scatterers = "300", .lx = "15", .ly = "15", .l = "80", .wallReflection = "1", .outputReflection = "0.5"}, '.');
  RunOptions run;
  run.count = paths;
  RunSummary summary;
  RunPaths(parameters, run, summary, {});
  return summary;
}

// Every count set and sums at the extremes of their range.
RunSummary ExtremeSummary() {
  RunSummary summary;
  summary.paths = std::numeric_limits<std::int64_t>::max();
  summary.trapped = 1;
  summary.totalScatterings = std::numeric_limits<std::int64_t>::max();
  summary.endsOnWall = {2, 3, 4, 5, 6, 7};
  summary.endsOnNoWall = 8;
  summary.unbinned = 9;
  summary.totalLength = Doubled(EveryPowerOfTwo(), 70);
  summary.totalSquaredLength = SumOf({HUGE_VAL});
  summary.totalLengthTimesFlights = SumOf({Smallest, Largest});
  summary.totalSquaredScatterings.Add(std::numeric_limits<std::uint64_t>::max());
  summary.absorbed.totalSquared = SumOf({Smallest});
  for (int bin = 0; bin < HistogramBins; bin += 7) summary.sidesHistogram.Add(bin, std::ldexp(Largest, -bin * 20));
  summary.histogram.Add(HistogramBins - 1, Smallest);
  summary.reflectedHistogram.Add(0, HUGE_VAL);
  return summary;
}

RunSummary Unpacked(const PackedSummary& packed) {
  RunSummary summary;
  packed.AddTo(summary);
  return summary;
}

TEST(PackedSummary, AddedToAnEmptySummaryGivesTheSummaryItWasPackedFrom) {
  const struct {
    const char* what;
    RunSummary summary;
  } cases[] = {
      {"no paths", {}},
      {"three paths", TracedSummary(3)},
      {"three hundred paths", TracedSummary(300)},
      {"the extremes of the sums", ExtremeSummary()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PackedSummary packed(c.summary);
    EXPECT_EQ(packed.Paths(), c.summary.paths);
    EXPECT_TRUE(Unpacked(packed) == c.summary);
    // As it travels: its bytes read back, checked.
    std::span<const std::byte> rest = packed.Bytes();
    const PackedSummary taken = PackedSummary::Take(rest);
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(Unpacked(taken) == c.summary);
  }
  EXPECT_EQ(PackedSummary().Bytes(), PackedSummary(RunSummary{}).Bytes());
}

// Two parts of a run, one added whole and one packed, give the whole run.
TEST(PackedSummary, AddsToASummaryAsTheSummaryItselfAdds) {
  // The extremes' counts are the largest a count holds: added to nothing,
  // as anything more would overflow.
  const std::pair<RunSummary, RunSummary> cases[] = {{TracedSummary(200), TracedSummary(300)},
                                                     {RunSummary{}, ExtremeSummary()}};
  for (const auto& [first, second] : cases) {
    RunSummary expected = first, merged = first;
    expected.Add(second);
    PackedSummary(second).AddTo(merged);
    EXPECT_TRUE(merged == expected);
  }
}

// A thousand paths of a default block fill a few of each sum's 34 words.
TEST(PackedSummary, PacksADefaultBlockIntoAFewKilobytes) {
  RunOptions run;
  run.count = 1024;
  RunSummary summary;
  RunPaths(ConvertParameters(ParameterTexts{}), run, summary, {});
  EXPECT_LT(PackedSummary(summary).Bytes().size(), sizeof(RunSummary) / 20);
}

TEST(PackedSummary, RefusesBytesCutShortAnywhere) {
  const std::vector<std::byte> whole = PackedSummary(TracedSummary(3)).Bytes();
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    // A copy of that size, so that a read past it is one past its buffer's
    // end, which the sanitizer build sees.
    const std::vector<std::byte> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    std::span<const std::byte> rest = cut;
    EXPECT_THROW(PackedSummary::Take(rest), MalformedPacking);
  }
}

// The packed form as its header lays it out: eleven counts, the count of
// words, their 16-bit indices (a sum's ordinal times 64 plus the place), the
// words.
constexpr std::size_t Counts = 11;
constexpr std::size_t WordCountAt = Counts * sizeof(std::int64_t);
constexpr std::size_t IndicesAt = WordCountAt + sizeof(std::int64_t);
// 4 sums, 5 shares of 2 and 4 histograms of 100 bins.
constexpr int Sums = 4 + 5 * 2 + 4 * HistogramBins;
constexpr int MostWords = Sums * (InfinityPlace + 1);

template <typename T>
std::vector<std::byte> With(std::vector<std::byte> bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
  return bytes;
}

TEST(PackedSummary, RefusesCountsAndWordsThatCannotBe) {
  constexpr std::size_t Trapped = 1, Scatterings = 2, LastWall = 8, NoWall = 9, Unbinned = 10;
  const auto count = [](std::size_t which) { return which * sizeof(std::int64_t); };
  const std::vector<std::byte> three = PackedSummary(TracedSummary(3)).Bytes();
  std::int64_t words = 0;
  std::memcpy(&words, three.data() + WordCountAt, sizeof words);
  ASSERT_GT(words, 2);
  const std::size_t lastIndexAt = IndicesAt + static_cast<std::size_t>(words - 1) * sizeof(std::uint16_t);
  std::uint16_t firstIndex = 0, lastIndex = 0;
  std::memcpy(&firstIndex, three.data() + IndicesAt, sizeof firstIndex);
  std::memcpy(&lastIndex, three.data() + lastIndexAt, sizeof lastIndex);
  const auto pastInfinity = static_cast<std::uint16_t>((lastIndex & ~63) | (InfinityPlace + 1));
  const struct {
    const char* what;
    std::vector<std::byte> bytes;
  } cases[] = {
      {"negative paths", With(three, 0, std::int64_t{-1})},
      {"negative scatterings", With(three, count(Scatterings), std::int64_t{-5})},
      {"more trapped than paths", With(three, count(Trapped), std::int64_t{4})},
      {"more ends on a wall than paths", With(three, count(LastWall), std::int64_t{4})},
      {"negative ends on no wall", With(three, count(NoWall), std::int64_t{-1})},
      {"more unbinned than paths", With(three, count(Unbinned), std::int64_t{4})},
      {"a negative count of words", With(three, WordCountAt, std::int64_t{-1})},
      {"more words than a summary has", With(three, WordCountAt, std::int64_t{MostWords + 1})},
      {"more words than bytes", With(three, WordCountAt, words + 1)},
      {"a word named twice", With(three, IndicesAt + sizeof(std::uint16_t), firstIndex)},
      {"a word past the last sum", With(three, lastIndexAt, static_cast<std::uint16_t>(Sums * 64))},
      {"a place past a sum's infinity", With(three, lastIndexAt, pastInfinity)},
  };
  std::span<const std::byte> whole = three;
  EXPECT_NO_THROW(PackedSummary::Take(whole));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::span<const std::byte> rest = c.bytes;
    EXPECT_THROW(PackedSummary::Take(rest), MalformedPacking);
  }
}

}  // namespace
}  // namespace photonsim
