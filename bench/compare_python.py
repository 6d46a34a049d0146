#!/usr/bin/python3
"""Paths per second of photonsim.run against photonsim-batch (without CSV
output) on the same paths and threads, measured side by side in one run:
the two alternate, and each one's median is reported.

Usage: /usr/bin/python3 bench/compare_python.py [--build build] [--paths 50000]
       [--threads 2] [--repetitions 7]
The batch runner's time includes starting its process (a few milliseconds);
the module's is that of the call alone.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def batch_seconds(batch, paths, threads):
    start = time.perf_counter()
    subprocess.run([batch, "--paths", str(paths), "--threads", str(threads)], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def module_seconds(photonsim, paths, threads):
    start = time.perf_counter()
    photonsim.run(paths, threads=threads)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--paths", type=int, default=50000)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--repetitions", type=int, default=7)
    options = parser.parse_args()
    sys.path.insert(0, os.path.join(options.build, "python"))
    import photonsim  # pylint: disable=import-outside-toplevel

    batch = os.path.join(options.build, "batch", "photonsim-batch")
    module_seconds(photonsim, 1000, options.threads)  # the first call pays for loading pages and NumPy
    times = {"batch": [], "module": []}
    for _ in range(options.repetitions):
        times["batch"].append(batch_seconds(batch, options.paths, options.threads))
        times["module"].append(module_seconds(photonsim, options.paths, options.threads))
    rates = {name: options.paths / statistics.median(seconds) for name, seconds in times.items()}
    print(f"{options.paths} default paths on {options.threads} threads, median of {options.repetitions} "
          f"alternating runs")
    print(f"photonsim-batch:  {rates['batch']:10.0f} paths/s")
    print(f"photonsim.run:    {rates['module']:10.0f} paths/s")
    print(f"module / batch:   {rates['module'] / rates['batch']:10.3f}")


if __name__ == "__main__":
    main()
