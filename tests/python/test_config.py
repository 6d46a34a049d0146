"""run(config=FILE) takes what the call leaves out from a parameter file or
a run file, as photonsim-batch --config FILE does; the run file the module
writes holds its parameters as such a file."""
import tomllib

import h5py
import pytest

import photonsim
from conftest import ROW_FIELDS, batch_results, run_batch, same_bits

# Every key a parameter file may hold; the seed past 2^63 - 1, TOML's largest
# integer, as a string.
CONFIG = """# a slanted grey box
scatterers = 1500
radius = 1.75
lx = 60.0
ly = 80
l = 120.0
xd = 0.3
yd = -0.2
zd = 0.9
wall_reflection = 0.7
output_reflection = 0.2
paths = 20000
first_path = 30
max_scatterings = 5000
generator = "philox"
seed = "18446744073709551615"
until = ["length:2%"]
"""
EXIT_FIELDS = ("exit_path", "exit_face", "exit_point", "exit_direction", "exit_length", "exit_share",
               "exit_scatterings")
HISTOGRAMS = ("histogram", "transmitted_histogram", "reflected_histogram", "sides_histogram", "bin_edges")
ARRAYS = ROW_FIELDS + ("bin", "cut_off") + EXIT_FIELDS + HISTOGRAMS


def written(folder, text):
    config = folder / "run.toml"
    config.write_text(text)
    return config


def test_config_with_keywords_over_it_is_the_batch_runners_config_with_options(tmp_path):
    config = written(tmp_path, CONFIG)
    result = photonsim.run(config=config, cavity=(50.0, 80.0, 120.0), radius=2.0, threads=2)
    expected = batch_results(tmp_path, "--config", str(config), "--lx", "50", "--radius", "2", "--threads", "2")
    # The file's target stopped both runs before its most paths.
    assert result.summary.paths < 20000 and result.path[0] == 30
    for field in ROW_FIELDS + EXIT_FIELDS + HISTOGRAMS:
        assert same_bits(result[field], expected[field]), field
    for key, value in expected["summary"].items():
        assert same_bits(result.summary[key], value), key


@pytest.mark.parametrize("text,line,key", [
    ("radius = 2.0\ncolour = \"red\"\n", 2, "colour"),
    ("scatterers = 10\n\nradius = \"big\"\n", 3, "radius"),
    ("paths = 5\nlx = 1e200\n", 2, "lx"),
])
def test_a_config_with_an_unknown_key_or_a_bad_value_raises_value_error_naming_key_and_line(tmp_path, text, line,
                                                                                            key):
    config = written(tmp_path, text)
    refused = run_batch("--config", str(config), "--paths", "1")
    assert refused.returncode == 2
    with pytest.raises(ValueError) as raised:
        photonsim.run(1, config=config)
    message = str(raised.value)
    assert message.startswith(f"config={str(config)!r}: {config}:{line}: {key}: ")
    assert message == f"config={str(config)!r}: " + refused.stderr.strip().split("--config: ", 1)[1]


def test_a_missing_config_raises_value_error_naming_it(tmp_path):
    with pytest.raises(ValueError, match="^config='.*nothing.toml': cannot read"):
        photonsim.run(config=tmp_path / "nothing.toml")


@pytest.mark.parametrize("config", [None, "radius = 2.0\n"])
def test_a_run_without_paths_from_the_call_or_the_config_raises_type_error(tmp_path, config):
    with pytest.raises(TypeError, match=r"^run\(\) needs paths, or a config that gives them$"):
        photonsim.run(config=config and written(tmp_path, config))


def test_keywords_left_as_none_take_the_documented_defaults():
    left_out = photonsim.run(40, scatterers=None, radius=None, cavity=None, direction=None, generator=None,
                             wall_reflection=None, output_reflection=None, first_path=None, max_scatterings=None)
    given = photonsim.run(40, scatterers=4000, radius=2.5, cavity=(100, 100, 100), direction=(0, 0, 1),
                          generator="lcg", wall_reflection=0, output_reflection=0, first_path=0,
                          max_scatterings=1000000)
    for field in ARRAYS:
        assert same_bits(left_out[field], given[field]), field


def test_a_run_file_as_config_repeats_the_run_that_wrote_it(tmp_path):
    name = tmp_path / "run.h5"
    first = photonsim.run(600, scatterers=2500, radius=2.0, cavity=(40.0, 50.0, 90.0), direction=(0.6, 0.0, 0.8),
                          generator="philox", seed=2**64 - 1, wall_reflection=0.6, output_reflection=0.3,
                          first_path=77, max_scatterings=40, hdf5=name)
    assert first.trapped.any()
    again = photonsim.run(config=name)
    for field in ARRAYS:
        assert same_bits(again[field], first[field]), field


def bits(values):
    """The values with each float as its hex text, so that -0.0 is not 0.0."""
    return {key: value.hex() if isinstance(value, float) else value for key, value in values.items()}


def test_the_run_files_parameters_toml_holds_the_calls_values_as_the_batch_runner_writes_them(tmp_path):
    name = tmp_path / "run.h5"
    photonsim.run(3, scatterers=7, radius=0.1 + 0.2, cavity=(1 / 3, 200 / 3, 1e100), direction=(1e-200, -0.0, 0.7),
                  wall_reflection=0.1, output_reflection=0.7, generator="philox", seed=2**64 - 1, first_path=11,
                  max_scatterings=99, until=["length:50%", "lost:1"], hdf5=name)
    with h5py.File(name, "r") as f:
        toml = f.attrs["parameters_toml"]
    assert bits(tomllib.loads(toml)) == bits({
        "scatterers": 7, "radius": 0.30000000000000004, "lx": 0.3333333333333333, "ly": 66.66666666666667,
        "l": 1e100, "xd": 1e-200, "yd": -0.0, "zd": 0.7, "wall_reflection": 0.1, "output_reflection": 0.7,
        "paths": 3, "first_path": 11, "max_scatterings": 99, "generator": "philox",
        "seed": "18446744073709551615", "until": ["length:50%", "lost:1"]})
    batch_file = tmp_path / "batch.h5"
    assert run_batch("--config", str(name), "--hdf5", str(batch_file)).returncode == 0
    with h5py.File(batch_file, "r") as f:
        assert f.attrs["parameters_toml"] == toml
