#!/usr/bin/python3
"""Moments of the cut radius distributions, computed apart from the engine.

Each law is the named distribution of mean m and standard deviation P m,
taken on condition of a radius at most CUT m. Its mean, mean square and mean
cube come from SciPy's own distributions, integrated numerically with
scipy.integrate.quad over [0, CUT m] and divided by the mass there; printed
as exact hexadecimal doubles for the tests' table, with the mass kept.
Usage: radius_moments.py
"""
import math

from scipy import integrate, stats

CUT = 3.0


def frozen(kind, mean, p):
    if kind == "uniform":
        half = math.sqrt(3.0) * p * mean
        return stats.uniform(loc=mean - half, scale=2 * half)
    if kind == "lognormal":
        sigma2 = math.log1p(p * p)
        return stats.lognorm(s=math.sqrt(sigma2), scale=mean * math.exp(-sigma2 / 2))
    if kind == "gamma":
        shape = 1 / (p * p)
        return stats.gamma(a=shape, scale=mean / shape)
    raise ValueError(kind)


def moments(kind, mean, p):
    law = frozen(kind, mean, p)
    top = CUT * mean
    high = min(top, law.support()[1])
    points = [mean * k / 8 for k in range(1, 24)] + [b for b in law.support() if 0 < b < high]
    def moment(j):
        return integrate.quad(lambda r: r**j * law.pdf(r), 0, high, points=[x for x in points if x < high],
                              limit=400, epsabs=0, epsrel=1e-13)[0]
    mass = law.cdf(high)
    return mass, [moment(j) / mass for j in (1, 2, 3)]


CASES = [("uniform", 2.5, 0.2), ("uniform", 1.0, 0.5)]

if __name__ == "__main__":
    for kind, mean, p in CASES:
        mass, (m1, m2, m3) = moments(kind, mean, p)
        print(f'{{"{kind}", {mean}, {p}, {m1.hex()}, {m2.hex()}, {m3.hex()}}},  // mass {mass!r}')
