#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace photonsim {

// Bytes that do not hold what their reader takes: cut short or garbled.
class MalformedPacking : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Values travel between processes of one binary as their bytes: every
// process has the same layouts.
template <typename T>
void AppendBytes(std::vector<std::byte>& bytes, const T* values, std::size_t count) {
  static_assert(std::is_trivially_copyable_v<T>);
  // Not vector::insert, which GCC 12 warns overflows a vector it has just grown.
  const std::size_t end = bytes.size();
  bytes.resize(end + count * sizeof(T));
  if (count != 0) std::memcpy(bytes.data() + end, values, count * sizeof(T));
}

// Out of line, so that the checks that call it stay small enough to inline.
[[noreturn, gnu::cold, gnu::noinline]] inline void ThrowMalformed(const char* what, const char* fault) {
  throw MalformedPacking(std::string(what) + " " + fault);
}

// Moves past `count` values at the front of `bytes`; `what` names them in
// the error when the bytes end first.
template <typename T>
void SkipBytes(std::span<const std::byte>& bytes, std::size_t count, const char* what) {
  if (count > bytes.size() / sizeof(T)) ThrowMalformed(what, "ends early");
  bytes = bytes.subspan(count * sizeof(T));
}

// Reads `count` values from the front of `bytes` and moves past them.
template <typename T>
void TakeBytes(std::span<const std::byte>& bytes, T* values, std::size_t count, const char* what) {
  static_assert(std::is_trivially_copyable_v<T>);
  const std::byte* start = bytes.data();
  SkipBytes<T>(bytes, count, what);
  if (count != 0) std::memcpy(values, start, count * sizeof(T));
}

}  // namespace photonsim
