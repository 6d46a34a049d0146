"""Bad arguments: ValueError with the engine's reason, as the batch runner
gives it; TypeError for a wrong type; PathError for a failing path."""
import math
import warnings

import numpy as np
import pytest

import photonsim
from conftest import batch_reason, run_batch

# (keywords, the message's start, batch options whose fault has the same reason)
MEANINGLESS = [
    ({"scatterers": 1000001}, "scatterers=1000001", ["--scatterers", "1000001"]),
    ({"scatterers": -1}, "scatterers=-1", ["--scatterers", "-1"]),
    ({"scatterers": 2**40}, "scatterers=1099511627776", ["--scatterers", "1099511627776"]),
    ({"radius": -1.0}, "radius=-1", ["--radius", "-1"]),
    ({"radius": math.nan}, "radius=nan", ["--radius", "-1"]),
    ({"radius": math.inf}, "radius=inf", ["--radius", "-1"]),
    ({"cavity": (-100, 100, 100)}, "cavity=(-100, 100, 100)", ["--lx", "-100"]),
    ({"cavity": (100, 0, 100)}, "cavity=(100, 0, 100)", ["--ly", "0"]),
    ({"cavity": (100, 100, math.inf)}, "cavity=(100, 100, inf)", ["--l", "0"]),
    ({"cavity": (100, 100, 5e-324)}, None, None),  # a subnormal size is a size above 0
    ({"direction": (0, 0, 0)}, "direction=(0, 0, 0)", ["--xd", "0", "--yd", "0", "--zd", "0"]),
    ({"direction": (1e200, 0, 0)}, "direction=(1e+200, 0, 0)", ["--xd", "1e200"]),
    ({"direction": (math.nan, 0, 1)}, "direction=(nan, 0, 1)", ["--zd", "0"]),
]


@pytest.mark.parametrize("keywords,start,batch_options", [c for c in MEANINGLESS if c[1]])
@pytest.mark.parametrize("function", ["run", "trace", "medium"])
def test_meaningless_medium_raises_value_error_naming_value_and_reason(function, keywords, start, batch_options):
    with pytest.raises(ValueError) as raised:
        getattr(photonsim, function)(1, **keywords)
    assert str(raised.value) == start + ": " + batch_reason(*batch_options)


def test_a_tiny_but_positive_size_is_accepted():
    assert photonsim.run(1, scatterers=0, cavity=(100, 100, 5e-324)).summary.paths == 1


# The largest sizes and the smallest direction components whose steps cannot
# overflow, and the values just past them: (keywords, the message's start or
# None for a run, batch options with the same fault).
BOUNDS = [
    ({"cavity": (1e100, 100, 100)}, None, None),
    ({"cavity": (1e200, 100, 100)}, "cavity=(1e+200, 100, 100)", ["--lx", "1e200"]),
    ({"direction": (1e-200, 0, 1)}, None, None),
    ({"direction": (1e-201, 0, 1)}, "direction=(1e-201, 0, 1)", ["--xd", "1e-201"]),
]


@pytest.mark.parametrize("keywords", [c[0] for c in BOUNDS if not c[1]])
def test_values_at_the_bounds_run(keywords):
    assert photonsim.run(1, **keywords).summary.paths == 1


@pytest.mark.parametrize("keywords,start,batch_options", [c for c in BOUNDS if c[1]])
def test_values_past_the_bounds_raise_value_error_naming_them(keywords, start, batch_options):
    with pytest.raises(ValueError) as raised:
        photonsim.run(1, **keywords)
    assert str(raised.value) == start + ": " + batch_reason(*batch_options)


def test_the_largest_scattering_limit_is_accepted_and_traps_no_ordinary_path():
    limited = photonsim.run(50, max_scatterings=2**31 - 1)
    assert np.array_equal(limited.scatterings, photonsim.run(50).scatterings)
    assert not limited.trapped.any()


@pytest.mark.parametrize("call,name", [
    (lambda: photonsim.run(-1), "paths=-1"),
    (lambda: photonsim.run(0), "paths=0"),
    (lambda: photonsim.sweep("l", [50], paths=0), "paths=0"),
    (lambda: photonsim.run(1, first_path=-1), "first_path=-1"),
    (lambda: photonsim.run(2, first_path=2**63 - 1), "first_path=9223372036854775807"),
    (lambda: photonsim.trace(-3), "path=-3"),
    (lambda: photonsim.medium(-3), "path=-3"),
    (lambda: photonsim.run(1, threads=0), "threads=0"),
    (lambda: photonsim.run(1, threads=1025), "threads=1025"),
    (lambda: photonsim.run(1, search="octree"), "search='octree'"),
    (lambda: photonsim.trace(1, search="Grid"), "search='Grid'"),
    (lambda: photonsim.run(1, generator="mt19937"), "generator='mt19937'"),
    (lambda: photonsim.medium(1, seed=5), "seed=5"),
    (lambda: photonsim.run(1, max_scatterings=0), "max_scatterings=0"),
    (lambda: photonsim.run(1, max_scatterings=2**31), "max_scatterings=2147483648"),
    (lambda: photonsim.trace(1, max_scatterings=-5), "max_scatterings=-5"),
])
def test_out_of_range_run_options_raise_value_error_naming_them(call, name):
    with pytest.raises(ValueError, match="^" + name.replace("(", r"\(").replace(")", r"\)") + ": "):
        call()


