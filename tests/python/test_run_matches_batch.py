"""photonsim.run gives the batch runner's results bit for bit."""
import math

import numpy as np
import pytest

import photonsim
from conftest import MEDIA, ROW_FIELDS

PATHS = 1500


@pytest.mark.parametrize("search", ["grid", "brute"])
@pytest.mark.parametrize("threads", [1, 2])
@pytest.mark.parametrize("medium_name", list(MEDIA))
def test_rows_histogram_and_summary_equal_the_batch_runners(batch_reference, medium_name, threads, search):
    expected = batch_reference(medium_name, PATHS)
    result = photonsim.run(PATHS, threads=threads, search=search, **MEDIA[medium_name])
    for field in ROW_FIELDS:
        assert np.array_equal(result[field], expected[field]), field
    assert np.array_equal(result.histogram, expected["histogram"])
    assert np.array_equal(result.bin_edges, expected["bin_edges"])
    assert np.array_equal(result.bin_edges[1:], expected["upper_bounds"])
    for key, value in expected["summary"].items():
        assert np.array_equal(result.summary[key], value), key


@pytest.mark.parametrize("threads", [1, 2])
def test_a_slice_of_paths_equals_those_rows_of_a_longer_run(threads):
    medium = MEDIA["slanted non-cubic"]
    whole = photonsim.run(1000, threads=threads, **medium)
    part = photonsim.run(300, first_path=650, threads=threads, **medium)
    for field in ROW_FIELDS + ("bin",):
        assert np.array_equal(part[field], whole[field][650:950]), field


@pytest.mark.parametrize("medium_name", list(MEDIA))
def test_each_paths_bin_is_the_histogram_bin_its_length_falls_in(medium_name):
    result = photonsim.run(PATHS, **MEDIA[medium_name])
    edges, length = result.bin_edges, result.length
    inside = (edges[:-1] < length[:, None]) & (length[:, None] < edges[1:])
    expected_bin = np.where(inside.any(axis=1), inside.argmax(axis=1), photonsim.NO_BIN)
    assert np.array_equal(result.bin, expected_bin)
    counted = result.bin[result.bin != photonsim.NO_BIN]
    assert np.array_equal(result.histogram, np.bincount(counted, minlength=100))
    assert result.summary.unbinned == np.count_nonzero(result.bin == photonsim.NO_BIN)


def test_wall_counts_of_the_summary_count_the_rows_walls():
    result = photonsim.run(PATHS, **MEDIA["slanted non-cubic"])
    assert np.array_equal(result.summary.ended_on_wall, result.walls.sum(axis=0))
    assert result.summary.ended_on_no_wall == np.count_nonzero(~result.walls.any(axis=1))


def test_fields_read_by_name_and_as_attributes_are_the_same_arrays():
    result = photonsim.run(3)
    assert all(result[name] is getattr(result, name) for name in result.keys())
    assert "summary" in result and "nothing" not in result
    with pytest.raises(KeyError):
        result["nothing"]
    with pytest.raises(AttributeError):
        result.nothing


def test_dtypes_are_the_documented_ones():
    result = photonsim.run(2)
    dtypes = {f: result[f].dtype for f in ROW_FIELDS + ("bin", "cut_off")}
    assert dtypes == {"path": np.int64, "length": np.float64, "scatterings": np.int32, "end": np.float64,
                      "direction": np.float64, "walls": np.bool_, "bin": np.int32, "trapped": np.bool_,
                      "transmitted": np.float64, "reflected": np.float64, "lost": np.float64, "cut_off": np.float64,
                      "absorbed": np.float64}
