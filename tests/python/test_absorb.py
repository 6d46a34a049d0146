"""photonsim.absorb(result, MU_A, RHO) gives, from a run traced without
absorption, what the run traced with it gives: absorption draws no random
number, so the paths are the same, and each exit keeps RHO^k exp(-MU_A
length) of its share."""
import math

import numpy as np
import pytest

import photonsim
from conftest import same_bits

PATHS = 2000
MEDIA = {
    "defaults": {},
    # Mirror side walls, nothing reflected at z = 0 or z = L: each photon
    # leaves whole through one of them, after many reflections.
    "mirror column": {"scatterers": 1000, "cavity": (40.0, 40.0, 100.0), "wall_reflection": 1.0},
}
# Weak enough that no path of these media falls below the cut-off of 1e-6
# sooner than without absorption (RHO^400 exp(-MU_A 3100) > 1e-5 for the
# longest paths), which the test checks: a run with absorption ends such a
# path there, keeping its rest as cut off, where absorb() keeps its exits.
ABSORPTIONS = [(0.001, 0.99), (0.003, 0.995)]
SHARES = ("transmitted", "reflected", "lost", "cut_off", "absorbed")
HISTOGRAMS = ("histogram", "transmitted_histogram", "reflected_histogram", "sides_histogram")
# Each exit's weight is a product of its k reflectivities, a wall factor and
# exp(-MU_A length), rounded once each, in another order than the tracer's
# where walls that reflect part interleave their factors with RHO; each
# rounding is at most 2^-53 relative, and these paths have fewer than 1000
# factors, so 1e-12 bounds the relative difference of every share, of their
# sums (all terms positive), and of their means. The absorbed share, 1 less
# the others, differs by that absolutely.
RTOL = 1e-12
PATH_FIELDS = ("path", "length", "scatterings", "end", "direction", "walls", "bin", "trapped", "exit_path",
               "exit_face", "exit_point", "exit_direction", "exit_length", "exit_scatterings", "exit_bin",
               "bin_edges")


def standard_error_tolerance(mean, error, paths):
    """The error's relative bound: the variance, the mean square less the
    square of the mean, loses up to mean^2 / variance of RTOL by cancellation."""
    variance = error**2 * paths
    return RTOL * (mean**2 + variance) / variance if variance > 0 else 0.0


@pytest.fixture(scope="module")
def unabsorbed():
    return {name: photonsim.run(PATHS, threads=2, **medium) for name, medium in MEDIA.items()}


@pytest.mark.parametrize("absorption,reflectivity", ABSORPTIONS)
@pytest.mark.parametrize("name", list(MEDIA))
def test_absorb_gives_the_run_traced_with_absorption_to_rounding(unabsorbed, name, absorption, reflectivity):
    traced = photonsim.run(PATHS, threads=2, absorption=absorption, sphere_reflectivity=reflectivity, **MEDIA[name])
    absorbed = photonsim.absorb(unabsorbed[name], absorption, reflectivity)
    # The same paths and exits: none was cut off any sooner.
    for field in PATH_FIELDS:
        assert same_bits(absorbed[field], traced[field]), field
    assert traced.scatterings.max() < 1000 and traced.absorbed.min() > 0
    assert np.allclose(absorbed.exit_share, traced.exit_share, rtol=RTOL, atol=0)
    for share in SHARES:
        assert np.allclose(absorbed[share], traced[share], rtol=RTOL, atol=RTOL), share
    for histogram in HISTOGRAMS:
        assert np.allclose(absorbed[histogram], traced[histogram], rtol=RTOL, atol=0), histogram
    for share in SHARES:
        mean, error = f"mean_{share}_share", f"mean_{share}_share_standard_error"
        assert math.isclose(absorbed.summary[mean], traced.summary[mean], rel_tol=RTOL, abs_tol=RTOL), mean
        tolerance = standard_error_tolerance(traced.summary[mean], traced.summary[error], PATHS)
        assert math.isclose(absorbed.summary[error], traced.summary[error], rel_tol=tolerance), error
    assert (absorbed.absorption, absorbed.sphere_reflectivity) == (absorption, reflectivity)
    assert absorbed.summary.mean_path_length == traced.summary.mean_path_length


