#pragma once

namespace photonsim {

// The factor A of the extrapolated boundary z_e = 2 A D (D = ℓ* / 3 in
// lengths) at a step of refractive index n = n_inside / n_outside seen from
// the scattering medium: A = (1 + R_J) / (1 - R_φ), with the Fresnel
// reflectance of unpolarised light averaged over a diffuse flux,
//   R_φ = ∫ 2 cos θ R(θ) d(cos θ),  R_J = ∫ 3 cos² θ R(θ) d(cos θ),
// cos θ from 0 to 1 (Contini, Martelli and Zaccanti, Appl. Opt. 36, 4587,
// 1997). A = 1 at n = 1 and grows with the step either way.
double BoundaryFactor(double indexRatio);

}  // namespace photonsim
