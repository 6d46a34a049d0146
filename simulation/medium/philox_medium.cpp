#include "simulation/medium/philox_medium.h"

#include <Random123/philox.h>
#if PHOTONSIM_X86_64_TARGETS
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "simulation/medium/random_source.h"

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

constexpr std::uint64_t Word = 0xffffffffu;

// Whole numbers below 2^53 as doubles, exactly, without AVX-512's 64-bit
// conversion: each number is split into its top 21 bits and its low 32, each
// the double 2^52 + x (bit pattern 0x433 << 52 | x) less 2^52, and the top
// part times 2^32 added.
template <typename Words, typename Doubles>
[[gnu::always_inline]] inline void SplitToDoubles(const Words& bits, Doubles& values) {
  constexpr std::uint64_t Exponent52 = 0x4330000000000000u;
  constexpr double TwoTo52 = 0x1p52;
  const Doubles top = __builtin_bit_cast(Doubles, (bits >> 32) | Exponent52) - TwoTo52;
  const Doubles bottom = __builtin_bit_cast(Doubles, (bits & Word) | Exponent52) - TwoTo52;
  values = top * 0x1p32 + bottom;
}

// A target's lanes: `Width` blocks a vector, each word of a block in the low
// half of a 64-bit lane. A product is then the unsigned 32 × 32 -> 64-bit
// multiply of the low halves, one instruction a vector (pmuludq), which is
// all the target adds. It reads only the low halves, so the rounds leave the
// high halves unmasked; readers of the words take the low halves. The
// functions take and give vectors by reference: a vector wider than the
// baseline's crosses no function of another target.
#if PHOTONSIM_X86_64_TARGETS
struct Avx512Lanes {
  static constexpr std::int32_t Width = 8;
  using Words = std::uint64_t __attribute__((vector_size(64)));
  using Doubles = double __attribute__((vector_size(64)));
  using SignedWords = std::int64_t __attribute__((vector_size(64)));
  static constexpr Words LaneNumber = {0, 1, 2, 3, 4, 5, 6, 7};
  // Six vectors of counters hide the multiplies' latency, and their 24
  // words still fit the 32 registers.
  static constexpr std::int32_t BatchesTogether = 2;

  // The masked form: the plain one starts from an undefined register, which
  // GCC 12 takes for an uninitialised variable.
  PHOTONSIM_TARGET_AVX512 static void Multiply(const Words& a, const Words& b, Words& product) {
    product = __builtin_bit_cast(
        Words, _mm512_maskz_mul_epu32(0xff, __builtin_bit_cast(__m512i, a), __builtin_bit_cast(__m512i, b)));
  }
  // Whole numbers below 2^53, exactly, in one instruction.
  PHOTONSIM_TARGET_AVX512 static void ToDoubles(const Words& bits, Doubles& values) {
    values = __builtin_convertvector(__builtin_bit_cast(SignedWords, bits), Doubles);
  }
  // The lanes of a and b interleaved: the first halves', then the second's.
  PHOTONSIM_TARGET_AVX512 static void Interleave(const Doubles& a, const Doubles& b, Doubles& front, Doubles& back) {
    front = __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
    back = __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
  }
};

struct Avx2Lanes {
  static constexpr std::int32_t Width = 4;
  using Words = std::uint64_t __attribute__((vector_size(32)));
  using Doubles = double __attribute__((vector_size(32)));
  static constexpr Words LaneNumber = {0, 1, 2, 3};
  // Sixteen registers hold one batch's 12 words.
  static constexpr std::int32_t BatchesTogether = 1;

  PHOTONSIM_TARGET_AVX2 static void Multiply(const Words& a, const Words& b, Words& product) {
    product =
        __builtin_bit_cast(Words, _mm256_mul_epu32(__builtin_bit_cast(__m256i, a), __builtin_bit_cast(__m256i, b)));
  }
  PHOTONSIM_TARGET_AVX2 static void ToDoubles(const Words& bits, Doubles& values) { SplitToDoubles(bits, values); }
  PHOTONSIM_TARGET_AVX2 static void Interleave(const Doubles& a, const Doubles& b, Doubles& front, Doubles& back) {
    front = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    back = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  }
};

#endif

// The baseline's two lanes still run the rounds in about half the time of
// Random123's scalar ones. Off x86-64 the product is the generic vectors'
// multiply of the low halves, the same bits.
struct BaselineLanes {
  static constexpr std::int32_t Width = 2;
  using Words = std::uint64_t __attribute__((vector_size(16)));
  using Doubles = double __attribute__((vector_size(16)));
  static constexpr Words LaneNumber = {0, 1};
  static constexpr std::int32_t BatchesTogether = 1;

