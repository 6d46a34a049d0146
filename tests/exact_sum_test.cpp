#include "simulation/numbers/exact_sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace photonsim {
namespace {

constexpr double Two53 = 9007199254740992.0;
constexpr double Smallest = std::numeric_limits<double>::denorm_min();
constexpr double Largest = std::numeric_limits<double>::max();

double SumOf(const std::vector<double>& values) {
  ExactSum sum;
  for (double value : values) sum.Add(value);
  return sum.Value();
}

// Expected sums worked out by hand: the exact sum, rounded once to nearest,
// ties to even.
TEST(ExactSum, RoundsTheExactSumOnce) {
  const struct {
    const char* what;
    std::vector<double> values;
    double expected;
  } cases[] = {
      {"nothing", {}, 0.0},
      {"zeros of either sign", {-0.0, 0.0, 1.5}, 1.5},
      {"two ones a sequential sum loses", {Two53, 1, 1}, Two53 + 2},
      {"a tie rounds to the even 2^53", {Two53, 1}, Two53},
      {"a tie to the odd neighbour rounds up", {Two53 + 2, 1}, Two53 + 4},
      {"just above a tie rounds up", {Two53, 1, 0x1p-40}, Two53 + 2},
      {"ten tenths are 1 + 5.55e-17, nearest 1", std::vector<double>(10, 0.1), 1.0},
      {"subnormals add exactly", {Smallest, Smallest, Smallest}, 3 * Smallest},
      {"a subnormal below half an ulp of 1 is lost", {1.0, Smallest}, 1.0},
      {"the largest double and half its ulp round up past it", {Largest, 0x1p970}, HUGE_VAL},
      {"the largest double and less than half its ulp stay", {Largest, 0x1p969}, Largest},
      {"an infinite value", {1.0, HUGE_VAL}, HUGE_VAL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SumOf(c.values), c.expected) << c.what;
  }
}

TEST(ExactSum, AddsIntegersBeyondTheDoublesMantissa) {
  ExactSum sum;
  sum.Add(std::numeric_limits<std::uint64_t>::max());
  sum.Add(std::uint64_t{1});
  EXPECT_EQ(sum.Value(), 0x1p64);
  sum.Add(std::uint64_t{3});
  sum.Add(0.5);
  EXPECT_EQ(sum.Value(), 0x1p64);  // 2^64 + 3.5 is within half an ulp (2048) of 2^64
}

// Values over the whole exponent range: any order and any grouping give the
// same bits.
TEST(ExactSum, IsTheSameInAnyOrderAndGrouping) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-1074, 1000);
  std::vector<double> values(3000);
  for (double& value : values) value = std::ldexp(mantissa(random), exponent(random));
  ExactSum forward, backward, left, right;
  for (double value : values) forward.Add(value);
  for (auto value = values.rbegin(); value != values.rend(); ++value) backward.Add(*value);
  for (std::size_t i = 0; i < values.size(); ++i) (i % 3 == 0 ? left : right).Add(values[i]);
  left.Add(right);
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(forward, left);
  EXPECT_EQ(forward.Value(), backward.Value());
}

// Bit k of a sum is worth 2^(k - 1074), in words of 64 bits.
double BitValue(int position) { return std::ldexp(1.0, position - 1074); }

// Two doubles that fill word `word` with ones: 53 bits above its bit 11, 11 below.
std::vector<double> OnesInWord(int word) {
  return {(Two53 - 1) * BitValue(64 * word + 11), (0x1p11 - 1) * BitValue(64 * word)};
}

std::vector<double> Joined(std::vector<std::vector<double>> parts) {
  std::vector<double> values;
  for (const std::vector<double>& part : parts) values.insert(values.end(), part.begin(), part.end());
  return values;
}

// Random sums almost never have a word of all ones in both sums at once, with
// a carry coming into it from the word below. Expected values from
// tests/reference/exact_sum_carries.py.
TEST(ExactSum, MergingCarriesThroughAWordBothSumsFillWithOnes) {
  const auto top = [](int word) { return std::vector<double>{BitValue(64 * word + 63)}; };
  const std::vector<double> threeFullWords = Joined({OnesInWord(20), OnesInWord(21), OnesInWord(22), top(19)});
  const struct {
    const char* what;
    std::vector<double> first;
    std::vector<double> second;
    double merged;
  } cases[] = {
      {"integers 2^14 to 2^77", Joined({OnesInWord(17), top(16)}), Joined({OnesInWord(17), top(16)}), 0x1p79},
      {"subnormals", Joined({OnesInWord(1), top(0)}), Joined({OnesInWord(1), top(0)}), 0x1p-945},
      {"three full words, carried unevenly", threeFullWords,
       Joined({threeFullWords, {BitValue(64 * 19 + 5), BitValue(64 * 23 + 10)}}), 0x1.008p408},
      {"near the largest double", Joined({OnesInWord(31), top(30)}), Joined({OnesInWord(31), top(30)}), 0x1p975},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExactSum merged, second, whole;
    for (const double value : c.first) merged.Add(value);
    for (const double value : c.second) second.Add(value);
    for (const double value : Joined({c.first, c.second})) whole.Add(value);
    merged.Add(second);
    EXPECT_EQ(merged.Value(), c.merged);
    EXPECT_TRUE(merged == whole);
  }
}

TEST(ExactSum, RefusesNegativeValuesAndNaN) {
  ExactSum sum;
  EXPECT_THROW(sum.Add(-1.0), std::domain_error);
  EXPECT_THROW(sum.Add(std::nan("")), std::domain_error);
  EXPECT_EQ(sum.Value(), 0.0);
}

}  // namespace
}  // namespace photonsim
