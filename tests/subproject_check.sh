#!/usr/bin/env bash
# The package as a subproject: a tiny parent that sets no build type adds the
# source tree with add_subdirectory and links the static library.  It gets
# the library only (no program of the package is even a target), its hash
# units are built with -O3 while the parent's own code has no optimisation
# flag, its program computes the right digest, and its install holds the
# library, the headers and the package files and nothing else.  Asked for
# with QUORIX_LIBRARY_ONLY=OFF, the programs come back.
#   subproject_check.sh <source dir> <scratch dir> <cc> <c++> [<toolchain file> "<emulator>"]
set -uo pipefail
src=$1 scratch=$2 cc=$3 cxx=$4 toolchain=${5:-}
read -r -a emulator <<<"${6:-}"
rm -rf "$scratch"
mkdir -p "$scratch/parent"
abc=5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d84897e5892a2
fail() {
    echo "FAIL: $*"
    exit 1
}

cat >"$scratch/parent/CMakeLists.txt" <<CM
cmake_minimum_required(VERSION 3.25)
project(parent LANGUAGES C CXX)
add_subdirectory("$src" quorix)
add_executable(sum_mini "$src/examples/quorix768sum_mini.c")
target_link_libraries(sum_mini PRIVATE Quorix768::quorix768_static)
CM
compilers=(-DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx")
[ -n "$toolchain" ] && compilers=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
configure() {  # build folder, extra arguments
    local dir=$1
    shift
    cmake -S "$scratch/parent" -B "$dir" -G Ninja "${compilers[@]}" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" \
        >"$dir.log" 2>&1 || { cat "$dir.log"; fail "configuring the parent project $*"; }
}

build=$scratch/build
configure "$build"
cmake --build "$build" -j 2 >>"$build.log" 2>&1 || { cat "$build.log"; fail "building the parent project"; }

# Only the library: none of the package's programs, its object or its module.
extra=$(cd "$build" && find . -name CMakeFiles -prune -o -type f \( -name 'kat_*' -o -name 'bench_*' -o -name 'dump_*' -o \
    -name 'quorix768sum*' -o -name Quorix_768.o -o -name '*.cpython*' -o -name lib_tests \) -print | sort)
[ -z "$extra" ] || fail "the subproject builds more than the library: $(echo $extra)"

# The last optimisation flag of every compile of the package's units is -O3;
# the parent's own unit has none (no build type), so the -O3 is the
# package's doing.
python3 - "$build/compile_commands.json" "$src" <<'PY' || exit 1
import json, os, shlex, sys
entries = json.load(open(sys.argv[1]))
src = os.path.realpath(sys.argv[2])
package = parent = 0
for e in entries:
    path = os.path.realpath(e["file"])
    levels = [a for a in shlex.split(e["command"]) if a.startswith("-O")]
    if path.endswith("examples/quorix768sum_mini.c"):
        parent += 1
        if levels:
            sys.exit(f"FAIL: the parent's unit is built with {levels}: the check proves nothing")
    elif path.startswith(src + os.sep):
        package += 1
        if not levels or levels[-1] != "-O3":
            sys.exit(f"FAIL: {os.path.relpath(path, src)} is built with {levels or 'no -O flag'}")
if package == 0 or parent != 1:
    sys.exit("FAIL: the compile commands hold none of the package's units")
PY

program=$build/sum_mini
[ -e "$program.exe" ] && program=$program.exe  # a Windows build
out=$(printf abc | "${emulator[@]}" "$program") || fail "the parent's program failed"
out=${out%$'\r'}  # the example writes text: CR LF on Windows
[ "$out" = "$abc" ] || fail "the parent's program printed '$out'"

# The parent's install: the library, its headers and its package files (and
# on Windows the DLL, in bin/ as executables find it).
cmake --install "$build" --prefix "$scratch/prefix" >>"$build.log" 2>&1 || { cat "$build.log"; fail "installing"; }
allowed='^(include/quorix/[a-z0-9_]+\.hp?p?|bin/libquorix768\.dll|lib[^/]*/([^/]+/)?(libquorix768[^/]*|cmake/Quorix768/[^/]+|pkgconfig/quorix768\.pc)|share/doc/quorix_768/LICENSE)$'
installed=$(cd "$scratch/prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
for want in include/quorix/quorix768.h include/quorix/quorix768.hpp share/doc/quorix_768/LICENSE; do
    grep -qx "$want" <<<"$installed" || fail "not installed: $want"
done
grep -q 'pkgconfig/quorix768\.pc$' <<<"$installed" || fail "not installed: quorix768.pc"
grep -q 'cmake/Quorix768/Quorix768Config\.cmake$' <<<"$installed" || fail "not installed: the CMake package"
unexpected=$(grep -Ev "$allowed" <<<"$installed")
[ -z "$unexpected" ] || fail "the parent's install holds more than the library: $(echo $unexpected)"

# Asked for, the programs are there again (configured only).
configure "$scratch/build-everything" -DQUORIX_LIBRARY_ONLY=OFF
# The list is read whole before it is searched: a search that stopped at its
# match would leave ninja writing into a closed pipe.
targets=$(ninja -C "$scratch/build-everything" -t targets all) || fail "ninja cannot list the targets"
grep -q '^quorix768sum:' <<<"$targets" ||
    fail "QUORIX_LIBRARY_ONLY=OFF does not bring quorix768sum back"
echo "subproject: library only, hash units at -O3, digest right, install holds the library alone"