def test_where_the_traced_run_cuts_a_path_off_sooner_absorb_keeps_the_exits_that_follow():
    # Grey walls: a wall reflection's factor comes between the reflectivities,
    # and many paths fall below the cut-off sooner with absorption.
    grey = {"scatterers": 1500, "radius": 1.75, "cavity": (60.0, 80.0, 120.0), "direction": (0.3, -0.2, 0.9),
            "wall_reflection": 0.7, "output_reflection": 0.2}
    traced = photonsim.run(PATHS, absorption=0.004, sphere_reflectivity=0.9, **grey)
    absorbed = photonsim.absorb(photonsim.run(PATHS, **grey), 0.004, 0.9)
    traced_count = np.bincount(traced.exit_path, minlength=PATHS)
    absorbed_count = np.bincount(absorbed.exit_path, minlength=PATHS)
    cut_sooner = traced_count < absorbed_count
    assert cut_sooner.sum() > 20 and (traced_count <= absorbed_count).all()
    # An exit of absorb() the traced run has too: among its path's first traced_count.
    first = np.cumsum(absorbed_count) - absorbed_count
    rank = np.arange(len(absorbed.exit_path)) - first[absorbed.exit_path]
    shared = rank < traced_count[absorbed.exit_path]
    for field in ("exit_path", "exit_face", "exit_length", "exit_scatterings"):
        assert same_bits(absorbed[field][shared], traced[field]), field
    assert np.allclose(absorbed.exit_share[shared], traced.exit_share, rtol=RTOL, atol=0)
    # What followed adds up to no more than the rest the traced run cut off, below 1e-6.
    followed = np.bincount(absorbed.exit_path[~shared], absorbed.exit_share[~shared], minlength=PATHS)
    assert (traced.cut_off[cut_sooner] < 1e-6).all()
    assert (followed <= traced.cut_off * (1 + RTOL)).all()
    assert np.allclose(absorbed.transmitted + absorbed.reflected + absorbed.lost,
                       traced.transmitted + traced.reflected + traced.lost + followed, rtol=RTOL, atol=0)


def test_a_pencil_through_an_empty_box_keeps_beer_lamberts_share():
    empty = photonsim.run(5, scatterers=0, cavity=(30.0, 30.0, 80.0))
    for absorption in (0.0, 0.01, 0.05):
        kept = photonsim.absorb(empty, absorption)
        assert np.allclose(kept.transmitted, math.exp(-absorption * 80.0), rtol=1e-15, atol=0)
        assert np.allclose(kept.absorbed, 1 - math.exp(-absorption * 80.0), rtol=1e-14, atol=0)


def test_no_absorption_gives_the_run_back_bit_for_bit(unabsorbed):
    run = unabsorbed["mirror column"]
    again = photonsim.absorb(run)
    for field in run.keys():
        if field != "summary":
            assert same_bits(again[field], run[field]), field
    for figure in run.summary.keys():
        if figure != "precision_targets":
            assert same_bits(again.summary[figure], run.summary[figure]), figure


def test_the_precision_targets_errors_are_the_absorbed_runs():
    run = photonsim.run(3000, until=["length:50%", "absorbed:0.1%"])
    traced = photonsim.run(3000, until=["length:50%", "absorbed:0.1%"], absorption=0.002)
    absorbed = photonsim.absorb(run, 0.002)
    [_, before], [_, after] = run.summary.precision_targets, absorbed.summary.precision_targets
    assert math.isnan(before.reached_error)
    assert math.isclose(after.reached_error, traced.summary.precision_targets[1].reached_error, rel_tol=1e-9)


@pytest.mark.parametrize("call,message", [
    (lambda run: photonsim.absorb(run, -0.5), "^absorption=-0.5: '-0.5' is not an absorption coefficient"),
    (lambda run: photonsim.absorb(run, 0.1, 1.5), "^sphere_reflectivity=1.5: '1.5' is not a sphere reflectivity"),
    (lambda run: photonsim.absorb(photonsim.absorb(run, 0.1), 0.2), "^result: its paths were traced with "
                                                                     "absorption=0.1, sphere_reflectivity=1.0"),
    (lambda run: photonsim.absorb(photonsim.trace(0)), "^result: absorb\\(\\) takes a Result of photonsim.run"),
])
def test_a_run_that_absorbed_or_a_refused_value_raises_value_error(call, message):
    with pytest.raises(ValueError, match=message):
        call(photonsim.run(3))