  static void Multiply(const Words& a, const Words& b, Words& product) {
#if PHOTONSIM_X86_64_TARGETS
    product = __builtin_bit_cast(Words, _mm_mul_epu32(__builtin_bit_cast(__m128i, a), __builtin_bit_cast(__m128i, b)));
#else
    product = (a & Word) * (b & Word);
#endif
  }
  static void ToDoubles(const Words& bits, Doubles& values) { SplitToDoubles(bits, values); }
  static void Interleave(const Doubles& a, const Doubles& b, Doubles& front, Doubles& back) {
    front = __builtin_shufflevector(a, b, 0, 2);
    back = __builtin_shufflevector(a, b, 1, 3);
  }
};

// Counters of `Vectors` vectors: word w of vector v in c[w][v].
template <typename Target, std::int32_t Vectors>
using Counters = typename Target::Words[4][Vectors];

// The blocks' counters: block numbers in words 0 and 1, the path in 2 and 3.
template <typename Target, std::int32_t Vectors>
[[gnu::always_inline]] inline void SetCounters(const Stream& stream, const typename Target::Words (&blocks)[Vectors],
                                               Counters<Target, Vectors>& c) {
  using Words = typename Target::Words;
  for (std::int32_t v = 0; v < Vectors; ++v) {
    c[0][v] = blocks[v] & Word;
    c[1][v] = blocks[v] >> 32;
    c[2][v] = Words{} + (stream.path & Word);
    c[3][v] = Words{} + (stream.path >> 32);
  }
}

// Philox's ten rounds over every lane, in place: counters in, words out.
template <typename Target, std::int32_t Vectors>
[[gnu::always_inline]] inline void PhiloxRounds(std::uint64_t seed, Counters<Target, Vectors>& c) {
  using Words = typename Target::Words;
  const Words multiplier0 = Words{} + RoundMultiplier0, multiplier1 = Words{} + RoundMultiplier1;
  std::uint32_t key0 = Low(seed), key1 = High(seed);
  // Unrolled, the lanes stay in registers from round to round.
#pragma GCC unroll 10
  for (int round = 0; round < Rounds; ++round) {
#pragma GCC unroll 8
    for (std::int32_t v = 0; v < Vectors; ++v) {
      Words product0, product1;
      Target::Multiply(c[0][v], multiplier0, product0);
      Target::Multiply(c[2][v], multiplier1, product1);
      c[0][v] = (product1 >> 32) ^ c[1][v] ^ key0;
      c[1][v] = product1;
      c[2][v] = (product0 >> 32) ^ c[3][v] ^ key1;
      c[3][v] = product0;
    }
    key0 += KeyIncrement0;
    key1 += KeyIncrement1;
  }
}

// PhiloxBlocks computes four vectors of consecutive blocks side by side.
constexpr std::int32_t BlockVectors = 4;

struct BlockRequest {
  Stream stream;
  std::uint64_t first;
  std::int32_t count;
  std::uint32_t* words;
};

// Whole groups of the request; returns how many blocks it wrote.
template <typename Target>
[[gnu::always_inline]] inline std::int32_t PhiloxGroups(const BlockRequest& request) {
  constexpr std::int32_t Width = Target::Width, BlocksPerGroup = BlockVectors * Width;
  const std::int32_t groups = request.count / BlocksPerGroup;
  Counters<Target, BlockVectors> lanes;
  for (std::int32_t g = 0; g < groups; ++g) {
    const std::uint64_t first = request.first + static_cast<std::uint64_t>(g) * BlocksPerGroup;
    typename Target::Words blocks[BlockVectors];
    for (std::int32_t v = 0; v < BlockVectors; ++v)
      blocks[v] = first + static_cast<std::uint64_t>(v * Width) + Target::LaneNumber;
    SetCounters<Target>(request.stream, blocks, lanes);
    PhiloxRounds<Target>(request.stream.seed, lanes);
    std::uint32_t* const out = request.words + static_cast<std::ptrdiff_t>(g) * BlocksPerGroup * 4;
    for (std::int32_t k = 0; k < BlocksPerGroup; ++k)
      for (int w = 0; w < 4; ++w) out[4 * k + w] = static_cast<std::uint32_t>(lanes[w][k / Width][k % Width]);
  }
  return groups * BlocksPerGroup;
}

