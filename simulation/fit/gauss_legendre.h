#pragma once

namespace photonsim {

// ∫ from `lower` to `upper` of `integrand` by 32-point Gauss-Legendre
// quadrature, with GSL's tabled nodes and weights and the sum in our own
// fixed order. Exact for polynomials up to degree 63; smooth integrands over
// a bin or a Fresnel moment converge far below a double's rounding.
double GaussLegendre32(double (*integrand)(double, const void*), const void* context, double lower, double upper);

}  // namespace photonsim
