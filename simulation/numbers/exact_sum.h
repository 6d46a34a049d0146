#pragma once

#include <array>
#include <cstdint>

namespace photonsim {

// The exact sum of non-negative doubles and integers, held as one fixed-point
// integer with its last bit worth 2^-1074. Sums that add the same values in
// any order or grouping are equal, so totals of threads, ranks and slices
// combine to the same bits.
class ExactSum {
 public:
  // 2^-1074 up to 2^1024, with 64 bits to spare for carries of 2^64 additions.
  static constexpr int Words = (1074 + 1024 + 64 + 63) / 64;
  // A packed sum's places: its words, lowest first, and its infinity.
  static constexpr int PackedPlaces = Words + 1;

  // +infinity (an overflowed square, say) makes the sum infinite; a negative
  // value or a NaN throws std::domain_error.
  void Add(double value);
  void Add(std::uint64_t value);
  void Add(const ExactSum& other);

  // The sum rounded to the nearest double (ties to even); infinity past the
  // largest double.
  double Value() const;
  bool operator==(const ExactSum&) const = default;

  // The packed form, for messages between processes of one binary: only the
  // words that are not zero, as `visit(place, word)` lowest first, and an
  // infinite sum's word 1 at place Words. A sum of a thousand path lengths
  // has some three, most histogram bins of a block none.
  template <typename Visit>
  void ForEachPackedWord(const Visit& visit) const {
    for (int place = 0; place < Words; ++place) {
      if (words_[place] != 0) visit(place, words_[place]);
    }
    if (infinite_) visit(Words, std::uint64_t{1});
  }
  // Adds a word ForEachPackedWord gave at its place, carrying into the words
  // above; a place outside [0, PackedPlaces) throws std::out_of_range.
  // Inline: rank 0 adds some three hundred a block.
  void AddPackedWord(int place, std::uint64_t word) {
    if (place < 0 || place >= PackedPlaces) ThrowNoPlace(place);
    if (place == Words) {
      infinite_ = infinite_ || word != 0;
      return;
    }
    words_[place] += word;
    if (words_[place] < word) AddCarry(place + 1, 1);
  }

 private:
  void AddBits(std::uint64_t bits, int position);
  void AddCarry(int word, std::uint64_t carry);
  [[noreturn]] static void ThrowNoPlace(int place);
  bool Bit(int position) const;
  bool AnyBitBelow(int position) const;

  std::array<std::uint64_t, Words> words_{};
  bool infinite_ = false;
};

}  // namespace photonsim
