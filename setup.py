"""Builds the module quorix._quorix with the project's CMake build, so that
`pip install .` and `python3 -m build --wheel` produce the same module as
`cmake --build`: only the module's target and the library it links, Release,
for the interpreter that runs the build.

setuptools would write build/ and quorix.egg-info into the source tree, where
concurrent builds collide and build/ is the CMake presets' folder; unless a
build folder is given (`--build-base`, `--egg-base`), both go to a temporary
folder that is removed when the build ends.

MANIFEST.in's `graft .` lists the tree before its `prune`s apply, and
setuptools' listing follows links to folders: a build for Windows leaves
build/windows/wine/dosdevices/z: pointing at /, and the listing would walk the
whole file system (and fail when a /proc entry vanishes under it).  The tree
is listed without entering links to folders; it holds none of its own, so
the source distribution and the wheel hold what they did.

Environment: CMAKE_ARGS adds arguments to CMake's configure step (for example
"-DCMAKE_CXX_COMPILER=clang++"); CMAKE_GENERATOR and
CMAKE_BUILD_PARALLEL_LEVEL are CMake's own.
"""
import atexit
import os
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig
import tempfile
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build import build
from setuptools.command.build_ext import build_ext
from setuptools.command.egg_info import egg_info

# After setuptools, so that this is the copy of distutils setuptools uses.
import distutils.filelist

SOURCE_DIR = Path(__file__).resolve().parent


def version():
    """The version, from the one place it is kept: the public C header."""
    header = (SOURCE_DIR / "include" / "quorix" / "quorix768.h").read_text()
    return re.search(r'#define QUORIX768_VERSION_STRING "([^"]+)"', header).group(1)


_scratch = None


def scratch_dir():
    """One temporary folder per build process, removed at its exit."""
    global _scratch
    if _scratch is None:
        _scratch = tempfile.mkdtemp(prefix="quorix-setup-")
        atexit.register(shutil.rmtree, _scratch, ignore_errors=True)
    return _scratch


class BuildOutsideSource(build):
    def initialize_options(self):
        super().initialize_options()
        self.build_base = None

    def finalize_options(self):
        if self.build_base is None:
            self.build_base = os.path.join(scratch_dir(), "build")
        super().finalize_options()


def files_in_tree(top=os.curdir):
    """The files under top as distutils' findall lists them (relative to top
    when top is the current folder), without entering links to folders.  A
    folder or file that vanishes while it is listed is left out."""
    found = (os.path.join(base, name) for base, _, names in os.walk(top) for name in names)
    found = [path for path in found if os.path.isfile(path)]
    if top == os.curdir:
        found = [os.path.relpath(path, top) for path in found]
    return found


class EggInfoOutsideSource(egg_info):
    def finalize_options(self):
        if self.egg_base is None:
            self.egg_base = scratch_dir()
        super().finalize_options()

    def find_sources(self):
        # The file list setuptools makes in this step reads the tree through
        # this one function, for `graft` and `global-include` alike.
        findall = distutils.filelist.findall
        distutils.filelist.findall = files_in_tree
        try:
            super().find_sources()
        finally:
            distutils.filelist.findall = findall


class CMakeBuildExt(build_ext):
    """Configures the project without its tests and builds the target
    quorix_python alone, then copies the module to where setuptools packs it."""

    def build_extension(self, ext):
        cmake = shutil.which("cmake")
        if cmake is None:
            sys.exit("error: building the module quorix needs CMake 3.25 or later (Debian: cmake)")
        build_dir = Path(self.build_temp).resolve() / "cmake"
        configure = [
            cmake, "-S", str(SOURCE_DIR), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DQUORIX_TESTS=OFF",
            "-DQUORIX_PYTHON=ON",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        if "CMAKE_GENERATOR" not in os.environ and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        configure += shlex.split(os.environ.get("CMAKE_ARGS", ""))
        compile_ = [cmake, "--build", str(build_dir), "--target", "quorix_python"]
        if self.parallel:
            compile_ += ["--parallel", str(self.parallel)]
        elif "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            compile_ += ["--parallel", str(len(os.sched_getaffinity(0)))]
        for command in (configure, compile_):
            self.announce(shlex.join(command), level=2)
            subprocess.run(command, check=True)

        # The file CMake writes is named by the interpreter's own extension
        # suffix (pybind11 asks it), which is also the one setuptools packs.
        module = build_dir / "python" / "quorix" / ("_quorix" + sysconfig.get_config_var("EXT_SUFFIX"))
        if not module.is_file():
            found = sorted(p.name for p in module.parent.glob("_quorix*"))
            sys.exit(f"error: the CMake build did not write {module} (found: {found or 'nothing'})")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(module, target)


setup(
    version=version(),
    package_dir={"": "python"},
    packages=["quorix"],
    package_data={"quorix": ["_quorix.pyi", "py.typed"]},
    ext_modules=[Extension("quorix._quorix", sources=[])],
    cmdclass={"build": BuildOutsideSource, "egg_info": EggInfoOutsideSource, "build_ext": CMakeBuildExt},
    zip_safe=False,
)
