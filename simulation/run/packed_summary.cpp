/*
 * Packs a RunSummary into bytes and adds such bytes into another summary. The layout is the raw
 * Counts, a 64-bit word count, that many 16-bit indices, then the 64-bit words. Only the words
 * each ExactSum yields are stored, each index holding its sum's ordinal and the word's place. Take
 * reads one packed summary from a byte stream, checking counts and indices, and keeps exactly the
 * bytes it consumed; AddTo then reads those bytes back and adds counts and words into the summary.
 */
#include "simulation/run/packed_summary.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "simulation/numbers/packed_bytes.h"

namespace photonsim {
namespace {

// The name given to every malformed-input error below.
constexpr const char* PackedName = "a packed summary";

// A summary's counts, packed as they lie in memory.
struct Counts {
  std::int64_t paths = 0;
  std::int64_t trapped = 0;
  std::int64_t totalScatterings = 0;
  std::array<std::int64_t, WallCount> endsOnWall{};
  std::int64_t endsOnNoWall = 0;
  std::int64_t unbinned = 0;
};

// The exact sums in the order of their ordinals in the packed form.
constexpr std::array SumFields{&RunSummary::totalLength, &RunSummary::totalSquaredLength,
                               &RunSummary::totalLengthTimesFlights, &RunSummary::totalSquaredScatterings};
// Each share gives two sums, total and totalSquared, hence the factor 2 in PackedSums.
constexpr std::array ShareFields{&RunSummary::transmitted, &RunSummary::reflected, &RunSummary::lost,
                                 &RunSummary::cutOff, &RunSummary::absorbed};
constexpr std::array HistogramFields{&RunSummary::histogram, &RunSummary::transmittedHistogram,
                                     &RunSummary::reflectedHistogram, &RunSummary::sidesHistogram};
constexpr std::size_t PackedSums = SumFields.size() + 2 * ShareFields.size() + HistogramFields.size() * HistogramBins;
// A field added to RunSummary must be packed too.
static_assert(sizeof(RunSummary) == sizeof(Counts) + PackedSums * sizeof(ExactSum));

// A word's index: its sum's ordinal, then its place in the low bits, which
// rank 0 takes apart with a shift and a mask.
using WordIndex = std::uint16_t;
// Six place bits allow 64 places per sum: ordinal 3, place 5 gives index 3 * 64 + 5 = 197.
constexpr int PlaceBits = 6;
constexpr WordIndex PlaceMask = (1u << PlaceBits) - 1;
static_assert(ExactSum::PackedPlaces <= PlaceMask + 1);
// The highest ordinal, shifted past the place bits, must still fit in 16 bits.
static_assert(PackedSums << PlaceBits <= std::numeric_limits<WordIndex>::max() + std::size_t{1});
// The words a summary has when every place of every sum is stored.
constexpr std::size_t MostWords = PackedSums * ExactSum::PackedPlaces;

// Calls `visit` on each exact sum of `summary`, in the order of their ordinals.
template <typename Summary, typename Visit>
void ForEachSum(Summary& summary, const Visit& visit) {
  // The constructor and AddTo both enumerate through here, so the same sum gets the same ordinal
  // in both.
  for (const auto field : SumFields) visit(summary.*field);
  for (const auto field : ShareFields) {
    visit((summary.*field).total);
    visit((summary.*field).totalSquared);
  }
  for (const auto field : HistogramFields) (summary.*field).ForEachBin(visit);
}

Counts CountsOf(const RunSummary& summary) {
  return {summary.paths,      summary.trapped,      summary.totalScatterings,
          summary.endsOnWall, summary.endsOnNoWall, summary.unbinned};
}

// Adds rather than assigns, so several packed summaries can be folded into one.
void AddCounts(RunSummary& summary, const Counts& counts) {
  summary.paths += counts.paths;
  summary.trapped += counts.trapped;
  summary.totalScatterings += counts.totalScatterings;
  for (int wall = 0; wall < WallCount; ++wall) summary.endsOnWall[wall] += counts.endsOnWall[wall];
  summary.endsOnNoWall += counts.endsOnNoWall;
  summary.unbinned += counts.unbinned;
}

// No count is negative, nor does any count more of the paths than there are.
bool Plausible(const Counts& counts) {
  // With 10 paths a trapped count of 11 is rejected; the scattering total is only kept
  // nonnegative, since one path can scatter many times.
  const auto ofPaths = [&counts](std::int64_t count) { return count >= 0 && count <= counts.paths; };
  return counts.paths >= 0 && counts.totalScatterings >= 0 && ofPaths(counts.trapped) &&
         std::all_of(counts.endsOnWall.begin(), counts.endsOnWall.end(), ofPaths) && ofPaths(counts.endsOnNoWall) &&
         ofPaths(counts.unbinned);
}

// Reads a Counts from the front of the span and moves the span past it.
Counts TakeCounts(std::span<const std::byte>& bytes) {
  Counts counts;
  TakeBytes(bytes, &counts, 1, PackedName);
  return counts;
}

// No summary has more words than it has indices.
std::size_t TakeWordCount(std::span<const std::byte>& bytes) {
  std::int64_t words = 0;
  TakeBytes(bytes, &words, 1, PackedName);
  // Rejected before the count decides how many bytes are read next.
  if (words < 0 || static_cast<std::uint64_t>(words) > MostWords) {
    ThrowMalformed(PackedName, "has a garbled count of words");
  }
  return static_cast<std::size_t>(words);
}

// Copied byte by byte because an index inside the byte buffer need not be aligned for a 16-bit
// read.
WordIndex IndexAt(const std::byte* indices, std::size_t word) {
  WordIndex index = 0;
  std::memcpy(&index, indices + word * sizeof index, sizeof index);
  return index;
}

// Ascending, each index names a word of a sum once.
bool Ascending(const std::byte* indices, std::size_t words) {
  for (std::size_t word = 0; word < words; ++word) {
    const WordIndex index = IndexAt(indices, word);
    // Strictly ascending, so no word is given twice.
    if (word > 0 && IndexAt(indices, word - 1) >= index) return false;
    // Keeps every index within what AddTo unpacks: a place below PackedPlaces and an ordinal below
    // PackedSums.
    if ((index & PlaceMask) >= ExactSum::PackedPlaces || index >> PlaceBits >= PackedSums) return false;
  }
  return true;
}

}  // namespace

// Zero counts and no words.
PackedSummary::PackedSummary() : bytes_(sizeof(Counts) + sizeof(std::int64_t), std::byte{0}) {}

PackedSummary::PackedSummary(const RunSummary& summary) {
  std::vector<WordIndex> indices;
  std::vector<std::uint64_t> words;
  std::size_t ordinal = 0;
  ForEachSum(summary, [&](const ExactSum& sum) {
    sum.ForEachPackedWord([&](int place, std::uint64_t word) {
      // The ordinal advances once per sum, even for a sum that yields no words, so it matches
      // AddTo's numbering.
      indices.push_back(static_cast<WordIndex>(ordinal << PlaceBits | static_cast<std::size_t>(place)));
      words.push_back(word);
    });
    ++ordinal;
  });
  const Counts counts = CountsOf(summary);
  const auto count = static_cast<std::int64_t>(words.size());
  AppendBytes(bytes_, &counts, 1);
  AppendBytes(bytes_, &count, 1);
  AppendBytes(bytes_, indices.data(), indices.size());
  AppendBytes(bytes_, words.data(), words.size());
}

// The start is kept so that exactly the consumed bytes are copied; the span is left just past this
// summary.
PackedSummary PackedSummary::Take(std::span<const std::byte>& bytes) {
  const std::span<const std::byte> start = bytes;
  if (!Plausible(TakeCounts(bytes))) ThrowMalformed(PackedName, "has garbled counts");
  const std::size_t words = TakeWordCount(bytes);
  const std::byte* indices = bytes.data();
  // Skipping first confirms the indices are all there before Ascending reads them.
  SkipBytes<WordIndex>(bytes, words, PackedName);
  if (!Ascending(indices, words)) ThrowMalformed(PackedName, "has its words out of order");
  SkipBytes<std::uint64_t>(bytes, words, PackedName);
  const std::span<const std::byte> packed = start.first(start.size() - bytes.size());
  return PackedSummary(std::vector<std::byte>(packed.begin(), packed.end()));
}

void PackedSummary::AddTo(RunSummary& summary) const {
  // Pointers to every exact sum of the target, in ordinal order.
  std::array<ExactSum*, PackedSums> sums;
  std::size_t ordinal = 0;
  ForEachSum(summary, [&](ExactSum& sum) { sums[ordinal++] = &sum; });
  std::span<const std::byte> bytes = bytes_;
  AddCounts(summary, TakeCounts(bytes));
  const std::size_t words = TakeWordCount(bytes);
  const std::byte* indices = bytes.data();
  // The words follow the indices directly.
  const std::byte* values = indices + words * sizeof(WordIndex);
  for (std::size_t word = 0; word < words; ++word) {
    const WordIndex index = IndexAt(indices, word);
    std::uint64_t value = 0;
    std::memcpy(&value, values + word * sizeof value, sizeof value);
    // Index 197 adds its word at place 5 of sum 3.
    sums[index >> PlaceBits]->AddPackedWord(index & PlaceMask, value);
  }
}

// Reads only the leading counts.
std::int64_t PackedSummary::Paths() const {
  std::span<const std::byte> bytes = bytes_;
  return TakeCounts(bytes).paths;
}

}  // namespace photonsim