std::int32_t PhiloxGroupsBaseline(const BlockRequest& request) { return PhiloxGroups<BaselineLanes>(request); }
#if PHOTONSIM_X86_64_TARGETS
PHOTONSIM_TARGET_AVX2 std::int32_t PhiloxGroupsAvx2(const BlockRequest& request) {
  return PhiloxGroups<Avx2Lanes>(request);
}
PHOTONSIM_TARGET_AVX512 std::int32_t PhiloxGroupsAvx512(const BlockRequest& request) {
  return PhiloxGroups<Avx512Lanes>(request);
}
#endif

constexpr SimdVariants<std::int32_t (*)(const BlockRequest&)> PhiloxGroupsFor =
    PHOTONSIM_SIMD_VARIANTS(PhiloxGroupsBaseline, PhiloxGroupsAvx2, PhiloxGroupsAvx512);

// A batch of centres is 2 Width centres, 6 Width draws, 3 Width blocks:
// vector v holds blocks 3k + v of the batch in lane k. Then the even centres'
// x, y and z are halves 0 and 1 of vector 0 and half 0 of vector 1, the odd
// centres' half 1 of vector 1 and halves 0 and 1 of vector 2. Each axis is
// two halves' lanes interleaved, with no buffer of draws between the rounds
// and the centres.
constexpr std::int32_t BatchVectors = 3;
// For each axis, the (vector, half) of the even centres and of the odd ones.
constexpr int AxisHalves[3][2][2] = {{{0, 0}, {1, 1}}, {{0, 1}, {2, 0}}, {{1, 0}, {2, 1}}};
// The centres of a target's group of batches, and the most of any target.
template <typename Target>
constexpr std::int32_t GroupCentres = 2 * Target::Width* Target::BatchesTogether;
#if PHOTONSIM_X86_64_TARGETS
constexpr std::int32_t MostCentresPerGroup = GroupCentres<Avx512Lanes>;
static_assert(GroupCentres<Avx2Lanes> <= MostCentresPerGroup && GroupCentres<BaselineLanes> <= MostCentresPerGroup);
#else
constexpr std::int32_t MostCentresPerGroup = GroupCentres<BaselineLanes>;
#endif

// Draw half `half` of each lane's block as Fraction takes it: the top 53 bits
// of the 64-bit number whose low word is 2 half and high word 2 half + 1.
template <typename Target, std::int32_t Vectors>
[[gnu::always_inline]] inline void DrawBits(const Counters<Target, Vectors>& c, std::int32_t vector, int half,
                                            typename Target::Words& bits) {
  bits = ((c[2 * half + 1][vector] << 32) | (c[2 * half][vector] & Word)) >> (64 - FractionBits);
}

// One axis of a batch: the even centres from `even`'s lanes, the odd from
// `odd`'s, each coordinate Fraction(...) * size.
template <typename Target>
[[gnu::always_inline]] inline void StoreAxis(const typename Target::Words& even, const typename Target::Words& odd,
                                             double size, double* out) {
  using Doubles = typename Target::Doubles;
  Doubles evenValues, oddValues;
  Target::ToDoubles(even, evenValues);
  Target::ToDoubles(odd, oddValues);
  evenValues = evenValues * FractionScale * size;
  oddValues = oddValues * FractionScale * size;
  Doubles front, back;
  Target::Interleave(evenValues, oddValues, front, back);
  std::memcpy(out, &front, sizeof front);
  std::memcpy(out + Target::Width, &back, sizeof back);
}

struct CentreRequest {
  Stream stream;
  std::int32_t count;
  double sizes[3];
  double* centres[3];
};

