#!/usr/bin/env python3
"""Benchmarks of the module quorix, run by hand (not a test); each figure is
the median of several rounds taken side by side in one run.  Single-threaded
figures are processor time, which other processes on a busy machine disturb
less than wall time; the threads and Dask figures are wall time.

    PYTHONPATH=build/release/python /usr/bin/python3 python/bench/benchmark.py \\
        [--build build/release] [--quorix768sum PATH] [--skip-dask]

1. 256 MiB `bytes` through the module, next to the C library's one-shot
   CryptHash_768 (the shared library, called through ctypes, which releases
   the GIL and costs nothing at this size).
2. A 64-byte message: the module's constructor + digest(), next to the same
   work in C (bench_python_c_calls) and to hashlib.sha512 and sha3_512.
3. Two threads each hashing its own 256 MiB buffer, against one thread
   hashing both.
4. examples/dask_hash_files.py on 1,000 files of 1 MiB with 1 and 2 local
   workers (wall time, start-up included), next to quorix768sum -j 1 / -j 2
   when its path is given or built.
"""
import argparse
import ctypes
import hashlib
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import timeit

import quorix

SOURCE = pathlib.Path(__file__).resolve().parents[2]


def median_time(fn, rounds, clock=time.perf_counter):
    times = []
    for _ in range(rounds):
        t0 = clock()
        fn()
        times.append(clock() - t0)
    return statistics.median(times)


def large_message(build):
    lib = ctypes.CDLL(str(build / "lib" / "libquorix768.so"))
    lib.CryptHash_768.argtypes = [ctypes.c_char_p, ctypes.c_uint64, ctypes.c_char_p]
    lib.quorix768_implementation.restype = ctypes.c_char_p
    data = os.urandom(256 << 20)
    out = ctypes.create_string_buffer(96)
    assert lib.CryptHash_768(data, 8 * len(data), out) == 0
    assert out.raw == quorix.quorix768(data).digest()
    c_times, py_times = [], []
    for _ in range(5):  # alternated, so that clock drift hits both alike
        c_times.append(median_time(lambda: lib.CryptHash_768(data, 8 * len(data), out), 1,
                                   time.process_time))
        py_times.append(median_time(lambda: quorix.quorix768(data).digest(), 1,
                                    time.process_time))
    c, py = statistics.median(c_times), statistics.median(py_times)
    mib = len(data) / (1 << 20)
    print(f"256 MiB one-shot ({lib.quorix768_implementation().decode()}): "
          f"C {c:.3f} s ({mib / c:.1f} MiB/s), module {py:.3f} s ({mib / py:.1f} MiB/s), "
          f"module/C = {py / c:.3f}")


