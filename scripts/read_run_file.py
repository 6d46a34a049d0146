#!/usr/bin/python3
"""Reads a run file of photonsim-batch --hdf5 or photonsim.run(hdf5=...):
python3 scripts/read_run_file.py run.h5"""
import sys

import h5py

with h5py.File(sys.argv[1], "r") as run:
    print(f"{run.attrs['program']}: {run.attrs['command_line']} ({run.attrs['status']})")
    for name, value in run["summary"].attrs.items():
        print(f"{name}: {value}")
    lengths = run["paths/length"][()]  # one row a path, as every column of paths/
    print(f"lengths of paths {run['paths/path'][0]} to {run['paths/path'][-1]}: {lengths}")
    edges, counts = run["histogram/bin_edges"][()], run["histogram/total"][()]
    for low, high, count in zip(edges, edges[1:], counts):
        print(f"{low:8.2f} to {high:8.2f}: {count:g}")
