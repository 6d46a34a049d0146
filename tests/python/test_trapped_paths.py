"""A path that reaches max_scatterings ends there, trapped: run's rows and
summary equal the batch runner's, trace stops where run does, and the means
are over the paths that reached a wall."""
import math

import numpy as np
import pytest

import photonsim
from conftest import LIMITED, MEDIA, ROW_FIELDS

PATHS = 200
DENSE = LIMITED["dense, limit 2000"]


@pytest.fixture(scope="module")
def dense_run():
    return photonsim.run(PATHS, **DENSE)


@pytest.mark.parametrize("search", ["grid", "brute"])
@pytest.mark.parametrize("threads", [1, 2])
@pytest.mark.parametrize("name", list(LIMITED))
def test_rows_histogram_and_summary_with_trapped_paths_equal_the_batch_runners(batch_reference, name, threads,
                                                                               search):
    expected = batch_reference(name, PATHS)
    assert 0 < np.count_nonzero(expected["trapped"]) < PATHS  # both outcomes are compared
    result = photonsim.run(PATHS, threads=threads, search=search, **LIMITED[name])
    for field in ROW_FIELDS:
        assert np.array_equal(result[field], expected[field]), field
    assert np.array_equal(result.histogram, expected["histogram"])
    for key, value in expected["summary"].items():
        assert np.array_equal(result.summary[key], value), key


def test_a_trapped_row_has_the_limits_scatterings_no_walls_and_no_bin(dense_run):
    trapped = dense_run.trapped
    assert (dense_run.scatterings[trapped] == DENSE["max_scatterings"]).all()
    assert (dense_run.scatterings[~trapped] < DENSE["max_scatterings"]).all()
    assert not dense_run.walls[trapped].any()
    assert dense_run.walls[~trapped].any(axis=1).all()
    assert (dense_run.bin[trapped] == photonsim.NO_BIN).all()
    # It stands on a sphere inside the box, not on a wall.
    assert ((dense_run.end[trapped] > 0) & (dense_run.end[trapped] < DENSE["cavity"])).all()


def test_means_and_counts_are_over_the_paths_that_reached_a_wall(dense_run):
    summary = dense_run.summary
    reached = ~dense_run.trapped
    count = np.count_nonzero(reached)
    assert (summary.trapped, summary.paths_reaching_wall) == (PATHS - count, count)
    assert summary.trapped_share == (PATHS - count) / PATHS
    lengths = dense_run.length[reached].tolist()
    scatterings = [int(s) for s in dense_run.scatterings[reached]]
    assert summary.mean_path_length == math.fsum(lengths) / count
    assert summary.mean_scatterings == sum(scatterings) / count
    assert summary.mean_free_path == math.fsum(lengths) / (sum(scatterings) + count)
    assert math.isclose(summary.mean_path_length_standard_error, np.std(lengths, ddof=1) / math.sqrt(count),
                        rel_tol=1e-9)
    assert np.array_equal(summary.ended_on_wall, dense_run.walls.sum(axis=0))
    assert summary.ended_on_no_wall == 0
    assert dense_run.histogram.sum() + summary.unbinned == count


def test_a_run_of_trapped_paths_alone_has_no_means(dense_run):
    first = int(np.flatnonzero(dense_run.trapped)[0])
    summary = photonsim.run(1, first_path=first, **DENSE).summary
    assert (summary.trapped, summary.trapped_share, summary.paths_reaching_wall, summary.unbinned) == (1, 1.0, 0, 0)
    assert math.isnan(summary.mean_path_length) and math.isnan(summary.mean_free_path_standard_error)


@pytest.mark.parametrize("search", ["grid", "brute"])
def test_trace_of_a_trapped_path_stops_at_the_limit_where_runs_row_ends(dense_run, search):
    for path in np.flatnonzero(dense_run.trapped)[:3]:
        traced = photonsim.trace(int(path), search=search, **DENSE)
        for field in ROW_FIELDS + ("bin",):
            assert np.array_equal(traced.record[field], dense_run[field][path]), field
        assert len(traced.spheres) == DENSE["max_scatterings"]
        assert (traced.spheres >= 0).all()  # every step a reflection, none to a wall
        assert np.array_equal(traced.points[-1], dense_run.end[path])


# Paths with a unit direction, whose lengths are sums of their segments, and
# their scatterings without a limit: 1, 6 and 12.
UNIT_DIRECTION_PATHS = [("defaults", 0), ("defaults", 17), ("philox", 2**62)]


@pytest.mark.parametrize("medium_name,path", UNIT_DIRECTION_PATHS)
def test_a_limit_at_a_paths_scatterings_traps_it_at_its_last_reflection(medium_name, path):
    medium = MEDIA[medium_name]
    free = photonsim.trace(path, **medium)
    limit = int(free.record.scatterings)
    caught = photonsim.run(1, first_path=path, max_scatterings=limit, **medium)
    assert caught.trapped[0] and caught.scatterings[0] == limit
    assert np.array_equal(caught.end[0], free.points[limit])
    segments = np.linalg.norm(np.diff(free.points[:limit + 1], axis=0), axis=1)
    assert math.isclose(caught.length[0], segments.sum(), rel_tol=1e-12)
    # Its direction is the one the free path leaves that reflection along.
    onward = free.points[limit + 1] - free.points[limit]
    assert np.allclose(caught.direction[0], onward / np.linalg.norm(onward), rtol=0, atol=1e-9)
    assert not caught.walls[0].any() and caught.bin[0] == photonsim.NO_BIN


@pytest.mark.parametrize("medium_name,path", UNIT_DIRECTION_PATHS)
def test_a_limit_above_a_paths_scatterings_leaves_it_unchanged(medium_name, path):
    medium = MEDIA[medium_name]
    free = photonsim.run(1, first_path=path, **medium)
    reaching = photonsim.run(1, first_path=path, max_scatterings=int(free.scatterings[0]) + 1, **medium)
    for field in ROW_FIELDS + ("bin",):
        assert np.array_equal(reaching[field], free[field]), field
    assert not reaching.trapped[0]