# What each keyword takes, in the words a wrong type is refused with.
TAKES = {
    "scatterers": "an int", "radius": "a number", "cavity": "three numbers, (Lx, Ly, L)",
    "direction": "three numbers, (dx, dy, dz)", "threads": "an int, or None for all cores",
    "search": "a str: 'grid' or 'brute'", "progress": "a bool", "generator": "a str: 'lcg', 'philox' or 'lazy'",
    "seed": "an int from 0 to 2**64 - 1", "max_scatterings": "an int", "config": "a file name, a str or os.PathLike",
    "entry": "two numbers, (x, y), either None for the centre", "until": "a str 'MEAN:ERROR' or a list of them",
}


@pytest.mark.parametrize("keywords", [
    {"scatterers": "4000"},
    {"scatterers": 4000.0},
    {"radius": "2.5"},
    {"radius": "abc"},
    {"cavity": 5},
    {"cavity": (100, 100)},
    {"cavity": "abc"},
    {"direction": (0, 0, 1, 0)},
    {"threads": "2"},
    {"search": 1},
    {"progress": "yes"},
    {"generator": 1},
    {"seed": -1},
    {"seed": 2**64},
    {"seed": "5"},
    {"max_scatterings": 2000.0},
    {"max_scatterings": "5"},
    {"max_scatterings": 2**63},
    {"config": 5},
    {"entry": (1, "a")},
    {"until": 5},
])
def test_a_wrong_type_raises_type_error_naming_the_keyword_and_what_it_takes(keywords):
    [(keyword, value)] = keywords.items()
    with pytest.raises(TypeError) as raised:
        photonsim.run(1, **keywords)
    assert str(raised.value) == f"run(): {keyword}={value!r}: {keyword} takes {TAKES[keyword]}"


@pytest.mark.parametrize("call,message", [
    (lambda: photonsim.trace("1"), "trace(): path='1': path takes an int, the path's number"),
    (lambda: photonsim.medium(1, radius=None), "medium(): radius=None: radius takes a number"),
    (lambda: photonsim.sweep(5, [1]), "sweep(): name=5: name takes a str, the name of the parameter to sweep"),
    (lambda: photonsim.sweep("l", [50], hold=3), "sweep(): hold=3: hold takes None or 'density'"),
    (lambda: photonsim.absorb(5), "absorb(): result=5: result takes a photonsim.Result of run()"),
    (lambda: photonsim.run(1, lx=5), "run() has no keyword lx: the box's sizes are cavity=(Lx, Ly, L)"),
    (lambda: photonsim.trace(1, zd=1), "trace() has no keyword zd: the direction is direction=(dx, dy, dz)"),
    (lambda: photonsim.run(1, entry_x=5), "run() has no keyword entry_x: the entry point is entry=(x, y)"),
    (lambda: photonsim.absorb(None, paths=5), "absorb() has no keyword paths; it takes result, absorption, "
                                              "sphere_reflectivity"),
    (lambda: photonsim.run(1, 2), "run() takes 1 argument by place (paths) and the rest by keyword; 2 were given "
                                  "by place"),
    (lambda: photonsim.run(1, paths=1), "run(): paths given twice, by place and by keyword"),
    (lambda: photonsim.trace(), "trace() needs path"),
])
def test_a_call_it_cannot_take_raises_type_error_saying_why(call, message):
    with pytest.raises(TypeError) as raised:
        call()
    assert str(raised.value) == message


def test_help_keeps_the_signature_with_its_types():
    assert photonsim.run.__doc__.startswith("run(paths: Optional[int] = None, *, config: Optional[os.PathLike] = None,")
    assert photonsim.trace.__doc__.startswith("trace(path: int, *, scatterers: int = 4000,")


@pytest.mark.parametrize("threads", [1, 2])
@pytest.mark.parametrize("first_path", [0, 7, 1000])
@pytest.mark.parametrize("medium,batch_options", [
    # A radius of 0 divides by 0 at the first sphere met.
    ({"radius": 0.0, "direction": (0.0, 0.0, 1.5)}, ["--radius", "0", "--zd", "1.5"]),
])
def test_a_failing_path_raises_path_error_with_its_number(medium, batch_options, first_path, threads):
    failed = run_batch("--paths", "1", *batch_options)
    assert failed.returncode == 1
    reason = failed.stderr.strip().split("path 0: ", 1)[1]
    with pytest.raises(photonsim.PathError) as raised:
        photonsim.run(5, first_path=first_path, threads=threads, **medium)
    assert str(raised.value) == f"path {first_path}: {reason}"
    assert raised.value.path == first_path
    with pytest.raises(photonsim.PathError) as traced:
        photonsim.trace(first_path, **medium)
    assert (str(traced.value), traced.value.path) == (str(raised.value), first_path)


def test_path_error_is_an_arithmetic_error():
    assert issubclass(photonsim.PathError, ArithmeticError)


# Path 1431 of media of 10^6 spheres draws past 2^32 numbers; Philox's media
# never repeat. Radius 0: the photon runs straight through.
@pytest.mark.parametrize("first_path,generator,warned", [(1430, "lcg", False), (1431, "lcg", True),
                                                         (1431, "philox", False)])
def test_repeating_media_are_warned_of_for_the_lcg_only(first_path, generator, warned):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        photonsim.run(1, first_path=first_path, scatterers=1000000, radius=0.0, generator=generator)
    messages = [str(w.message) for w in caught if issubclass(w.category, RuntimeWarning)]
    assert messages == (["1432 paths draw more than 2^32 random numbers, the generator's period; media repeat "
                         "after 1431 paths, so later paths are not independent"] if warned else [])
