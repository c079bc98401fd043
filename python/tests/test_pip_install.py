"""`pip install .` and `python3 -m build --wheel` from the source tree, done
as on a machine without a package index: a virtual environment over the
system's packages, no build isolation, --no-index.  The installed copy then
passes the module's own tests, and neither build leaves anything in the
source tree."""
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import zipfile
from pathlib import Path

import pytest

SOURCE_DIR = Path(os.environ["QUORIX_SOURCE_DIR"])
MODULE_TESTS = Path(__file__).resolve().parent / "test_quorix.py"
MODULE_FILE = "_quorix" + sysconfig.get_config_var("EXT_SUFFIX")
PACKAGE_FILES = {"__init__.py", MODULE_FILE, "_quorix.pyi", "py.typed"}
ABC_PREFIX = "5ffb9474967637af4c2256072ac0c8ee"
# Every step of a CMake build, as Ninja ("[3/9] Building ...") or Make
# ("[ 33%] Building ...") prints it.
BUILD_STEP = re.compile(r"^\s*\[\s*\d+(?:/\d+|%)\] (?:Building|Linking) .*$", re.M)


def header_version():
    header = (SOURCE_DIR / "include" / "quorix" / "quorix768.h").read_text()
    return re.search(r'#define QUORIX768_VERSION_STRING "([^"]+)"', header).group(1)


def clean_env():
    """The environment without anything that would point Python at the build
    tree or at a package index."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("PYTHON", "PIP_"))}
    env.update(PYTHONDONTWRITEBYTECODE="1", PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_INPUT="1")
    return env


def run(cmd, **kwargs):
    """Runs cmd and returns its output; on failure the assertion shows it."""
    proc = subprocess.run([str(c) for c in cmd], env=clean_env(), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, **kwargs)
    assert proc.returncode == 0, f"{cmd} exited with {proc.returncode}:\n{proc.stdout}"
    return proc.stdout


def make_venv(path, *options):
    proc = subprocess.run([sys.executable, "-m", "venv", *options, str(path)], env=clean_env(),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if "ensurepip is not available" in proc.stdout:
        pytest.skip("ensurepip is not available (Debian: python3-venv)")
    assert proc.returncode == 0, proc.stdout
    return path / "bin" / "python"


def setuptools_leftovers():
    """What setuptools writes into the source tree when left to itself."""
    found = set()
    for pattern in ("*.egg-info", "python/*.egg-info", "build/lib*", "build/temp.*",
                    "build/bdist.*", "dist", "python/quorix/_quorix*.so"):
        found.update(str(p.relative_to(SOURCE_DIR)) for p in SOURCE_DIR.glob(pattern))
    return found


def installed_package(python):
    """Imports quorix with python, from outside the source tree, and returns
    where it was found and the digest of "abc"."""
    out = run([python, "-c", "import quorix; print(quorix.__file__); "
               "print(quorix.quorix768(b'abc').hexdigest())"], cwd="/").split()
    return Path(out[0]).parent, out[1]


def assert_only_the_module_was_built(log):
    steps = BUILD_STEP.findall(log)
    assert any("_quorix" in s for s in steps), log
    others = [s for s in steps if re.search(r"kat_|bench_|dump_|test|gtest|quorix768sum", s)]
    assert not others, others


def test_pip_install_passes_the_module_tests(tmp_path):
    for module in ("setuptools", "wheel"):
        pytest.importorskip(module)
    before = setuptools_leftovers()
    python = make_venv(tmp_path / "venv", "--system-site-packages")
    log = run([python, "-m", "pip", "install", "-v", "--no-build-isolation", "--no-index",
               SOURCE_DIR], cwd=tmp_path)
    assert setuptools_leftovers() == before
    assert_only_the_module_was_built(log)

    package, abc = installed_package(python)
    assert package.is_relative_to(tmp_path / "venv")
    assert PACKAGE_FILES <= {p.name for p in package.iterdir()}
    assert abc.startswith(ABC_PREFIX)
    show = run([python, "-m", "pip", "show", "quorix"])
    assert f"Version: {header_version()}" in show.splitlines()

    # The module's tests, in a process that has imported the installed copy
    # first, so that no other copy can stand in for it.
    run([python, "-c",
         "import sys, quorix, pytest; "
         f"assert quorix.__file__.startswith({str(tmp_path / 'venv')!r}), quorix.__file__; "
         "sys.exit(pytest.main(['-q', '-p', 'no:cacheprovider', sys.argv[1]]))",
         MODULE_TESTS], cwd=tmp_path)


# --wheel builds from the source tree; without it, build makes the source
# distribution and then the wheel from that alone, which shows that the
# distribution holds everything the CMake build reads.
@pytest.mark.parametrize("options", [["--wheel"], []], ids=["from_tree", "from_sdist"])
def test_built_wheel_installs_into_a_fresh_venv(tmp_path, options):
    for module in ("build", "setuptools", "wheel"):
        pytest.importorskip(module)
    before = setuptools_leftovers()
    run([sys.executable, "-m", "build", *options, "--no-isolation", "--outdir", tmp_path / "dist",
         SOURCE_DIR], cwd=tmp_path)
    assert setuptools_leftovers() == before

    wheels = list((tmp_path / "dist").glob("*.whl"))
    assert [w.name.split("-")[:2] for w in wheels] == [["quorix", header_version()]]
    with zipfile.ZipFile(wheels[0]) as wheel:
        names = set(wheel.namelist())
    assert {f"quorix/{f}" for f in PACKAGE_FILES} <= names

    # Without the system's packages: the wheel brings everything it needs.
    python = make_venv(tmp_path / "venv")
    run([python, "-m", "pip", "install", "--no-index", wheels[0]], cwd=tmp_path)
    package, abc = installed_package(python)
    assert package.is_relative_to(tmp_path / "venv")
    assert abc.startswith(ABC_PREFIX)


# Runs setup.py with the arguments after its first, then writes every folder
# the run listed (resolved) to the file the first names.
RECORD_LISTED_FOLDERS = """
import os, runpy, sys
listed = []
def record(event, args):
    if event in ("os.scandir", "os.listdir") and isinstance(args[0], (str, bytes)):
        listed.append(os.path.realpath(os.fsdecode(args[0])))
