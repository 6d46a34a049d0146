#pragma once

#include <concepts>
#include <type_traits>

#include "simulation/medium/random_source.h"

namespace photonsim {

// Fractions in [0, 1) read one at a time from a stream the caller owns: a
// RandomSource, a PhiloxStream or any callable that gives a double. Only
// refers to the stream, which each fraction read advances.
class FractionStream {
 public:
  explicit FractionStream(RandomSource& source)
      : stream_(&source), next_([](void* stream) { return static_cast<RandomSource*>(stream)->Next(); }) {}

  template <typename Stream>
  requires(!std::same_as<std::remove_cvref_t<Stream>, FractionStream> &&
           std::is_invocable_r_v<double, Stream&>) explicit FractionStream(Stream& stream)
      : stream_(&stream), next_([](void* s) { return static_cast<double>((*static_cast<Stream*>(s))()); }) {}

  double operator()() const { return next_(stream_); }

 private:
  void* stream_;
  double (*next_)(void*);
};

}  // namespace photonsim
