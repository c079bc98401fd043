"""`cmake --install` puts the package where Debian's Python looks under the
prefix, and the installed copy imports on its own."""
import os
import pathlib
import subprocess
import sys

import pytest

BUILD_DIR = os.environ["QUORIX_BUILD_DIR"]
PACKAGES_DIR = os.environ["QUORIX_PYTHON_INSTALL_DIR"]  # relative to the prefix
ABC_PREFIX = "5ffb9474967637af4c2256072ac0c8ee"


def test_installed_package_imports(tmp_path):
    cmake = os.environ.get("CMAKE_COMMAND", "cmake")
    # A sanitizer build preloads its runtime for the interpreter; cmake is
    # not instrumented and runs without it.
    plain = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}
    subprocess.run([cmake, "--install", BUILD_DIR, "--prefix", str(tmp_path)], check=True,
                   capture_output=True, env=plain, timeout=240)
    package = tmp_path / PACKAGES_DIR / "quorix"
    for name in ("__init__.py", "_quorix.pyi", "py.typed"):
        assert (package / name).is_file(), name
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(tmp_path / PACKAGES_DIR)
    out = subprocess.run(
        [sys.executable, "-c",
         "import quorix; print(quorix.__file__); print(quorix.quorix768(b'abc').hexdigest())"],
        env=env, check=True, capture_output=True, text=True).stdout.split()
    assert pathlib.Path(out[0]).is_relative_to(tmp_path)
    assert out[1].startswith(ABC_PREFIX)


def test_install_dir_is_searched_under_usr_local():
    if not PACKAGES_DIR.endswith("dist-packages"):
        pytest.skip("not Debian's interpreter: its own prefix decides")
    assert os.path.join("/usr/local", PACKAGES_DIR) in sys.path
