#pragma once

#include <cstdint>
#include <vector>

namespace photonsim {

// An open-addressed map from ids to values, emptied in O(1): an entry counts
// only while its stamp is the table's, so a new path starts from an empty
// table that keeps the capacity of the last. Entries are only ever added
// within a stamp, so a probe may stop at the first slot not of it.
template <typename Value>
class LazyTable {
 public:
  LazyTable() { slots_.resize(InitialSlots); }

  void Clear() {
    used_ = 0;
    if (++stamp_ != 0) return;
    // After 2^32 clears the stamps come round again.
    for (Slot& slot : slots_) slot.stamp = 0;
    stamp_ = 1;
  }

  // The value of `id`, or nullptr.
  Value* Find(std::uint64_t id) {
    for (std::size_t s = Start(id);; s = (s + 1) & Mask()) {
      Slot& slot = slots_[s];
      if (slot.stamp != stamp_) return nullptr;
      if (slot.id == id) return &slot.value;
    }
  }

  // The bytes its slots take.
  std::size_t Bytes() const { return slots_.size() * sizeof(Slot); }
  // Whether it holds more than three quarters of what it holds before it
  // grows: a few more entries would double its slots.
  bool NearlyFull() const { return 8 * used_ > 3 * slots_.size(); }

  // Adds `id`, which is not there yet; the reference lasts until the next Add.
  Value& Add(std::uint64_t id, const Value& value) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    ++used_;
    return Place(id, value);
  }

 private:
  struct Slot {
    std::uint64_t id = 0;
    std::uint32_t stamp = 0;
    Value value{};
  };
  static constexpr std::size_t InitialSlots = 1024;

  std::size_t Mask() const { return slots_.size() - 1; }
  // Ids of neighbouring cells differ in low bits: a multiplicative hash
  // spreads them.
  std::size_t Start(std::uint64_t id) const {
    return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15u) >> 20) & Mask();
  }
  Value& Place(std::uint64_t id, const Value& value) {
    std::size_t s = Start(id);
    while (slots_[s].stamp == stamp_) s = (s + 1) & Mask();
    slots_[s] = {id, stamp_, value};
    return slots_[s].value;
  }
  void Grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    const std::uint32_t stamp = stamp_;
    for (const Slot& slot : old) {
      if (slot.stamp == stamp) Place(slot.id, slot.value);
    }
  }

  std::vector<Slot> slots_;
  std::uint32_t stamp_ = 1;  // slots start at 0: none counts
  std::size_t used_ = 0;
};

}  // namespace photonsim
