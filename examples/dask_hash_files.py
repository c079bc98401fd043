#!/usr/bin/env python3
"""Hashes many files with Quorix_768 on a Dask cluster and prints one line per
file in quorix768sum's format, so that `quorix768sum -c` can check them.

    python3 dask_hash_files.py [--workers N] [--scheduler ADDRESS] PATH...

Lines come in the order of the PATHs, as quorix768sum prints them, and so do
the messages about files that cannot be read.  A PATH that is a directory
stands for every file in the tree under it (each folder's files in name
order, then its subfolders; symbolic links to directories are not followed,
and special files such as FIFOs are left out).  Without --scheduler the work
runs on a local cluster of N worker processes (default: one per processor);
with it, on the cluster of that scheduler, whose workers must have the module
quorix and see the files under the same names (a shared file system).  Every
worker is asked first whether it can import quorix.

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


def list_files(paths):
    """(name as printed, absolute path, size) for every file, in order, and
    the paths that cannot be read: {index in the files before which it comes:
    [(name, reason)]}."""
    files, errors = [], {}

    def unreadable(e):
        errors.setdefault(len(files), []).append((e.filename, e.strerror or str(e)))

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
    return files, errors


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


class WorkerError(Exception):
    pass


def can_import_quorix():
    """On a worker: None, or why the module cannot be imported there."""
    try:
        import quorix  # noqa: F401
    except Exception as e:  # an ImportError, or a module that fails to load
        return f"{type(e).__name__}: {e}"
    return None


def check_workers(client):
    """Raises WorkerError naming the first worker that cannot import quorix,
    before any task is sent: otherwise each task would fail on it."""
    for worker, reason in sorted(client.run(can_import_quorix).items()):
        if reason is not None:
            raise WorkerError(f"worker {worker}: cannot import quorix: {reason}")


def run(client, files, errors):
    """Prints the lines in input order as the batches finish, each message
    about an unreadable path in its place; True when every file was hashed."""
    workers = max(1, sum(client.nthreads().values()))
    ranges = batches(files, workers)
    futures = [client.submit(hash_batch, [files[i][1] for i in range(a, b)], pure=False)
               for a, b in ranges]
    ok = not errors
    out = sys.stdout.buffer

    def say(name, reason):
        # Standard output first, so that both keep their order when they go
        # to the same place.
        try:
            out.flush()
        except OSError as e:
            raise OutputError(e.strerror or str(e)) from e
        report(name, reason)

    for (a, b), future in zip(ranges, futures):
        for i, (name, _, _), (digest, reason) in zip(range(a, b), files[a:b], future.result()):
            for error in errors.get(i, ()):
                say(*error)
            if digest is None:
                say(name, reason)
                ok = False
                continue
            try:
                out.write(line(name, digest))
            except OSError as e:
                raise OutputError(e.strerror or str(e)) from e
    for error in errors.get(len(files), ()):
        say(*error)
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

    files, errors = list_files(args.paths)

    from dask.distributed import Client, LocalCluster

    try:
        with contextlib.ExitStack() as stack:
            if args.scheduler:
                client = stack.enter_context(Client(args.scheduler, timeout="30s"))
            else:
                # One thread per worker process: the hash releases the GIL,
                # but opening files and handing out results is Python.  The
                # dashboard takes any free port: a fixed one, taken by
                # another cluster, would print a warning among the lines.
                cluster = stack.enter_context(LocalCluster(
                    n_workers=args.workers, threads_per_worker=1, processes=True,
                    dashboard_address=":0"))
                client = stack.enter_context(Client(cluster))
            check_workers(client)
            ok = run(client, files, errors)
    except WorkerError as e:
        print(f"{PROGRAM}: {e}", file=sys.stderr)
        return 1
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