// Whole groups of batches, from block 0 on; returns how many centres it
// placed.
template <typename Target>
[[gnu::always_inline]] inline std::int32_t PlaceCentreGroups(const CentreRequest& placing) {
  constexpr std::int32_t Width = Target::Width, Vectors = BatchVectors * Target::BatchesTogether;
  constexpr std::int32_t CentresPerBatch = 2 * Width, CentresPerGroup = CentresPerBatch * Target::BatchesTogether;
  // A copy the stores cannot alias, so that it stays in registers.
  const CentreRequest request = placing;
  const std::int32_t groups = request.count / CentresPerGroup;
  Counters<Target, Vectors> lanes;
  for (std::int32_t g = 0; g < groups; ++g) {
    const std::uint64_t first = static_cast<std::uint64_t>(g) * Vectors * Width;
    typename Target::Words blocks[Vectors];
    for (std::int32_t v = 0; v < Vectors; ++v) {
      const std::int32_t batch = v / BatchVectors, offset = v % BatchVectors;
      blocks[v] =
          first + static_cast<std::uint64_t>(batch * BatchVectors * Width + offset) + Target::LaneNumber * BatchVectors;
    }
    SetCounters<Target>(request.stream, blocks, lanes);
    PhiloxRounds<Target>(request.stream.seed, lanes);
#pragma GCC unroll 2
    for (std::int32_t batch = 0; batch < Target::BatchesTogether; ++batch) {
      const std::int32_t v = batch * BatchVectors;
      const std::ptrdiff_t centre = static_cast<std::ptrdiff_t>(g) * CentresPerGroup + batch * CentresPerBatch;
#pragma GCC unroll 3
      for (int axis = 0; axis < 3; ++axis) {
        typename Target::Words even, odd;
        DrawBits<Target>(lanes, v + AxisHalves[axis][0][0], AxisHalves[axis][0][1], even);
        DrawBits<Target>(lanes, v + AxisHalves[axis][1][0], AxisHalves[axis][1][1], odd);
        StoreAxis<Target>(even, odd, request.sizes[axis], request.centres[axis] + centre);
      }
    }
  }
  return groups * CentresPerGroup;
}

std::int32_t PlaceCentreGroupsBaseline(const CentreRequest& request) {
  return PlaceCentreGroups<BaselineLanes>(request);
}
#if PHOTONSIM_X86_64_TARGETS
PHOTONSIM_TARGET_AVX2 std::int32_t PlaceCentreGroupsAvx2(const CentreRequest& request) {
  return PlaceCentreGroups<Avx2Lanes>(request);
}
PHOTONSIM_TARGET_AVX512 std::int32_t PlaceCentreGroupsAvx512(const CentreRequest& request) {
  return PlaceCentreGroups<Avx512Lanes>(request);
}
#endif

constexpr SimdVariants<std::int32_t (*)(const CentreRequest&)> PlaceCentreGroupsFor =
    PHOTONSIM_SIMD_VARIANTS(PlaceCentreGroupsBaseline, PlaceCentreGroupsAvx2, PlaceCentreGroupsAvx512);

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

void PhiloxFractions(std::uint64_t seed, std::uint64_t path, std::uint64_t first, std::int32_t count,
                     double* fractions) {
  for (std::int32_t d = 0; d < count; ++d) {
    const std::array<std::uint32_t, 4> block = PhiloxBlock(seed, path, first + static_cast<std::uint64_t>(d / 2));
    const std::size_t word = 2 * static_cast<std::size_t>(d % 2);
    fractions[d] = Fraction(block[word], block[word + 1]);
  }
}

void PlacePhiloxCentres(std::int32_t count, const Cavity& cavity, std::uint64_t seed, std::uint64_t path, double* x,
                        double* y, double* z, SimdTarget target) {
  double* const axes[3] = {x, y, z};
  const double sizes[3] = {cavity.lx, cavity.ly, cavity.l};
  const std::int32_t centre =
      count > 0 ? PlaceCentreGroupsFor.For(target)({{seed, path}, count, {sizes[0], sizes[1], sizes[2]}, {x, y, z}})
                : 0;
  // The rest, fewer than a group's centres, through PhiloxBlocks: a group
  // ends at a block's last draw.
  const auto rest = static_cast<std::uint64_t>(std::max(count - centre, 0));
  constexpr std::uint64_t MostBlocks = DrawsPerScatterer * MostCentresPerGroup / 2;
  std::array<std::uint32_t, 4 * MostBlocks> words;
  const auto blocks = static_cast<std::int32_t>((DrawsPerScatterer * rest + 1) / 2);
  PhiloxBlocks(seed, path, DrawsPerScatterer * static_cast<std::uint64_t>(centre) / 2, blocks, words.data(), target);
  for (std::uint64_t draw = 0; draw < DrawsPerScatterer * rest; ++draw) {
    const std::size_t axis = draw % DrawsPerScatterer, word = 2 * draw;  // half draw % 2 of block draw / 2
    axes[axis][static_cast<std::size_t>(centre) + draw / DrawsPerScatterer] =
        Fraction(words[word], words[word + 1]) * sizes[axis];
  }
}

}  // namespace photonsim
