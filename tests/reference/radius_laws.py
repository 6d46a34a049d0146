#!/usr/bin/python3
"""The cut radius laws, computed apart from the engine.

A law of mean m and polydispersity P (standard deviation over mean) is the
named distribution taken on condition of a radius at most CUT m, whose own
mean and polydispersity are m and P: for the lognormal and gamma laws the
uncut parameters (m', P') that give them are found here with
scipy.optimize.fsolve, the cut moments integrated numerically with
scipy.integrate.quad over [0, CUT m] and divided by the mass there. Prints,
as exact hexadecimal doubles, for the tests' tables: m' and P'; the mean,
mean square and mean cube of the cut law; and the radius the quantile of
1 - u gives for a few fractions u: the root, found by mpmath at 40 digits,
of F(R) = (1 - u) F(cut) in the lower half and of S(R) = S(cut) + u F(cut)
in the upper, where 1 - F would lose its digits (SciPy's isf loses some
there itself).
Usage: radius_laws.py
"""
import math
import warnings

import mpmath as mp
from scipy import integrate, optimize, stats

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


def cut_moments(kind, mean, p, high):
    law = frozen(kind, mean, p)
    high = min(high, law.support()[1])
    points = [mean * k / 8 for k in range(1, 24)] + [b for b in law.support() if 0 < b < high]

    def moment(j):
        return integrate.quad(lambda r: r**j * law.pdf(r), 0, high, points=[x for x in points if x < high],
                              limit=400, epsabs=0, epsrel=1e-13)[0]

    mass = law.cdf(high)
    return [moment(j) / mass for j in (1, 2, 3)]


def uncut(kind, mean, p):
    """The uncut (m', P') whose cut at CUT mean has mean `mean` and polydispersity p."""
    if kind == "uniform":
        return mean, p

    def mismatch(logs):
        m1, m2, _ = cut_moments(kind, math.exp(logs[0]), math.exp(logs[1]), CUT * mean)
        return [m1 / mean - 1, math.sqrt(m2 - m1 * m1) / m1 / p - 1]

    logs = optimize.fsolve(mismatch, [math.log(mean), math.log(p)], xtol=1e-14)
    return math.exp(logs[0]), math.exp(logs[1])


def masses(kind, mean, p, r):
    """F(r) and S(r) of the uncut law, in mpmath."""
    mean, p, r = mp.mpf(mean), mp.mpf(p), mp.mpf(r)
    if kind == "lognormal":
        sigma2 = mp.log1p(p * p)
        z = (mp.log(r) - (mp.log(mean) - sigma2 / 2)) / mp.sqrt(sigma2)
        return mp.ncdf(z), mp.ncdf(-z)
    shape = 1 / (p * p)
    x = r / (mean / shape)
    return mp.gammainc(shape, 0, x, regularized=True), mp.gammainc(shape, x, mp.inf, regularized=True)


def radius(kind, uncut_mean, uncut_p, cut, u):
    mp.mp.dps = 40
    below, above = masses(kind, uncut_mean, uncut_p, cut)
    u = mp.mpf(u)
    start = frozen(kind, uncut_mean, uncut_p).ppf(float((1 - u) * below))
    if (1 - u) * below <= 0.5:
        return float(mp.findroot(lambda r: masses(kind, uncut_mean, uncut_p, r)[0] - (1 - u) * below, start))
    return float(mp.findroot(lambda r: masses(kind, uncut_mean, uncut_p, r)[1] - (above + u * below), start))


CASES = [("uniform", 2.5, 0.2), ("uniform", 1.0, 0.5), ("lognormal", 2.5, 0.1), ("lognormal", 1.0, 0.4),
         ("lognormal", 1.0, 0.7), ("gamma", 2.5, 0.05), ("gamma", 1.0, 0.4), ("gamma", 1.0, 0.7)]
FRACTIONS = [2.0**-53, 1e-9, 0.01, 0.3, 0.5, 0.77, 0.999, 1 - 2.0**-53]

if __name__ == "__main__":
    warnings.simplefilter("ignore")
    print("// laws: uncut mean and polydispersity; cut moments")
    for kind, mean, p in CASES:
        m, q = uncut(kind, mean, p)
        m1, m2, m3 = cut_moments(kind, m, q, CUT * mean)
        print(f'{{"{kind}", {mean}, {p}, {m.hex()}, {q.hex()}, {{{m1.hex()}, {m2.hex()}, {m3.hex()}}}}},')
    print("// quantiles")
    for kind, mean, p in CASES:
        if kind == "uniform":
            continue
        m, q = uncut(kind, mean, p)
        for u in FRACTIONS:
            print(f'{{"{kind}", {mean}, {p}, {u.hex()}, {radius(kind, m, q, CUT * mean, u).hex()}}},')