sys.addaudithook(record)
record_file, sys.argv = sys.argv[1], ["setup.py", *sys.argv[2:]]
try:
    runpy.run_path("setup.py", run_name="__main__")
finally:
    with open(record_file, "w") as f:
        f.write("\\n".join(listed))
"""


def copy_of_the_tree(target):
    """The source tree without what builds and checkouts add to it."""
    left_out = {SOURCE_DIR: {".git", "build", "dist", "output"}, SOURCE_DIR / "rust": {"target"}}

    def ignore(folder, names):
        made = {n for n in names if n == "__pycache__" or n.endswith(".egg-info")}
        return made | left_out.get(Path(folder), set())

    shutil.copytree(SOURCE_DIR, target, symlinks=True, ignore=ignore)
    return target.resolve()


# A build for Windows leaves a link to / in the build folder (wine's drive
# z:); MANIFEST.in's `graft .` lists the tree before its `prune build`.  The
# listing must not enter a link to a folder: here one to a folder elsewhere.
def test_listing_the_tree_enters_no_link_to_a_folder(tmp_path):
    pytest.importorskip("setuptools")
    elsewhere = (tmp_path / "elsewhere").resolve()
    (elsewhere / "inner").mkdir(parents=True)
    (elsewhere / "inner" / "file.txt").write_text("not part of the tree\n")
    tree = copy_of_the_tree(tmp_path / "tree")
    (tree / "build" / "windows").mkdir(parents=True)
    (tree / "build" / "windows" / "CMakeCache.txt").write_text("pruned\n")
    (tree / "build" / "windows" / "z:").symlink_to(elsewhere, target_is_directory=True)
    (tree / "python" / "elsewhere").symlink_to(elsewhere, target_is_directory=True)

    record = tmp_path / "listed"
    run([sys.executable, "-c", RECORD_LISTED_FOLDERS, record, "egg_info",
         "--egg-base", tmp_path], cwd=tree)
    listed = set(record.read_text().splitlines())
    assert str(tree / "python" / "quorix") in listed  # the tree was listed
    assert not [p for p in listed if Path(p).is_relative_to(elsewhere)]

    sources = (tmp_path / "quorix.egg-info" / "SOURCES.txt").read_text().splitlines()
    assert "setup.py" in sources and "python/quorix/__init__.py" in sources
    assert not [s for s in sources if "elsewhere" in s or "build/" in s]
