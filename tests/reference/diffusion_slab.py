#!/usr/bin/env python3
"""Diffusion theory of a slab lit along its normal, in 40-digit arithmetic
(mpmath), for tests/diffusion_slab_test.cpp.

- The boundary factor A(n) = (1 + R_J) / (1 - R_phi) from the Fresnel
  reflectance integrated over the angle of incidence (the engine integrates
  over cosines, past the critical angle over the refraction cosine).
- The exit rates T(t) and R(t): the image series summed over m out to terms of e^-250, checked against the slab's eigenmode series
  (an independent form of the same Green's function), and bins of T and R
  integrated by mpmath's quadrature.
Run: python3 tests/reference/diffusion_slab.py
"""
from mpmath import mp, mpf, sqrt, exp, pi, quad, sin, cos, asin

mp.dps = 40


def fresnel(n, theta):
    """Unpolarised reflectance from inside a medium of relative index n."""
    s = n * sin(theta)
    if s >= 1:
        return mpf(1)
    ci, ct = cos(theta), sqrt(1 - s * s)
    rs = (n * ci - ct) / (n * ci + ct)
    rp = (ci - n * ct) / (ci + n * ct)
    return (rs * rs + rp * rp) / 2


def boundary_factor(n):
    n = mpf(n)
    cuts = [0, asin(1 / n), pi / 2] if n > 1 else [0, pi / 2]
    r_phi = quad(lambda t: 2 * sin(t) * cos(t) * fresnel(n, t), cuts)
    r_j = quad(lambda t: 3 * sin(t) * cos(t) ** 2 * fresnel(n, t), cuts)
    return (1 + r_j) / (1 - r_phi)


def constants(L, lstar, speed, n):
    D = speed * lstar / 3
    ze = 2 * boundary_factor(n) * lstar / 3
    return D, lstar, ze, L + 2 * ze


def rate_images(face, L, lstar, mua, speed, n, t):
    L, lstar, mua, speed, t = map(mpf, (L, lstar, mua, speed, t))
    D, z0, ze, width = constants(L, lstar, speed, n)
    total = mpf(0)
    pairs = int(sqrt(1000 * D * t) / (2 * width)) + 3  # every term left out below e^-250 of the largest
    for m in range(-pairs, pairs + 1):
        if face == "T":
            z1 = L * (1 - 2 * m) - 4 * m * ze - z0
            z2 = L * (1 - 2 * m) - (4 * m - 2) * ze + z0
            total += z1 * exp(-z1**2 / (4 * D * t)) - z2 * exp(-z2**2 / (4 * D * t))
        else:
            z3 = -2 * m * L - 4 * m * ze - z0
            z4 = -2 * m * L - (4 * m - 2) * ze + z0
            total -= z3 * exp(-z3**2 / (4 * D * t)) - z4 * exp(-z4**2 / (4 * D * t))
    return (4 * pi * D) ** mpf(-0.5) * t ** mpf(-1.5) / 2 * exp(-mua * speed * t) * total


def rate_modes(face, L, lstar, mua, speed, n, t):
    """-D du/dz (or +D du/dz at z = 0) of u = (2/W) sum sin(k(z+ze)) sin(k(z0+ze)) e^(-D k^2 t)."""
    L, lstar, mua, speed, t = map(mpf, (L, lstar, mua, speed, t))
    D, z0, ze, width = constants(L, lstar, speed, n)
    z = L if face == "T" else mpf(0)
    sign = -1 if face == "T" else 1

    def mode(j):
        k = j * pi / width
        return k * cos(k * (z + ze)) * sin(k * (z0 + ze)) * exp(-D * k * k * t)

    modes = int(width / pi * sqrt(250 / (D * t))) + 2  # the last ones below e^-250
    return sign * D * 2 / width * sum(mode(j) for j in range(1, modes + 1)) * exp(-mua * speed * t)


def share(face, L, lstar, mua, speed, n, lower, upper):
    return quad(lambda t: rate_images(face, L, lstar, mua, speed, n, t), [lower, upper])


C_MM_PER_PS = mpf("0.299792458")
SLABS = {  # name: L, l*, mu_a, speed, n
    "thick": (20, 1, 0, 1, 1),
    "thinAbsorbing": (5, 1, "0.01", 1, "1.4"),
    "thinIntoDenser": (5, "0.5", 0, 1, "0.75"),
    "tissueInPs": (10, "0.1", "0.001", C_MM_PER_PS / mpf("1.4"), "1.4"),
}
POINTS = [("thick", "T", 50), ("thick", "T", 200), ("thick", "T", 800), ("thick", "R", 3),
          ("thinAbsorbing", "T", 5), ("thinAbsorbing", "T", 20), ("thinAbsorbing", "R", "0.5"),
          ("thinAbsorbing", "R", 100), ("thinIntoDenser", "T", 30), ("thinIntoDenser", "R", 2),
          ("tissueInPs", "T", 500), ("tissueInPs", "T", 4000), ("tissueInPs", "R", 100),
          ("thick", "T", 3000), ("thick", "T", 8000), ("thinAbsorbing", "R", 600)]
BINS = [("thick", "T", 100, 110), ("thick", "T", 20, 21), ("thinAbsorbing", "R", 1, 2),
        ("thinAbsorbing", "T", 0, 5), ("tissueInPs", "T", 1000, 1200)]

if __name__ == "__main__":
    for n in ["0.5", "0.75", "1.33", "1.4", "1.5", "2", "1.01", "0.99"]:
        print(f"A({n}) = {mp.nstr(boundary_factor(mpf(n)), 20)}")
    for name, face, t in POINTS:
        with mp.workdps(70):  # the image terms of the latest point cancel to 1e-28 of their size
            images = rate_images(face, *SLABS[name], t)
            modes = rate_modes(face, *SLABS[name], t)
        assert abs(images - modes) <= mpf("1e-25") * abs(images), (name, face, t, images, modes)
        print(f"{name} {face}({t}) = {mp.nstr(images, 20)}")
    for name, face, lower, upper in BINS:
        print(f"{name} {face} in [{lower}, {upper}] = {mp.nstr(share(face, *SLABS[name], lower, upper), 20)}")
    # No light is lost without absorption: T and R together hold it all.
    L, lstar = mpf(5), mpf(1)
    whole = quad(lambda t: rate_images("T", L, lstar, 0, 1, 1, t) + rate_images("R", L, lstar, 0, 1, 1, t),
                 [0, 1, 10, 100, 1000])
    print(f"thin slab, T + R over all times = {mp.nstr(whole, 20)}")
