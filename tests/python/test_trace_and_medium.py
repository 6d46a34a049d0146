"""photonsim.trace follows run's paths step by step; photonsim.medium gives
the centres the generator draws."""
import math
import os
import sys

import numpy as np
import pytest

import photonsim
from conftest import MEDIA, ROW_FIELDS

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "reference"))
import philox_centres  # noqa: E402  (the reference computation of Philox's centres)

TRACED = [("defaults", 0), ("defaults", 17), ("slanted non-cubic", 5), ("slanted non-cubic", 311), ("empty", 4),
          ("philox", 2**62)]


def lcg_centres(path, n, cavity):
    """Path `path`'s centres from the 32-bit generator in plain integers:
    seed' = 134775813 seed + 1 mod 2^32, drawn as seed' / 2^32, x, y and z of
    each centre in turn, path k starting after the 3 N k draws of the paths
    before it."""
    seed = 0
    for _ in range(3 * n * path):
        seed = (134775813 * seed + 1) % 2**32
    centres = []
    for _ in range(n):
        centre = []
        for size in cavity:
            seed = (134775813 * seed + 1) % 2**32
            centre.append(seed / 2**32 * size)
        centres.append(centre)
    return np.array(centres).reshape(-1, 3)


@pytest.mark.parametrize("search", ["grid", "brute"])
@pytest.mark.parametrize("medium_name,path", TRACED)
def test_trace_ends_where_the_runs_row_ends(medium_name, path, search):
    medium = MEDIA[medium_name]
    row = photonsim.run(1, first_path=path, **medium)
    traced = photonsim.trace(path, search=search, **medium)
    for field in ROW_FIELDS + ("bin",):
        assert np.array_equal(traced.record[field], row[field][0]), field
    assert np.array_equal(traced.points[-1], row.end[0])
    assert len(traced.spheres) == row.scatterings[0] + 1
    assert traced.points.shape == (len(traced.spheres) + 1, 3)


# Media with a unit direction and paths that meet spheres: the engine's
# distances are geometric only for a direction of length 1.
ON_SPHERES = [("defaults", 0), ("defaults", 17), ("philox", 2**62)]


@pytest.mark.parametrize("medium_name,path", ON_SPHERES)
def test_trace_starts_at_the_entry_and_reflects_on_the_spheres_it_names(medium_name, path):
    medium = MEDIA[medium_name]
    cavity = medium.get("cavity", (100.0, 100.0, 100.0))
    radius = medium.get("radius", 2.5)
    traced = photonsim.trace(path, **medium)
    centres = photonsim.medium(path, **medium)
    assert traced.points[0].tolist() == [cavity[0] / 2, cavity[1] / 2, 0.0]
    assert traced.spheres[-1] == -1
    hits = traced.spheres[:-1]
    assert len(hits) > 0
    assert ((hits >= 0) & (hits < len(centres))).all()
    # Each reflection point lies on the surface of the sphere the step names.
    distances = np.linalg.norm(traced.points[1:-1] - centres[hits], axis=1)
    assert np.allclose(distances, radius, rtol=0, atol=1e-9)


def test_trace_segments_add_up_to_the_path_length_for_a_unit_direction():
    traced = photonsim.trace(9)
    segments = np.linalg.norm(np.diff(traced.points, axis=0), axis=1)
    assert math.isclose(segments.sum(), traced.record.length, rel_tol=1e-12)


@pytest.mark.parametrize("path,n", [(0, 5), (2, 5), (3, 21)])
def test_medium_centres_are_the_generators_draws(path, n):
    cavity = (60.0, 80.0, 120.0)
    centres = photonsim.medium(path, scatterers=n, cavity=cavity)
    assert centres.shape == (n, 3)
    assert np.array_equal(centres, lcg_centres(path, n, cavity))


@pytest.mark.parametrize("seed,path", [(0, 0), (7, 5), (2**64 - 1, 2**63 - 2)])
def test_philox_medium_centres_follow_the_documented_mapping(seed, path):
    cavity = (30.0, 70.0, 50.0)
    centres = photonsim.medium(path, scatterers=7, cavity=cavity, generator="philox", seed=seed)
    assert np.array_equal(centres, np.array(philox_centres.centres(7, cavity, seed, path)))
