// Prints the SIMD target the engine takes on this processor, for
// scripts/check_processors.sh to check it under an emulated one.
#include <iostream>

#include "simulation/numbers/simd_target.h"

int main() { std::cout << photonsim::SimdTargetName(photonsim::BestSimdTarget()) << '\n'; }
