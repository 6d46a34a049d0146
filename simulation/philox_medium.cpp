#include "simulation/philox_medium.h"

#include <Random123/philox.h>
#include <immintrin.h>

#include <algorithm>
#include <cstddef>

#include "simulation/random_source.h"

namespace photonsim {
namespace {

constexpr int FractionBits = 53;
constexpr double FractionScale = 0x1p-53;

// Random123's Philox4x32 constants: the round multipliers and the key's
// increments (Weyl sequence).
constexpr std::uint32_t RoundMultiplier0 = 0xD2511F53u;
constexpr std::uint32_t RoundMultiplier1 = 0xCD9E8D57u;
constexpr std::uint32_t KeyIncrement0 = 0x9E3779B9u;
constexpr std::uint32_t KeyIncrement1 = 0xBB67AE85u;
constexpr int Rounds = 10;

// Blocks computed side by side: each of the four words in a lane array, so
// that a round is a few vector instructions over all of them, enough of them
// independent to hide the multiplies' latency.
constexpr std::int32_t BlockLanes = 32;
// Three lane groups give 192 draws, the coordinates of 64 whole centres.
constexpr std::int32_t GroupsPerBatch = 3;
constexpr std::int32_t CentresPerBatch = GroupsPerBatch * BlockLanes * 2 / 3;

std::uint32_t Low(std::uint64_t value) { return static_cast<std::uint32_t>(value); }
std::uint32_t High(std::uint64_t value) { return static_cast<std::uint32_t>(value >> 32); }

// An integer below 2^53 over 2^53: both exact, so the fraction is too.
double Fraction(std::uint32_t low, std::uint32_t high) {
  const std::uint64_t bits = (static_cast<std::uint64_t>(high) << 32) | low;
  return static_cast<double>(bits >> (64 - FractionBits)) * FractionScale;
}

struct Stream {
  std::uint64_t seed;
  std::uint64_t path;
};

// Eight blocks' words, one in the low half of each 64-bit lane: a product is
// then the unsigned 32 × 32 -> 64-bit multiply of the low halves, one
// instruction a lane group (pmuludq), which is all the target adds. It reads
// only the low halves, so the rounds leave the high halves unmasked; readers
// of the words take the low halves.
using Lanes = std::uint64_t __attribute__((vector_size(64)));
using DoubleLanes = double __attribute__((vector_size(64)));
constexpr std::uint64_t Word = 0xffffffffu;
constexpr std::int32_t LanesPerVector = 8;

// Fraction's value in each lane (passed by reference: a vector of 64 bytes
// crosses no function of another target), without a conversion instruction: a whole
// number x below 2^52 is the double 2^52 + x, bit pattern 0x433 << 52 | x,
// less 2^52, exactly. The 53-bit number is split into its top 21 bits and
// its low 32; the top part times 2^32, the sum and the scaling are exact.
[[gnu::always_inline]] inline void LaneFractions(const Lanes& low, const Lanes& high, DoubleLanes& fractions) {
  constexpr std::uint64_t Exponent52 = 0x4330000000000000u;
  constexpr double TwoTo52 = 0x1p52;
  const Lanes bits = ((high << 32) | (low & Word)) >> (64 - FractionBits);
  const DoubleLanes top = __builtin_bit_cast(DoubleLanes, (bits >> 32) | Exponent52) - TwoTo52;
  const DoubleLanes bottom = __builtin_bit_cast(DoubleLanes, (bits & Word) | Exponent52) - TwoTo52;
  fractions = (top * 0x1p32 + bottom) * FractionScale;
}

// The lanes as the target's registers; __builtin_bit_cast, a cast and not a
// call, passes no vector across a function of another target.
struct Avx2Pieces {
  __m256i piece[2];
};

PHOTONSIM_TARGET_AVX2 inline void MultiplyWordsAvx2(const Lanes& a, const Lanes& b, Lanes& product) {
  const auto x = __builtin_bit_cast(Avx2Pieces, a), y = __builtin_bit_cast(Avx2Pieces, b);
  Avx2Pieces p;
  for (int i = 0; i < 2; ++i) p.piece[i] = _mm256_mul_epu32(x.piece[i], y.piece[i]);
  product = __builtin_bit_cast(Lanes, p);
}
// The masked form: the plain one starts from an undefined register, which
// GCC 12 takes for an uninitialised variable.
PHOTONSIM_TARGET_AVX512 inline void MultiplyWordsAvx512(const Lanes& a, const Lanes& b, Lanes& product) {
  product = __builtin_bit_cast(
      Lanes, _mm512_maskz_mul_epu32(0xff, __builtin_bit_cast(__m512i, a), __builtin_bit_cast(__m512i, b)));
}

using MultiplyWords = void (*)(const Lanes&, const Lanes&, Lanes&);

constexpr std::int32_t VectorsPerGroup = BlockLanes / LanesPerVector;
using GroupLanes = Lanes[4][VectorsPerGroup];

// Blocks `first` .. `first` + BlockLanes - 1: word w of block first + 8 v + k
// in lane k of c[w][v].
template <MultiplyWords Multiply>
[[gnu::always_inline]] inline void PhiloxLanes(const Stream& stream, std::uint64_t first, GroupLanes& c) {
  constexpr std::int32_t Vectors = VectorsPerGroup;
  constexpr Lanes LaneNumber = {0, 1, 2, 3, 4, 5, 6, 7};
  for (std::int32_t v = 0; v < Vectors; ++v) {
    const Lanes block = first + static_cast<std::uint64_t>(v * LanesPerVector) + LaneNumber;
    c[0][v] = block & Word;
    c[1][v] = block >> 32;
    c[2][v] = Lanes{} + (stream.path & Word);
    c[3][v] = Lanes{} + (stream.path >> 32);
  }
  const Lanes multiplier0 = Lanes{} + RoundMultiplier0, multiplier1 = Lanes{} + RoundMultiplier1;
  std::uint32_t key0 = Low(stream.seed), key1 = High(stream.seed);
  // Unrolled, the lanes stay in registers from round to round.
#pragma GCC unroll 10
  for (int round = 0; round < Rounds; ++round) {
#pragma GCC unroll 4
    for (std::int32_t v = 0; v < Vectors; ++v) {
      Lanes product0, product1;
      Multiply(c[0][v], multiplier0, product0);
      Multiply(c[2][v], multiplier1, product1);
      c[0][v] = (product1 >> 32) ^ c[1][v] ^ key0;
      c[1][v] = product1;
      c[2][v] = (product0 >> 32) ^ c[3][v] ^ key1;
      c[3][v] = product0;
    }
    key0 += KeyIncrement0;
    key1 += KeyIncrement1;
  }
}

struct BlockRequest {
  Stream stream;
  std::uint64_t first;
  std::int32_t count;
  std::uint32_t* words;
};

// Whole lane groups of the request; returns how many blocks it wrote.
template <MultiplyWords Multiply>
[[gnu::always_inline]] inline std::int32_t PhiloxGroups(const BlockRequest& request) {
  const std::int32_t groups = request.count / BlockLanes;
  GroupLanes lanes;
  for (std::int32_t g = 0; g < groups; ++g) {
    PhiloxLanes<Multiply>(request.stream, request.first + static_cast<std::uint64_t>(g) * BlockLanes, lanes);
    std::uint32_t* const out = request.words + static_cast<std::ptrdiff_t>(g) * BlockLanes * 4;
    for (std::int32_t k = 0; k < BlockLanes; ++k)
      for (int w = 0; w < 4; ++w)
        out[4 * k + w] = static_cast<std::uint32_t>(lanes[w][k / LanesPerVector][k % LanesPerVector]);
  }
  return groups * BlockLanes;
}

// SSE2's lanes are too narrow to beat Random123's scalar rounds, which the
// callers then run for every block.
std::int32_t PhiloxGroupsBaseline(const BlockRequest&) { return 0; }
PHOTONSIM_TARGET_AVX2 std::int32_t PhiloxGroupsAvx2(const BlockRequest& request) {
  return PhiloxGroups<MultiplyWordsAvx2>(request);
}
PHOTONSIM_TARGET_AVX512 std::int32_t PhiloxGroupsAvx512(const BlockRequest& request) {
  return PhiloxGroups<MultiplyWordsAvx512>(request);
}

constexpr SimdVariants<std::int32_t (*)(const BlockRequest&)> PhiloxGroupsFor = {
    &PhiloxGroupsBaseline, &PhiloxGroupsAvx2, &PhiloxGroupsAvx512};

struct CentreRequest {
  Stream stream;
  std::int32_t count;
  double sizes[3];
  double* centres[3];
};

// Whole batches of CentresPerBatch centres, from block 0 on; returns how
// many centres it placed.
template <MultiplyWords Multiply>
[[gnu::always_inline]] inline std::int32_t PlaceCentreBatches(const CentreRequest& request) {
  const std::int32_t batches = request.count / CentresPerBatch;
  GroupLanes lanes;
  double draws[GroupsPerBatch * BlockLanes * 2];
  for (std::int32_t b = 0; b < batches; ++b) {
    for (std::int32_t g = 0; g < GroupsPerBatch; ++g) {
      const auto group = static_cast<std::uint64_t>(b) * GroupsPerBatch + static_cast<std::uint64_t>(g);
      PhiloxLanes<Multiply>(request.stream, group * BlockLanes, lanes);
      double* const out = draws + 2 * BlockLanes * g;
      for (std::int32_t v = 0; v < VectorsPerGroup; ++v) {
        DoubleLanes first, second;
        LaneFractions(lanes[0][v], lanes[1][v], first);
        LaneFractions(lanes[2][v], lanes[3][v], second);
        for (std::int32_t k = 0; k < LanesPerVector; ++k) {
          out[2 * (v * LanesPerVector + k)] = first[k];
          out[2 * (v * LanesPerVector + k) + 1] = second[k];
        }
      }
    }
    const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(b) * CentresPerBatch;
    for (int axis = 0; axis < 3; ++axis) {
      double* const out = request.centres[axis] + base;
      for (std::int32_t i = 0; i < CentresPerBatch; ++i) out[i] = draws[3 * i + axis] * request.sizes[axis];
    }
  }
  return batches * CentresPerBatch;
}

std::int32_t PlaceCentreBatchesBaseline(const CentreRequest&) { return 0; }
PHOTONSIM_TARGET_AVX2 std::int32_t PlaceCentreBatchesAvx2(const CentreRequest& request) {
  return PlaceCentreBatches<MultiplyWordsAvx2>(request);
}
PHOTONSIM_TARGET_AVX512 std::int32_t PlaceCentreBatchesAvx512(const CentreRequest& request) {
  return PlaceCentreBatches<MultiplyWordsAvx512>(request);
}

constexpr SimdVariants<std::int32_t (*)(const CentreRequest&)> PlaceCentreBatchesFor = {
    &PlaceCentreBatchesBaseline, &PlaceCentreBatchesAvx2, &PlaceCentreBatchesAvx512};

}  // namespace

std::array<std::uint32_t, 4> PhiloxBlock(std::uint64_t seed, std::uint64_t path, std::uint64_t block) {
  const r123::Philox4x32::ctr_type counter = {{Low(block), High(block), Low(path), High(path)}};
  const r123::Philox4x32::key_type key = {{Low(seed), High(seed)}};
  const r123::Philox4x32::ctr_type words = r123::Philox4x32()(counter, key);
  return {words[0], words[1], words[2], words[3]};
}

void PhiloxBlocks(std::uint64_t seed, std::uint64_t path, std::uint64_t first, std::int32_t count, std::uint32_t* words,
                  SimdTarget target) {
  const std::int32_t done = count > 0 ? PhiloxGroupsFor.For(target)({{seed, path}, first, count, words}) : 0;
  for (std::int32_t b = done; b < count; ++b) {
    const std::array<std::uint32_t, 4> block = PhiloxBlock(seed, path, first + static_cast<std::uint64_t>(b));
    for (int w = 0; w < 4; ++w) words[4 * static_cast<std::ptrdiff_t>(b) + w] = block[static_cast<std::size_t>(w)];
  }
}

void PlacePhiloxCentres(std::int32_t count, const Cavity& cavity, std::uint64_t seed, std::uint64_t path, double* x,
                        double* y, double* z, SimdTarget target) {
  double* const axes[3] = {x, y, z};
  const double sizes[3] = {cavity.lx, cavity.ly, cavity.l};
  std::int32_t centre =
      count > 0 ? PlaceCentreBatchesFor.For(target)({{seed, path}, count, {sizes[0], sizes[1], sizes[2]}, {x, y, z}})
                : 0;
  // The rest (all of it where the target has no batches) a batch's worth of
  // blocks at a time: a batch starts at a block's first draw.
  constexpr std::uint64_t MostBlocks = DrawsPerScatterer * CentresPerBatch / 2;
  std::array<std::uint32_t, 4 * MostBlocks> words;
  while (centre < count) {
    const auto centres = static_cast<std::uint64_t>(std::min(count - centre, CentresPerBatch));
    const auto blocks = static_cast<std::int32_t>((DrawsPerScatterer * centres + 1) / 2);
    PhiloxBlocks(seed, path, DrawsPerScatterer * static_cast<std::uint64_t>(centre) / 2, blocks, words.data(), target);
    for (std::uint64_t draw = 0; draw < DrawsPerScatterer * centres; ++draw) {
      const std::size_t axis = draw % DrawsPerScatterer, word = 2 * draw;  // half draw % 2 of block draw / 2
      axes[axis][static_cast<std::size_t>(centre) + draw / DrawsPerScatterer] =
          Fraction(words[word], words[word + 1]) * sizes[axis];
    }
    centre += static_cast<std::int32_t>(centres);
  }
}

}  // namespace photonsim
