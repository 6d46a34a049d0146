#!/usr/bin/python3
"""One sphere's scattering in geometric optics, computed apart from the engine.

Rays parallel to an axis meet a sphere of relative index m uniformly over its
cross-section: x = b / R = sin(theta_i) with density 2x on [0, 1]. Inside,
sin(theta_t) = x / m. Order 0 is reflected at first contact, order p >= 1
crosses in, is reflected p - 1 times inside and crosses out, turned by
D_p = 2 theta_i - 2 p theta_t + (p - 1) pi. Every contact of a ray with the
surface meets it at theta_t inside, so one unpolarised reflectance
R = (R_s + R_p) / 2 serves at every contact, as the engine draws it at each
crossing: order p carries (1 - R)^2 R^(p - 1), order 0 carries R (1 past the
critical angle, where m < 1). The mean cosine sums all orders at once as a
geometric series, sum_p R^(p-1) e^(i D_p) = e^(i (2 theta_i - 2 theta_t)) /
(1 - R e^(i (pi - 2 theta_t))), and is integrated with scipy.integrate.quad.
Also printed: g with each polarisation kept through the orders (light that
stays polarised), which the unpolarised model does not claim; and for one
index the shares of the scattered light in equal bins of cos(theta), by the
midpoint rule over u = x^2 (uniform) on a fine grid, orders up to MAX_ORDER.
Usage: one_sphere_orders.py
"""
import cmath
import math

import numpy as np
from scipy import integrate

INDICES = (1.33, 1.5, 2.0, 0.75)
ORDERS = 6
BINNED_INDEX = 1.5
BINS = 10
GRID = 1_000_000
MAX_ORDER = 200


def amplitudes(x, m):
    """R_s and R_p at sin(theta_i) = x, or None past the critical angle."""
    ci = math.sqrt(1.0 - x * x)
    st = x / m
    if st >= 1.0:
        return None
    ct = math.sqrt(1.0 - st * st)
    rs = ((ci - m * ct) / (ci + m * ct)) ** 2
    rp = ((m * ci - ct) / (m * ci + ct)) ** 2
    return rs, rp


def reflectance(x, m):
    a = amplitudes(x, m)
    return 1.0 if a is None else 0.5 * (a[0] + a[1])


def angles(x, m):
    return math.asin(x), math.asin(min(x / m, 1.0))


def mean_cosine_density(x, m, polarised=False):
    ti, tt = angles(x, m)
    a = amplitudes(x, m)
    reflected_cos = math.cos(math.pi - 2 * ti)
    if a is None:
        return reflected_cos * 2 * x
    total = 0.0
    for r in (a if polarised else (0.5 * (a[0] + a[1]),)):
        through = (1 - r) ** 2 * cmath.exp(1j * (2 * ti - 2 * tt)) / (1 - r * cmath.exp(1j * (math.pi - 2 * tt)))
        total += r * reflected_cos + through.real
    return total / (2 if polarised else 1) * 2 * x


def order_density(x, m, p):
    r = reflectance(x, m)
    return (r if p == 0 else (1 - r) ** 2 * r ** (p - 1)) * 2 * x


def integral(f, m):
    breaks = [m] if m < 1 else []
    value, _ = integrate.quad(f, 0.0, 1.0, points=breaks or None, limit=400, epsabs=1e-13, epsrel=1e-12)
    return value


def rainbow(m):
    """The primary rainbow's scattering angle in degrees and its cosine."""
    ti = math.acos(math.sqrt((m * m - 1) / 3))
    tt = math.asin(math.sin(ti) / m)
    d = math.pi + 2 * ti - 4 * tt
    return math.degrees(d), math.cos(d)


def binned_shares(m):
    """Shares of cos(theta) in BINS equal bins over [-1, 1], backward first, and what orders past MAX_ORDER keep."""
    u = (np.arange(GRID) + 0.5) / GRID
    x = np.sqrt(u)
    ci = np.sqrt(1 - u)
    ti = np.arcsin(x)
    tt = np.arcsin(np.minimum(x / m, 1.0))
    ct = np.cos(tt)
    rs = ((ci - m * ct) / (ci + m * ct)) ** 2
    rp = ((m * ci - ct) / (m * ci + ct)) ** 2
    r = np.where(x / m >= 1.0, 1.0, 0.5 * (rs + rp))
    edges = np.linspace(-1.0, 1.0, BINS + 1)
    shares = np.histogram(np.cos(np.pi - 2 * ti), edges, weights=r / GRID)[0]
    carried = (1 - r) ** 2 / GRID
    for p in range(1, MAX_ORDER + 1):
        shares += np.histogram(np.cos(2 * ti - 2 * p * tt + (p - 1) * np.pi), edges, weights=carried)[0]
        carried = carried * r
    return shares, float(np.sum((1 - r) * r**MAX_ORDER) / GRID)


def main():
    for m in INDICES:
        g = integral(lambda x: mean_cosine_density(x, m), m)
        g_polarised = integral(lambda x: mean_cosine_density(x, m, polarised=True), m)
        shares = [integral(lambda x, p=p: order_density(x, m, p), m) for p in range(ORDERS)]
        print(f"m = {m}: g = {g:.6f} (each polarisation kept: {g_polarised:.6f})")
        print("  orders 0..%d: %s, higher %.6f" % (ORDERS - 1, ", ".join(f"{s:.6f}" for s in shares), 1 - sum(shares)))
    shares, rest = binned_shares(BINNED_INDEX)
    print(f"m = {BINNED_INDEX}, shares in {BINS} bins of cos(theta) from -1: " + ", ".join(f"{v:.6f}" for v in shares))
    print(f"  (orders past {MAX_ORDER}: {rest:.1e})")
    degrees, cosine = rainbow(4.0 / 3.0)
    print(f"primary rainbow at m = 4/3: {degrees:.4f} degrees, cos = {cosine:.6f}")


if __name__ == "__main__":
    main()
