"""photonsim.sweep gives photonsim-batch --sweep's table, each point the run
photonsim.run gives with the point's value."""
import csv
import io
import math
import os
import signal
import sys
import threading

import numpy as np
import pytest

import photonsim
from conftest import ROW_FIELDS, batch_options, run_batch, same_bits
from deadline import within  # noqa: F401 (a fixture)

# Figures of a run that are its time, not its results.
TIMING = ("elapsed_seconds", "paths_per_second")

# (name, values for the module, the same values in the runners' text, hold, medium keywords, paths)
SWEEPS = {
    "geometric l, density held": ("l", "25:400:4:log", "25:400:4:log", "density",
                                  {"scatterers": 800, "cavity": (60.0, 80.0, None), "generator": "philox",
                                   "seed": 7}, 600),
    "scatterers from none": ("scatterers", [0, 300.0, 1200], "0,300,1200", None,
                             {"cavity": (50.0, 70.0, 90.0), "direction": (0.3, -0.2, 0.9)}, 500),
    "xd with direction given": ("xd", np.array([-0.5, 0.1, 0.7]), "-0.5,0.1,0.7", None,
                                {"scatterers": 1500, "radius": 1.75, "direction": (None, -0.2, 0.9)}, 500),
    "grey walls, trapped paths": ("wall_reflection", "0:1:3", "0:1:3", None,
                                  {"scatterers": 5000, "cavity": (40.0, 40.0, 40.0), "max_scatterings": 200}, 300),
    # Counts past the eager generators' cap, swept and held.
    "lazy scatterers": ("scatterers", "500000:2000000:2", "500000:2000000:2", None,
                        {"radius": 0.05, "generator": "lazy", "seed": 9}, 5),
    "lazy l, density held": ("l", [100, 300], "100,300", "density",
                             {"scatterers": 900000, "radius": 0.05, "generator": "lazy"}, 3),
}


def batch_sweep_options(name, text, hold, medium):
    """The batch runner's options for the sweep, the swept option left out."""
    options = batch_options(**medium)
    swept = options.index("--" + name.replace("_", "-"))
    del options[swept:swept + 2]
    return [*options, "--sweep", f"{name}={text}", *(["--hold", hold] if hold else [])]


def read_cell(text):
    return float(text) if text else math.nan


def assert_table_is_the_batch_runners(table, finished):
    assert finished.returncode == 0, finished.stderr
    rows = list(csv.DictReader(io.StringIO(finished.stdout)))
    assert list(table.keys()) == list(rows[0])
    for column in rows[0]:
        if column in ("scatterers", "paths"):
            expected = np.array([int(row[column]) for row in rows], dtype=np.int64)
        else:
            expected = np.array([read_cell(row[column]) for row in rows])
        assert same_bits(table[column], expected), column


@pytest.mark.parametrize("case", list(SWEEPS))
def test_table_equals_the_batch_runners_sweep_table_bit_for_bit(case):
    name, values, text, hold, medium, paths = SWEEPS[case]
    finished = run_batch("--paths", str(paths), "--sweep-table", "-", *batch_sweep_options(name, text, hold, medium))
    assert_table_is_the_batch_runners(photonsim.sweep(name, values, hold=hold, paths=paths, **medium), finished)


def test_a_sweep_over_a_config_file_equals_the_batch_runners(tmp_path):
    config = tmp_path / "box.toml"
    config.write_text('scatterers = 900\nlx = 40\nl = 70\npaths = 300\ngenerator = "philox"\nseed = 5\n')
    finished = run_batch("--config", str(config), "--sweep", "l=30:90:3", "--hold", "density", "--sweep-table", "-")
    assert_table_is_the_batch_runners(photonsim.sweep("l", "30:90:3", hold="density", config=config), finished)


def assert_same_run(point, separate):
    for field in ROW_FIELDS + ("bin", "cut_off", "histogram", "bin_edges", "exit_path", "exit_length"):
        assert same_bits(point[field], separate[field]), field
    for figure in separate.summary.keys():
        if figure not in TIMING + ("precision_targets",):
            assert same_bits(point.summary[figure], separate.summary[figure]), figure


def test_each_point_is_the_separate_run_of_its_value_on_the_cavity_given():
    medium = {"radius": 2.0, "cavity": (50.0, 70.0, None), "generator": "philox", "seed": 3,
              "until": "length:5%", "threads": 2}
    table = photonsim.sweep("l", [60, 90], points=True, paths=4000, **medium)
    for point, length in zip(table.points, (60.0, 90.0)):
        assert_same_run(point, photonsim.run(4000, **{**medium, "cavity": (50.0, 70.0, length)}))
    assert np.array_equal(table.paths, [p.summary.paths for p in table.points])


