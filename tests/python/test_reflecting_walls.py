"""Walls that reflect: run's rows, shares, exits, histograms per face and
summary equal the batch runner's, and a path's shares add up to 1."""
import numpy as np
import pytest

import photonsim
from conftest import REFLECTING, ROW_FIELDS

PATHS = 300
EXIT_FIELDS = ("exit_path", "exit_face", "exit_point", "exit_direction", "exit_length", "exit_share",
               "exit_scatterings")
HISTOGRAMS = ("histogram", "transmitted_histogram", "reflected_histogram", "sides_histogram")


@pytest.mark.parametrize("threads", [1, 2])
@pytest.mark.parametrize("name", list(REFLECTING))
def test_rows_exits_histograms_and_summary_equal_the_batch_runners(batch_reference, name, threads):
    expected = batch_reference(name, PATHS)
    result = photonsim.run(PATHS, threads=threads, **REFLECTING[name])
    for field in ROW_FIELDS + EXIT_FIELDS + HISTOGRAMS:
        assert np.array_equal(result[field], expected[field]), field
    for key, value in expected["summary"].items():
        assert np.array_equal(result.summary[key], value, equal_nan=True), key
    assert len(result.exit_path) > PATHS  # walls that reflect give more exits than paths


@pytest.mark.parametrize("name", list(REFLECTING))
def test_a_paths_shares_add_up_to_one_and_its_exits_to_its_shares(name):
    result = photonsim.run(PATHS, **REFLECTING[name])
    total = result.transmitted + result.reflected + result.lost + result.cut_off
    assert np.allclose(total, 1.0, rtol=0, atol=1e-12)
    output, incident = photonsim.FACES.index("output"), photonsim.FACES.index("incident")
    for shares, faces in ((result.transmitted, result.exit_face == output),
                          (result.reflected, result.exit_face == incident)):
        per_path = np.bincount(result.exit_path[faces], weights=result.exit_share[faces], minlength=PATHS)
        assert np.allclose(per_path, shares, rtol=0, atol=1e-12)


def test_trace_gives_runs_row_with_its_wall_reflections_as_steps():
    medium = REFLECTING["mirror column"]
    row = photonsim.run(3, **medium)
    for path in range(3):
        traced = photonsim.trace(path, **medium)
        for field in ("length", "scatterings", "transmitted", "reflected", "lost", "cut_off"):
            assert np.array_equal(traced.record[field], row[field][path]), field
        walls = np.count_nonzero(traced.spheres == -1)
        assert len(traced.spheres) == traced.record.scatterings + walls


@pytest.mark.parametrize("keyword", ["wall_reflection", "output_reflection"])
@pytest.mark.parametrize("value", [-0.1, 1.5, float("nan")])
def test_a_coefficient_outside_zero_to_one_is_refused_with_its_name(keyword, value):
    with pytest.raises(ValueError, match=f"{keyword}=.*: a reflection coefficient must be from 0 to 1"):
        photonsim.run(1, **{keyword: value})
