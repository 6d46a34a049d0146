/*
 * Works out at run time which SIMD targets this processor can execute, using the compiler's
 * __builtin_cpu_supports, and gives each target a display name. BestSimdTarget tries the widest
 * target first. SupportedSimdTargets lists the runnable targets from narrowest to widest.
 */
#include "simulation/numbers/simd_target.h"

namespace photonsim {
namespace {

bool Runs(SimdTarget target) {
#if PHOTONSIM_X86_64_TARGETS
  switch (target) {
    case SimdTarget::Avx512:
      // Avx512 counts only when all three subsets are present, the same ones
      // PHOTONSIM_TARGET_AVX512 compiles for. Off x86-64, only Baseline runs.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl");
    case SimdTarget::Avx2:
      return __builtin_cpu_supports("avx2");
    case SimdTarget::Baseline:
      break;
  }
  return true;
#else
  return target == SimdTarget::Baseline;
#endif
}

}  // namespace

SimdTarget BestSimdTarget() {
  for (const SimdTarget target : {SimdTarget::Avx512, SimdTarget::Avx2}) {
    if (Runs(target)) return target;
  }
  return SimdTarget::Baseline;
}

std::vector<SimdTarget> SupportedSimdTargets() {
  std::vector<SimdTarget> targets;
  for (const SimdTarget target : {SimdTarget::Baseline, SimdTarget::Avx2, SimdTarget::Avx512}) {
    if (Runs(target)) targets.push_back(target);
  }
  return targets;
}

std::string_view SimdTargetName(SimdTarget target) {
  switch (target) {
    case SimdTarget::Avx512:
      return "avx512";
    case SimdTarget::Avx2:
      return "avx2";
    case SimdTarget::Baseline:
      break;
  }
  return "baseline";
}

}  // namespace photonsim
