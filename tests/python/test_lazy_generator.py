"""generator="lazy": path k's medium drawn only near its photon, from the
stream (seed, k); its count may pass the eager generators' cap of 10^6, up
to 2^53. Refused as the batch runner refuses it, and the same bits as its
runs."""
import numpy as np
import pytest

import photonsim
from conftest import ROW_FIELDS, batch_options, batch_results, run_batch, same_bits

LAZY = {"scatterers": 2500, "radius": 2.0, "cavity": (80.0, 80.0, 90.0), "direction": (0.6, 0.0, 0.8),
        "generator": "lazy", "seed": 2**64 - 1}
PATHS = 200

# (keywords, the message's start, batch options with the same fault): each
# count past its generator's cap, brute force among lazy spheres, a seed of the lcg.
REFUSALS = [
    ({"scatterers": 1000001}, "scatterers=1000001", ["--scatterers", "1000001"]),
    ({"scatterers": 2**62, "generator": "philox"}, "scatterers=4611686018427387904",
     ["--scatterers", str(2**62), "--generator", "philox"]),
    ({"scatterers": 2**53 + 1, "generator": "lazy"}, "scatterers=9007199254740993",
     ["--scatterers", str(2**53 + 1), "--generator", "lazy"]),
    ({"scatterers": -1, "generator": "lazy"}, "scatterers=-1", ["--scatterers", "-1", "--generator", "lazy"]),
]


@pytest.mark.parametrize("keywords,start,options", REFUSALS)
@pytest.mark.parametrize("function", ["run", "trace", "medium"])
def test_a_count_past_its_generators_cap_is_refused_as_the_batch_runner_refuses_it(function, keywords, start,
                                                                                  options):
    finished = run_batch("--paths", "1", *options)
    assert finished.returncode == 2
    with pytest.raises(ValueError) as raised:
        getattr(photonsim, function)(1, **keywords)
    assert str(raised.value) == start + ": " + finished.stderr.strip().rsplit(": ", 1)[1]


def test_the_lazy_cap_is_named_beside_an_eager_ones():
    with pytest.raises(ValueError) as raised:
        photonsim.run(1, scatterers=1000001, generator="philox")
    assert str(raised.value) == ("scatterers=1000001: the number of scatterers must be from 0 to 1000000 for the "
                                 "philox generator; the lazy generator takes up to 2^53")


@pytest.mark.parametrize("call,message", [
    (lambda: photonsim.run(1, generator="lazy", search="brute"),
     "search='brute': a lazy medium is drawn only near the photon, which the grid alone finds"),
    (lambda: photonsim.trace(0, generator="lazy", search="brute"),
     "search='brute': a lazy medium is drawn only near the photon, which the grid alone finds"),
    (lambda: photonsim.run(1, seed=3),
     "seed=3: a seed needs generator philox or lazy: the lcg generator always starts afresh"),
    (lambda: photonsim.run(1, generator="Lazy"), "generator='Lazy': the generator must be 'lcg', 'philox' or 'lazy'"),
    (lambda: photonsim.medium(0, scatterers=1000001, generator="lazy"),
     "scatterers=1000001: medium() lists at most 1000000 centres; a lazy medium of more is drawn only near the "
     "photon, in trace() and run()"),
    (lambda: photonsim.run(1, generator="lazy", direction=(0, 0, 2)),
     "direction=(0, 0, 2): a lazy medium takes a direction of length at most 1 (to within 1e-12 in its square), "
     "which keeps its search near the ray; |D|² is 4"),
    (lambda: photonsim.trace(0, generator="lazy", scatterers=2000000000, cavity=(10, 10, 10)),
     "scatterers=2000000000: a lazy medium this dense would hold about 250000000 centres in each of its cells, "
     "more than 65536: fewer or smaller spheres, or a larger box"),
])
def test_what_lazy_media_cannot_do_is_refused_with_value_error(call, message):
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value) == message


def test_brute_force_with_lazy_media_is_refused_by_the_batch_runner_too():
    finished = run_batch("--paths", "1", "--generator", "lazy", "--search", "brute")
    assert (finished.returncode, finished.stdout) == (2, "")
    assert finished.stderr == ("photonsim-batch: --search brute cannot go with --generator lazy: a lazy medium is "
                               "drawn only near the photon, which the grid alone finds\n")


@pytest.mark.parametrize("threads", [1, 2])
def test_runs_give_the_batch_runners_rows_histogram_and_summary(tmp_path, threads):
    expected = batch_results(tmp_path, "--paths", str(PATHS), "--threads", "1", *batch_options(**LAZY))
    result = photonsim.run(PATHS, threads=threads, **LAZY)
    assert result.scatterings.sum() > 0
    for field in ROW_FIELDS + ("exit_point", "exit_length", "histogram"):
        assert same_bits(result[field], expected[field]), field
    for key, value in expected["summary"].items():
        assert same_bits(result.summary[key], value), key


def test_a_slice_is_those_rows_of_the_whole_run():
    whole = photonsim.run(PATHS, threads=2, **LAZY)
    part = photonsim.run(70, first_path=130, **LAZY)
    for field in ROW_FIELDS:
        assert same_bits(part[field], whole[field][130:]), field


def test_another_seed_gives_other_media():
    assert not np.array_equal(photonsim.run(20, **{**LAZY, "seed": 5}).length, photonsim.run(20, **LAZY).length)


def test_trace_ends_where_the_runs_row_ends():
    row = photonsim.run(1, first_path=17, **LAZY)
    traced = photonsim.trace(17, **LAZY)
    for field in ROW_FIELDS + ("bin",):
        assert same_bits(traced.record[field], row[field][0]), field
    assert len(traced.spheres) == row.scatterings[0] + 1


def test_trace_reflects_on_spheres_of_the_medium_listed_whole():
    radius = LAZY["radius"]
    traced = photonsim.trace(17, **LAZY)
    centres = photonsim.medium(17, **LAZY)
    hits = traced.spheres[:-1]
    assert len(hits) > 1
    # The sphere each reflection point lies on, among all of the medium's.
    gaps = np.abs(np.linalg.norm(traced.points[1:-1, None, :] - centres[None, :, :], axis=2) - radius)
    on = gaps.argmin(axis=1)
    assert (gaps.min(axis=1) < 1e-9).all()
    assert (on == hits).all()


def test_a_lazy_medium_listed_whole_has_its_count_of_centres_in_the_box():
    cavity = LAZY["cavity"]
    centres = photonsim.medium(3, **LAZY)
    assert centres.shape == (LAZY["scatterers"], 3)
    assert ((centres >= 0) & (centres <= cavity)).all()
    assert np.array_equal(photonsim.medium(3, **LAZY), centres)
    assert not np.array_equal(photonsim.medium(4, **LAZY), centres)


def test_a_config_file_of_the_lazy_generator_is_the_batch_runners(tmp_path):
    config = tmp_path / "lazy.toml"
    config.write_text('scatterers = 2000000\nradius = 0.05\npaths = 30\ngenerator = "lazy"\nseed = 11\n')
    expected = batch_results(tmp_path, "--config", str(config))
    result = photonsim.run(config=config)
    for field in ROW_FIELDS:
        assert same_bits(result[field], expected[field]), field

