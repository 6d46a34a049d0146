"""source=, entry=, beam_radius=, absorption= and sphere_reflectivity= are
the batch runner's --source, --entry, --beam-radius, --absorption and
--sphere-reflectivity: the same results bit for bit, the same refusals, and
the same keys of a config file."""
import math

import numpy as np
import pytest

import photonsim
from conftest import MEDIA, ROW_FIELDS, batch_options, batch_reason, batch_results, run_batch, same_bits

PATHS = 1200
EXIT_FIELDS = ("exit_path", "exit_face", "exit_point", "exit_direction", "exit_length", "exit_share",
               "exit_scatterings")
HISTOGRAMS = ("histogram", "transmitted_histogram", "reflected_histogram", "sides_histogram")
GREY_WALLS = {"wall_reflection": 0.7, "output_reflection": 0.2}

# Each source with absorption, over the lcg (whose entry draws follow each
# medium, shifting every later path's) and Philox, with walls that reflect.
RUNS = {
    "disc off centre, lcg": {**MEDIA["defaults"], "source": "disc", "entry": (20.0, 55.5),
                             "beam_radius": 12.5, "absorption": 0.003, "sphere_reflectivity": 0.85},
    "gaussian, philox, grey walls": {**MEDIA["philox"], **GREY_WALLS, "source": "gaussian", "beam_radius": 9.0,
                                     "absorption": 0.01},
    "lambertian, lcg, grey walls": {**MEDIA["slanted non-cubic"], **GREY_WALLS, "source": "lambertian",
                                    "sphere_reflectivity": 0.5},
    "pencil at a corner's edge, entry y the centre": {**MEDIA["defaults"], "entry": (0.0, None),
                                                      "absorption": 0.02},
}


def assert_same_run(result, expected):
    for field in ROW_FIELDS + EXIT_FIELDS + HISTOGRAMS:
        assert same_bits(result[field], expected[field]), field
    for key, value in expected["summary"].items():
        assert same_bits(result.summary[key], value), key


@pytest.mark.parametrize("name", list(RUNS))
def test_the_keywords_give_the_batch_runners_run_bit_for_bit(tmp_path, name):
    keywords = RUNS[name]
    result = photonsim.run(PATHS, threads=2, **keywords)
    expected = batch_results(tmp_path, "--paths", str(PATHS), *batch_options(**keywords))
    assert_same_run(result, expected)
    assert result.absorbed.any() and result.exit_scatterings.any()


def test_a_slice_of_a_run_with_a_source_is_those_rows_of_the_whole():
    keywords = RUNS["lambertian, lcg, grey walls"]
    whole = photonsim.run(400, **keywords)
    part = photonsim.run(150, first_path=200, **keywords)
    for field in ROW_FIELDS:
        assert same_bits(part[field], whole[field][200:350]), field


def test_until_absorbed_stops_where_the_batch_runner_stops():
    keywords = RUNS["disc off centre, lcg"]
    result = photonsim.run(10**5, threads=2, until="absorbed:1%", **keywords)
    finished = run_batch("--paths", str(10**5), "--until", "absorbed:1%", *batch_options(**keywords))
    assert finished.returncode == 0, finished.stderr
    lines = dict(line.split(": ", 1) for line in finished.stdout.splitlines() if ": " in line)
    assert result.summary.paths == int(lines["paths"]) > 1024
    assert result.summary.stopped_by == lines["stopped by"]
    # The target computed apart: the standard error of the absorbed shares over their mean.
    absorbed = result.absorbed
    assert np.std(absorbed, ddof=1) / np.sqrt(len(absorbed)) / np.mean(absorbed) <= 0.01


def test_trace_and_medium_give_the_runs_path_and_its_spheres_with_a_source():
    keywords = {**RUNS["disc off centre, lcg"], "absorption": 0.0}
    path = 4
    traced = photonsim.trace(path, **keywords)
    row = photonsim.run(1, first_path=path, **keywords)
    for field in ROW_FIELDS:
        assert same_bits(traced.record[field], row[field][0]), field
    entry = traced.points[0]
    assert entry[2] == 0 and math.dist(entry[:2], keywords["entry"]) <= keywords["beam_radius"]
    # Each reflection's point lies on the surface of its sphere of medium().
    centres = photonsim.medium(path, **keywords)
    hits = traced.spheres >= 0
    assert hits.sum() == traced.record.scatterings > 0
    distances = np.linalg.norm(traced.points[1:][hits] - centres[traced.spheres[hits]], axis=1)
    assert np.allclose(distances, 2.5, rtol=1e-9)  # the default radius


