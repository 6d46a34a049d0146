#!/usr/bin/python3
"""Prints a run file of photonsim-batch --hdf5 or photonsim.run(hdf5=...),
or a sweep's file (--sweep ... --hdf5): its table, then each point's run.

Usage: /usr/bin/python3 scripts/read_run_file.py FILE
"""
import sys

import h5py


def print_run(run):
    print(f"{run.attrs['program']}: {run.attrs['command_line']} ({run.attrs['status']})")
    for name, value in run["summary"].attrs.items():
        print(f"{name}: {value}")
    lengths = run["paths/length"][()]  # one row a path, as every column of paths/
    print(f"lengths of paths {run['paths/path'][0]} to {run['paths/path'][-1]}: {lengths}")
    edges, counts = run["histogram/bin_edges"][()], run["histogram/total"][()]
    for low, high, count in zip(edges, edges[1:], counts):
        print(f"{low:8.2f} to {high:8.2f}: {count:g}")


def print_sweep(sweep):
    parameter = sweep.attrs["sweep_parameter"]
    print(f"{sweep.attrs['program']}: {sweep.attrs['command_line']} "
          f"({sweep.attrs['status']}: {sweep.attrs['status_detail']})")
    print(f"sweep of {parameter}, holding {sweep.attrs['hold']}")
    table = sweep["sweep"]
    # The point's value first, the other columns as the file holds them.
    columns = ["value", *(name for name in table if name != "value")]
    print(",".join(columns))
    for row in zip(*(table[name][()] for name in columns)):
        print(",".join(f"{cell:g}" for cell in row))
    for point, value in enumerate(table["value"][()]):
        print(f"\npoint {point}, {parameter} = {value:g}:")
        print_run(sweep[f"point_{point}"])


def main(name):
    try:
        file = h5py.File(name, "r")
    except OSError as error:
        sys.exit(f"{name}: not an HDF5 file ({error})")
    with file:
        if "summary" in file:
            print_run(file)
        elif "sweep" in file:
            print_sweep(file)
        else:
            sys.exit(f"{name}: neither a run file (no summary/) nor a sweep's file (no sweep/) of photonsim")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    main(sys.argv[1])