def test_held_density_gives_n_v_point_over_v_rounded_half_away_from_zero():
    # 3 spheres in 100^3: V_point / V is 1/2, 3/2 and 7/4, so 1.5, 4.5 and 5.25 spheres.
    table = photonsim.sweep("l", [50, 150, 175], hold="density", points=True, paths=50, scatterers=3)
    assert table.scatterers.tolist() == [2, 5, 5]
    for point, (count, length) in zip(table.points, ((2, 50.0), (5, 150.0), (5, 175.0))):
        assert_same_run(point, photonsim.run(50, scatterers=count, cavity=(100.0, 100.0, length)))
    widened = photonsim.sweep("lx", "200", hold="density", paths=1, scatterers=1000, cavity=(None, 50.0, 40.0))
    assert widened.scatterers.tolist() == [2000]


# (module keywords, batch options, the module message's lead, the batch message's lead); the
# rest of the messages must be the same. paths is far more than the test could trace: each is
# refused before any path is traced.
REFUSALS = [
    ({"name": "density", "values": "1"}, ["--sweep", "density=1"], "sweep: ", "photonsim-batch: --sweep: "),
    ({"name": "l", "values": []}, ["--sweep", "l="], "sweep: ", "photonsim-batch: --sweep: "),
    ({"name": "l", "values": "10:20:0"}, ["--sweep", "l=10:20:0"], "sweep: ", "photonsim-batch: --sweep: "),
    ({"name": "l", "values": [50, -5]}, ["--sweep", "l=50,-5"], "sweep: ", "photonsim-batch: --sweep: "),
    ({"name": "scatterers", "values": [10, 2.5]}, ["--sweep", "scatterers=10,2.5"], "sweep: ",
     "photonsim-batch: --sweep: "),
    ({"name": "l", "values": "1e9", "hold": "density"}, ["--sweep", "l=1e9", "--hold", "density"],
     "sweep: l = 1e+09: hold='density' ", "photonsim-batch: --sweep: l = 1e+09: --hold density "),
    ({"name": "radius", "values": "1,2", "hold": "density"}, ["--sweep", "radius=1,2", "--hold", "density"],
     "hold='density': ", "photonsim-batch: --hold density: "),
    ({"name": "l", "values": "1,2", "hold": "mass"}, ["--sweep", "l=1,2", "--hold", "mass"], "hold='mass': ",
     "photonsim-batch: --hold: "),
    ({"name": "radius", "values": "1,2", "radius": 3.0}, ["--sweep", "radius=1,2", "--radius", "3"],
     "sweep('radius', ...) and radius= ", "photonsim-batch: --sweep and --radius "),
    # Counts past their generator's cap, and one a double cannot hold.
    ({"name": "scatterers", "values": "1000,1000001"}, ["--sweep", "scatterers=1000,1000001"], "sweep: ",
     "photonsim-batch: --sweep: "),
    ({"name": "l", "values": "100,200", "hold": "density", "scatterers": 900000},
     ["--sweep", "l=100,200", "--hold", "density", "--scatterers", "900000"], "sweep: l = 200: hold='density' ",
     "photonsim-batch: --sweep: l = 200: --hold density "),
    ({"name": "scatterers", "values": "1000,9007199254740993", "generator": "lazy"},
     ["--sweep", "scatterers=1000,9007199254740993", "--generator", "lazy"], "sweep: ", "photonsim-batch: --sweep: "),
]


@pytest.mark.parametrize("keywords,options,lead,batch_lead", REFUSALS)
def test_bad_sweeps_are_refused_before_any_path_as_the_batch_runner_refuses_them(keywords, options, lead,
                                                                                  batch_lead):
    finished = run_batch("--paths", "1", *options)
    assert finished.returncode == 2
    with pytest.raises(ValueError) as raised:
        photonsim.sweep(paths=10**12, **keywords)
    message = str(raised.value)
    assert message.startswith(lead) and finished.stderr.startswith(batch_lead)
    assert message[len(lead):] == finished.stderr.strip()[len(batch_lead):]


def test_progress_names_each_point_beside_its_paths(capsys, monkeypatch):
    monkeypatch.setitem(sys.modules, "tqdm", None)  # the plain line, whose text is the module's own
    photonsim.sweep("l", [80, 120], paths=300, progress=True)
    shown = capsys.readouterr().err
    assert "point 1 of 2, l = 80: 300 of 300 paths" in shown
    assert "point 2 of 2, l = 120: 300 of 300 paths" in shown


def test_ctrl_c_stops_a_sweep_and_the_next_sweep_works(within):
    timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    try:
        # Past 20 s the sweep never saw the stop.
        with within(20, "the sweep interrupted by SIGINT"), pytest.raises(KeyboardInterrupt):
            photonsim.sweep("l", [300, 400], paths=10**6, scatterers=100000, cavity=(300.0, 300.0, None),
                            generator="philox")
    finally:
        timer.cancel()
    assert photonsim.sweep("radius", [1.0], paths=5).paths.tolist() == [5]
