"""same_run_files.py FOUND EXPECTED [ATTRIBUTE ...]: exits 0 when every
dataset of the run file FOUND has EXPECTED's bits and every attribute but
the run's own and those named agrees; else says the first difference."""
import sys

from conftest import OWN_ATTRIBUTES, assert_same_run_files

if __name__ == "__main__":
    try:
        assert_same_run_files(sys.argv[1], sys.argv[2], OWN_ATTRIBUTES | set(sys.argv[3:]))
    except AssertionError as difference:
        sys.exit(f"{sys.argv[1]} differs from {sys.argv[2]}: {difference}")