def small_message(build):
    msg = bytes((131 * i + 17) % 256 for i in range(64))
    calls = 50_000

    def streamed():
        h = quorix.quorix768()
        h.update(msg)
        return h.digest()

    cases = {
        "quorix768(m).digest()": lambda: quorix.quorix768(msg).digest(),
        "h = quorix768(); h.update(m); h.digest()": streamed,
        "hashlib.sha512(m).digest()": lambda: hashlib.sha512(msg).digest(),
        "hashlib.sha3_512(m).digest()": lambda: hashlib.sha3_512(msg).digest(),
    }
    c_oneshot, c_streamed = [], []
    results = {name: [] for name in cases}
    for _ in range(9):  # the C loop and the Python ones in turn
        c_run = subprocess.run([str(build / "python" / "bench_python_c_calls"), str(calls // 10)],
                               check=True, capture_output=True, text=True)
        oneshot, streamed_ns = map(float, c_run.stdout.split())
        c_oneshot.append(oneshot)
        c_streamed.append(streamed_ns)
        for name, fn in cases.items():
            timer = timeit.Timer(fn, timer=time.process_time)
            results[name].append(timer.timeit(number=calls) / calls * 1e9)
    print(f"64-byte message, ns per call (median of 9 rounds, C and Python in turn):")
    c = statistics.median(c_streamed)
    print(f"  C CryptHash_768 one-shot                 {statistics.median(c_oneshot):8.0f}")
    print(f"  C init + update + final                  {c:8.0f}")
    for name, ts in results.items():
        print(f"  {name:40s} {statistics.median(ts):8.0f}")
    py = statistics.median(results["quorix768(m).digest()"])
    print(f"  module overhead over the C streamed call: {py - c:.0f} ns")


def two_threads():
    a, b = os.urandom(256 << 20), os.urandom(256 << 20)
    thread_cpu = {}

    def hash_one(x):
        c0 = time.thread_time()
        quorix.quorix768(x).digest()
        thread_cpu[threading.get_ident()] = time.thread_time() - c0

    def one_thread():
        hash_one(a)
        hash_one(b)

    def both():
        threads = [threading.Thread(target=hash_one, args=(x,)) for x in (a, b)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    serial, parallel, cores, per_thread = [], [], [], []
    for _ in range(3):
        serial.append(median_time(one_thread, 1))
        thread_cpu.clear()
        c0, t0 = time.process_time(), time.perf_counter()
        both()
        parallel.append(time.perf_counter() - t0)
        cores.append((time.process_time() - c0) / parallel[-1])
        per_thread.append(max(thread_cpu.values()))
    s, p = statistics.median(serial), statistics.median(parallel)
    print(f"two 256 MiB buffers, wall time: one thread {s:.3f} s, two threads {p:.3f} s, "
          f"ratio {p / s:.3f}")
    print(f"  with two threads: processor time / wall time {statistics.median(cores):.2f}, "
          f"each thread's processor time {statistics.median(per_thread):.3f} s "
          f"(a ratio near 0.5 needs two idle cores)")


def dask_files(quorix768sum):
    with tempfile.TemporaryDirectory() as tmp:
        tree = pathlib.Path(tmp) / "files"
        tree.mkdir()
        for i in range(1000):
            (tree / f"f{i:04d}").write_bytes(os.urandom(1 << 20))
        env = dict(os.environ)
        env["PYTHONPATH"] = os.pathsep.join(
            filter(None, [str(pathlib.Path(quorix.__file__).parents[1]), env.get("PYTHONPATH")]))
        example = [sys.executable, str(SOURCE / "examples" / "dask_hash_files.py")]
        runs = {f"dask_hash_files.py --workers {n}": example + ["--workers", str(n), str(tree)]
                for n in (1, 2)}
        if quorix768sum:
            names = sorted(str(p) for p in tree.iterdir())
            for n in (1, 2):
                runs[f"quorix768sum -j {n}"] = [quorix768sum, "-j", str(n), *names]
        outputs, times = {}, {name: [] for name in runs}
        for _ in range(3):
            for name, cmd in runs.items():
                t0 = time.perf_counter()
                outputs[name] = subprocess.run(cmd, env=env, check=True, capture_output=True).stdout
                times[name].append(time.perf_counter() - t0)
        print("1,000 files of 1 MiB (files in the page cache), wall time, median of 3:")
        for name, ts in times.items():
            print(f"  {name:32s} {statistics.median(ts):7.2f} s")
        if not quorix768sum:
            print("  (quorix768sum is not built in this tree: no figures for it)")
        if len(set(outputs.values())) != 1:
            print("  WARNING: the outputs differ")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=SOURCE / "build" / "release", type=pathlib.Path)
    parser.add_argument("--quorix768sum", help="path of quorix768sum (default: the build's, if any)")
    parser.add_argument("--skip-dask", action="store_true")
    args = parser.parse_args()
    tool = args.quorix768sum or (str(args.build / "quorix768sum")
                                 if (args.build / "quorix768sum").exists() else None)
    print(f"module {quorix.__file__}, implementation {quorix.implementation()}")
    small_message(args.build)
    large_message(args.build)
    two_threads()
    if not args.skip_dask:
        dask_files(tool)


if __name__ == "__main__":
    main()
