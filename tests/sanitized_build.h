#pragma once

// The sanitizer build runs its Debug code some twenty times slower: its long
// statistical tests check the same laws on an eighth of the paths, for
// memory errors and undefined behaviour, their errors the square root of 8
// as wide; the normal build keeps their full power.
namespace photonsim {

#ifdef PHOTONSIM_SANITIZED
inline constexpr int SanitizedPathsDivisor = 8;
#else
inline constexpr int SanitizedPathsDivisor = 1;
#endif

}  // namespace photonsim
