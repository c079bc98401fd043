#!/usr/bin/env python3
"""Hashes many files with Quorix_768 on a Dask cluster and prints one line per
file in quorix768sum's format, so that `quorix768sum -c` can check them.

    python3 dask_hash_files.py [--workers N] [--scheduler ADDRESS] PATH...

A PATH that is a directory stands for every file in the tree under it (in
name order; symbolic links to directories are not followed, and special
files such as FIFOs are left out).  Without --scheduler the work runs on a
local cluster of N worker processes (default: one per processor); with it,
on the cluster of that scheduler, whose workers must have the module quorix
and see the files under the same names (a shared file system).

One message is a serial chain of blocks, so a single file is hashed by one
worker: this spreads many files, not one large one.  Large files are a task
each; small ones go in batches, so that the cluster's per-task cost does not
outweigh the hashing, and a worker hashes a batch's files side by side
(quorix.hash_many).

Exit status: 0 when every file was hashed, 1 when a file could not be read
(reported on standard error; the others are still hashed and printed) or
the cluster failed, 2 for a wrong command line.
"""
import argparse
import contextlib
import math
import os
import stat
import sys

PROGRAM = os.path.basename(sys.argv[0])
BATCH_BYTES = 64 << 20  # at most this much data per batch of small files
MAX_TASK_FILES = 1000  # and at most this many files
TASKS_PER_WORKER = 4  # a few tasks per worker balance the end of the run


def hash_batch(paths):
    """On a worker: [(hex digest, None) or (None, reason)] for each path.

    The files of a batch of small ones are read whole and hashed together by
    quorix.hash_many, which runs several messages side by side where the
    processor has room for it; a batch is at most BATCH_BYTES of them.  A
    file larger than that (alone in its batch, or grown since it was listed)
    is streamed instead."""
    import hashlib

    import quorix

    results, contents, read = [], [], []
    for path in paths:
        try:
            with open(path, "rb") as f:
                if os.fstat(f.fileno()).st_size > BATCH_BYTES:
                    results.append((hashlib.file_digest(f, quorix.quorix768).hexdigest(), None))
                else:
                    contents.append(f.read())
                    read.append(len(results))
                    results.append(None)
        except OSError as e:
            results.append((None, e.strerror or str(e)))
    for i, digest in zip(read, quorix.hash_many(contents)):
        results[i] = (digest.hex(), None)
    return results


def list_files(paths, errors):
    """(name as printed, absolute path, size) for every file, in order."""
    files = []

    def unreadable(e):
        errors.append((e.filename, e.strerror or str(e)))

    def stat_or_report(name):
        try:
            return os.stat(name)
        except OSError as e:
            unreadable(e)
            return None

    def add(name):
        st = stat_or_report(name)
        if st is None:
            return
        if stat.S_ISDIR(st.st_mode):
            walk(name)
        else:
            files.append((name, os.path.abspath(name), st.st_size))

    def walk(top):
        for root, dirs, names in os.walk(top, onerror=unreadable):
            dirs.sort()
            for n in sorted(names):
                name = os.path.join(root, n)
                st = stat_or_report(name)
                if st is not None and stat.S_ISREG(st.st_mode):
                    files.append((name, os.path.abspath(name), st.st_size))

    for p in paths:
        add(p)
    return files


def batches(files, workers):
    """Index ranges of `files`: a large file alone, small ones together."""
    tasks = max(1, TASKS_PER_WORKER * workers)
    total = sum(size for _, _, size in files)
    batch_bytes = min(BATCH_BYTES, max(1, total // tasks))
    batch_files = min(MAX_TASK_FILES, max(1, math.ceil(len(files) / tasks)))
    out, start, size = [], 0, 0
    for i, (_, _, n) in enumerate(files):
        if i > start and (size + n > batch_bytes or i - start >= batch_files):
            out.append((start, i))
            start, size = i, 0
        size += n
    if start < len(files):
        out.append((start, len(files)))
    return out


def line(name, hexdigest):
    """quorix768sum's line: a name with a backslash, a line feed or a carriage
    return is escaped, and the line then starts with a backslash."""
    raw = os.fsencode(name)
    if b"\\" in raw or b"\n" in raw or b"\r" in raw:
        raw = raw.replace(b"\\", b"\\\\").replace(b"\n", b"\\n").replace(b"\r", b"\\r")
        return b"\\" + hexdigest.encode() + b"  " + raw + b"\n"
    return hexdigest.encode() + b"  " + raw + b"\n"


def report(name, reason):
    print(f"{PROGRAM}: {name}: {reason}", file=sys.stderr)


class OutputError(Exception):
    pass


def run(client, files):
    """Prints the lines in input order as the batches finish; True when
    every file was hashed."""
    workers = max(1, sum(client.nthreads().values()))
    ranges = batches(files, workers)
    futures = [client.submit(hash_batch, [files[i][1] for i in range(a, b)], pure=False)
               for a, b in ranges]
    ok = True
    out = sys.stdout.buffer
    for (a, b), future in zip(ranges, futures):
        for (name, _, _), (digest, reason) in zip(files[a:b], future.result()):
            try:
                if digest is not None:
                    out.write(line(name, digest))
                    continue
                out.flush()
            except OSError as e:
                raise OutputError(e.strerror or str(e)) from e
            report(name, reason)
            ok = False
    try:
        out.flush()
    except OSError as e:
        raise OutputError(e.strerror or str(e)) from e
    return ok


def main():
    parser = argparse.ArgumentParser(
        description="Hash files and trees with Quorix_768 on a Dask cluster; "
        "prints quorix768sum's lines.")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 1, metavar="N",
                        help="worker processes of the local cluster (default: one per processor)")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="use the cluster of this scheduler (tcp://host:8786) instead")
    parser.add_argument("paths", nargs="+", metavar="PATH", help="a file, or a tree of files")
    args = parser.parse_args()
    if args.workers < 1:
        parser.error("--workers must be at least 1")

    errors = []
    files = list_files(args.paths, errors)
    for name, reason in errors:
        report(name, reason)

    from dask.distributed import Client, LocalCluster

    try:
        with contextlib.ExitStack() as stack:
            if args.scheduler:
                client = stack.enter_context(Client(args.scheduler, timeout="30s"))
            else:
                # One thread per worker process: the hash releases the GIL,
                # but opening files and handing out results is Python.
                cluster = stack.enter_context(LocalCluster(
                    n_workers=args.workers, threads_per_worker=1, processes=True,
                    dashboard_address=None))
                client = stack.enter_context(Client(cluster))
            ok = run(client, files) and not errors
    except OutputError as e:
        report("standard output", e)
        # Nothing more can reach it; keep the interpreter's exit from trying.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
    except (OSError, TimeoutError) as e:
        report(args.scheduler or "local cluster", e)
        return 1
    except Exception as e:  # a task failed: the cluster says why
        report("cluster", f"{type(e).__name__}: {e}")
        return 1
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