def test_the_defaults_given_are_the_defaults_left_out():
    given = photonsim.run(300, source="pencil", entry=(None, None), beam_radius=0.0, absorption=0.0,
                          sphere_reflectivity=1.0, **GREY_WALLS)
    left_out = photonsim.run(300, **GREY_WALLS)
    for field in ROW_FIELDS + EXIT_FIELDS + HISTOGRAMS:
        assert same_bits(given[field], left_out[field]), field
    assert not left_out.absorbed.any()


# (keywords, the message's start, batch options with the same fault)
REFUSED = [
    ({"source": "laser"}, "source='laser'", ["--source", "laser"]),
    ({"entry": (100.5, 3.0)}, "entry=(100.5, 3)", ["--entry", "100.5,3"]),
    ({"entry": (None, -1.0)}, "entry=(None, -1)", ["--entry", ",-1"]),
    ({"entry": (1e200, 3.0)}, "entry=(1e+200, 3)", ["--entry", "1e+200,3"]),
    ({"entry": (math.nan, 3.0)}, "entry=(nan, 3)", ["--entry", "nan,3"]),
    ({"beam_radius": -1.0}, "beam_radius=-1", ["--beam-radius", "-1"]),
    ({"source": "disc", "beam_radius": 50.5}, "beam_radius=50.5", ["--source", "disc", "--beam-radius", "50.5"]),
    ({"source": "gaussian", "beam_radius": 10.0, "entry": (15.0, 50.0)}, "beam_radius=10",
     ["--source", "gaussian", "--beam-radius", "10", "--entry", "15,50"]),
    ({"absorption": -0.5}, "absorption=-0.5", ["--absorption", "-0.5"]),
    ({"absorption": math.inf}, "absorption=inf", ["--absorption", "inf"]),
    ({"absorption": math.nan}, "absorption=nan", ["--absorption", "nan"]),
    ({"sphere_reflectivity": 1.5}, "sphere_reflectivity=1.5", ["--sphere-reflectivity", "1.5"]),
    ({"sphere_reflectivity": -0.1}, "sphere_reflectivity=-0.1", ["--sphere-reflectivity", "-0.1"]),
]


@pytest.mark.parametrize("keywords,start,options", REFUSED)
@pytest.mark.parametrize("function", ["run", "trace", "medium"])
def test_a_value_the_batch_runner_refuses_raises_value_error_with_its_reason(function, keywords, start, options):
    with pytest.raises(ValueError) as raised:
        getattr(photonsim, function)(1, **keywords)
    assert str(raised.value) == start + ": " + batch_reason(*options)


def test_an_entry_off_the_face_is_no_fault_of_diffuse_light():
    assert photonsim.run(3, source="lambertian", entry=(500.0, -7.0)).summary.paths == 3


@pytest.mark.parametrize("keywords", [{"source": 1}, {"entry": (1.0,)}, {"entry": 5.0}, {"absorption": "0.1"}])
def test_wrong_types_raise_type_error(keywords):
    with pytest.raises(TypeError):
        photonsim.run(1, **keywords)


CONFIG = """scatterers = 1500
radius = 1.75
lx = 60.0
ly = 80.0
l = 120.0
source = "gaussian"
entry_x = 25.0
entry_y = 45.5
beam_radius = 6.0
absorption = 0.004
sphere_reflectivity = 0.9
paths = 700
"""


def test_a_config_with_the_new_keys_is_the_batch_runners_config(tmp_path):
    config = tmp_path / "run.toml"
    config.write_text(CONFIG)
    assert_same_run(photonsim.run(config=config), batch_results(tmp_path, "--config", str(config)))


def test_keywords_override_the_configs_keys_and_entry_both_coordinates(tmp_path):
    config = tmp_path / "run.toml"
    config.write_text(CONFIG)
    result = photonsim.run(config=config, source="disc", entry=(None, 30.0), absorption=0.02)
    expected = batch_results(tmp_path, "--config", str(config), "--source", "disc", "--entry", ",30",
                             "--absorption", "0.02")
    assert_same_run(result, expected)


def test_a_run_file_with_a_source_and_absorption_repeats_its_run(tmp_path):
    name = tmp_path / "run.h5"
    first = photonsim.run(500, hdf5=name, **RUNS["gaussian, philox, grey walls"])
    again = photonsim.run(config=name)
    for field in ROW_FIELDS + EXIT_FIELDS + HISTOGRAMS:
        assert same_bits(again[field], first[field]), field


def test_each_point_of_a_sweep_is_the_run_with_its_value():
    keywords = RUNS["disc off centre, lcg"]
    table = photonsim.sweep("l", [60.0, 150.0], paths=300, points=True, **keywords)
    for value, point in zip((60.0, 150.0), table.points):
        alone = photonsim.run(300, cavity=(100.0, 100.0, value), **keywords)
        for field in ROW_FIELDS + EXIT_FIELDS + HISTOGRAMS:
            assert same_bits(point[field], alone[field]), field
