#!/usr/bin/env python3
"""Two builds of the module quorix side by side in one process, run by hand
(not a test): for example the copy `pip install .` put into a virtual
environment against the CMake build's.  Each round hashes one 256 MiB
message with every build in turn (alternated, so that clock drift hits them
alike); the figures are processor-time medians and the ratio of each build's
time to the first one's, round by round.

    /usr/bin/python3 python/bench/compare_builds.py [--rounds N] \\
        build/release/python/quorix/_quorix.cpython-311-x86_64-linux-gnu.so \\
        VENV/lib/python3.11/site-packages/quorix/_quorix.cpython-311-x86_64-linux-gnu.so
"""
import argparse
import importlib
import os
import statistics
import sys
import time


def load(path):
    """The extension in path, imported from its own folder under its own name
    whatever other copy was imported before (the interpreter keeps extensions
    apart by file)."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(path)))
    try:
        sys.modules.pop("_quorix", None)
        module = importlib.import_module("_quorix")
    finally:
        del sys.path[0]
        sys.modules.pop("_quorix", None)
    if os.path.realpath(module.__file__) != os.path.realpath(path):
        sys.exit(f"error: {path}: another _quorix was imported ({module.__file__})")
    return module


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("modules", nargs="+", metavar="MODULE", help="a built _quorix extension")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--mib", type=int, default=256)
    args = parser.parse_args()

    builds = [load(path) for path in args.modules]
    data = bytes(range(256)) * (args.mib << 12)
    digests = {m.quorix768(data).digest() for m in builds}
    if len(digests) != 1:
        sys.exit("error: the builds disagree on the digest")
    times = [[] for _ in builds]
    for _ in range(args.rounds):
        for module, t in zip(builds, times):
            t0 = time.process_time()
            module.quorix768(data).digest()
            t.append(time.process_time() - t0)
    for path, module, t in zip(args.modules, builds, times):
        ratios = [a / b for a, b in zip(t, times[0])]
        print(f"{statistics.median(t):.4f} s ({args.mib / statistics.median(t):.0f} MiB/s), "
              f"ratio to the first {statistics.median(ratios):.3f} "
              f"[{min(ratios):.3f}-{max(ratios):.3f}], {module.implementation()}: {path}")


if __name__ == "__main__":
    main()
