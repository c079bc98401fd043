"""examples/dask_hash_files.py on a local cluster of two workers: its lines
equal quorix768sum's on the same files (or, where quorix768sum is not built,
the module's digests in the same format), in the order of the arguments with
the messages in their places; workers that cannot import the module are
named before any work is sent."""
import os
import pathlib
import random
import re
import subprocess
import sys

import pytest

pytest.importorskip("dask")
pytest.importorskip("distributed")

import quorix  # noqa: E402

EXAMPLE = pathlib.Path(os.environ.get(
    "QUORIX_EXAMPLES_DIR", pathlib.Path(__file__).resolve().parents[2] / "examples")) / "dask_hash_files.py"
ABC = ("5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b4"
       "9d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d848"
       "97e5892a2")


@pytest.fixture(scope="module")
def tree(tmp_path_factory):
    """A few hundred files in nested folders: some empty, some over a MiB,
    and names that need escaping."""
    root = tmp_path_factory.mktemp("dask")
    rng = random.Random(13)
    for i in range(300):
        folder = root / "tree" / f"d{i % 7}" / f"e{i % 3}"
        folder.mkdir(parents=True, exist_ok=True)
        size = 0 if i % 15 == 0 else (1 << 20) + rng.randrange(1, 5000) if i % 100 == 1 \
            else rng.randrange(1, 5000)
        (folder / f"f{i:03d}").write_bytes(rng.randbytes(size))
    special = root / "tree" / "special"
    special.mkdir()
    (special / "abc").write_bytes(b"abc")
    (special / "two words").write_bytes(b"x")
    (special / "back\\slash").write_bytes(b"y")
    (special / "new\nline").write_bytes(b"z")
    (special / "carriage\rreturn").write_bytes(b"w")
    (special / "caf\u00e9").write_bytes(b"")
    return root


def walk_order(top):
    """The files under top as the example lists them: each folder's files in
    name order, then its subfolders in name order."""
    names = []
    for root, dirs, files in os.walk(top):
        dirs.sort()
        names += [os.path.join(root, f) for f in sorted(files)]
    return names


def expected_lines(cwd, names):
    tool = os.environ.get("QUORIX768SUM")
    if tool:
        return subprocess.run([tool, "--", *names], cwd=cwd, check=True,
                              capture_output=True).stdout
    out = b""
    for name in names:
        digest = quorix.quorix768((cwd / name).read_bytes()).hexdigest().encode()
        raw = os.fsencode(name)
        if b"\\" in raw or b"\n" in raw or b"\r" in raw:
            raw = raw.replace(b"\\", b"\\\\").replace(b"\n", b"\\n").replace(b"\r", b"\\r")
            digest = b"\\" + digest
        out += digest + b"  " + raw + b"\n"
    return out


def env_with_module_from(*folders):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [*map(str, folders), env.get("PYTHONPATH")]))
    return env


def test_dask_example_matches_quorix768sum(tree):
    names = [os.path.relpath(p, tree) for p in walk_order(tree / "tree")]
    assert len(names) > 300

    # The workers import the module from where this test found it.  Standard
    # output and error go to one pipe: each message must come in its place,
    # between the lines of the arguments before and after it.
    env = env_with_module_from(pathlib.Path(quorix.__file__).parents[1])
    args = ["tree/special/two words", "missing", "tree", "tree/special/abc", "gone"]
    run = subprocess.run([sys.executable, str(EXAMPLE), "--workers", "2", *args], cwd=tree,
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240)
    assert run.returncode == 1, run.stdout.decode(errors="replace")[-2000:]

    def missing(name):
        return f"dask_hash_files.py: {name}: No such file or directory\n".encode()

    assert run.stdout == (expected_lines(tree, args[:1]) + missing("missing") +
                          expected_lines(tree, names) + expected_lines(tree, args[3:4]) +
                          missing("gone"))
    lines = run.stdout.splitlines()
    assert ABC.encode() + b"  tree/special/abc" in lines
    assert any(line.startswith(b"\\") and line.endswith(b"  tree/special/new\\nline") for line in lines)
    assert any(line.startswith(b"\\") and line.endswith(b"  tree/special/back\\\\slash") for line in lines)


def test_workers_without_the_module_are_named_before_any_work(tmp_path):
    """One line naming the worker and the import's error, exit status 1, no
    digest: a package that fails to import shadows any installed module."""
    fake = tmp_path / "fake"
    (fake / "quorix").mkdir(parents=True)
    (fake / "quorix" / "__init__.py").write_text('raise ImportError("no library here")\n')
    (tmp_path / "abc").write_bytes(b"abc")
    run = subprocess.run([sys.executable, str(EXAMPLE), "--workers", "2", "abc"], cwd=tmp_path,
                         env=env_with_module_from(fake), capture_output=True, timeout=240)
    assert run.returncode == 1
    assert run.stdout == b""
    message = run.stderr.decode(errors="replace")
    assert re.fullmatch(r"dask_hash_files\.py: worker \S+: cannot import quorix: "
                        r"ImportError: no library here\n", message), message


def test_batch_keeps_order_around_unreadable_and_large_files(tmp_path, monkeypatch):
    """A worker's batch: files read whole and hashed together, a file above
    the batch size streamed, a missing one reported, each in its place."""
    import importlib
    import sys

    monkeypatch.syspath_prepend(str(EXAMPLE.parent))
    monkeypatch.delitem(sys.modules, "dask_hash_files", raising=False)
    example = importlib.import_module("dask_hash_files")
    monkeypatch.setattr(example, "BATCH_BYTES", 1000)
    contents = {"abc": b"abc", "empty": b"", "large": bytes(range(256)) * 8, "small": b"x" * 999}
    for name, data in contents.items():
        (tmp_path / name).write_bytes(data)
    names = ["abc", "missing", "empty", "large", "small", "missing"]
    results = example.hash_batch([str(tmp_path / n) for n in names])
    expected = [(None, "No such file or directory") if n == "missing"
                else (quorix.quorix768(contents[n]).hexdigest(), None) for n in names]
    assert results == expected
