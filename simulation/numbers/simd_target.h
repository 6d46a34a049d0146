#pragma once

#include <string_view>
#include <vector>

namespace photonsim {

// The instruction sets the engine's vectorised loops are compiled for. Every
// target gives the same bits: each lane does the scalar arithmetic in the
// scalar order, without fused multiply-adds.
enum class SimdTarget { Baseline, Avx2, Avx512 };

// The widest target this processor runs.
SimdTarget BestSimdTarget();

// Every target this processor runs, Baseline first.
std::vector<SimdTarget> SupportedSimdTargets();

std::string_view SimdTargetName(SimdTarget target);

// One compiled variant of a loop for each target, chosen by `target`. A
// variant is the loop's body, inlined into a function compiled for that
// target (__attribute__((target(...)))), so the body is written once. Only
// x86-64 has targets beyond the baseline; elsewhere (64-bit ARM) the
// baseline is the one variant, and its lanes are the compiler's generic
// vectors.
#if defined(__x86_64__)
#define PHOTONSIM_X86_64_TARGETS 1
template <typename Function>
struct SimdVariants {
  Function baseline;
  Function avx2;
  Function avx512;

  Function For(SimdTarget target) const {
    switch (target) {
      case SimdTarget::Avx512:
        return avx512;
      case SimdTarget::Avx2:
        return avx2;
      case SimdTarget::Baseline:
        break;
    }
    return baseline;
  }
};
#define PHOTONSIM_SIMD_VARIANTS(baseline, avx2, avx512) \
  { &baseline, &avx2, &avx512 }
#else
#define PHOTONSIM_X86_64_TARGETS 0
template <typename Function>
struct SimdVariants {
  Function baseline;

  Function For(SimdTarget) const { return baseline; }
};
#define PHOTONSIM_SIMD_VARIANTS(baseline, avx2, avx512) \
  { &baseline }
#endif

}  // namespace photonsim

// The target attributes of the variants, which only x86-64 compiles.
#define PHOTONSIM_TARGET_AVX2 __attribute__((target("avx2")))
#define PHOTONSIM_TARGET_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,avx2")))
