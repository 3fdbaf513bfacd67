"""The harness's own checks, run as `python3 tests/render/client_support
--check-ctest CTEST BUILD_TREE` or `--self-test CTEST` (or `python3 -m
client_support` from tests/render/)."""
import os
import sys

if not __package__:
    # Run as a directory: its parent, not the package itself, is where the
    # package is imported from.
    sys.path[0] = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

from client_support.own_checks import harness_main  # noqa: E402

harness_main()
