#!/usr/bin/env bash
# Installs the built package into a scratch prefix and uses it as another
# project would: a C program through pkg-config, a C++ program through
# find_package(Quorix768 CONFIG), and a project that adds the source tree
# with add_subdirectory.  Also checks what the shared library exports.
# Nothing here sets LD_LIBRARY_PATH for a program it did not say so for: the
# programs start the way the README tells users to start theirs (an rpath
# into a private prefix, or LD_LIBRARY_PATH named explicitly).
#   install_check.sh <source dir> <build dir> <scratch dir> <cc> <c++>
set -euo pipefail
src=$1 build=$2 scratch=$3 cc=$4 cxx=$5
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name quorix768.pc)")/..
abc=5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d84897e5892a2

for f in include/quorix/quorix768.h include/quorix/quorix768.hpp include/quorix/crypt_hash.h \
         include/quorix/split_steps.h share/doc/quorix_768/LICENSE bin/quorix768sum \
         share/man/man1/quorix768sum.1; do
    [ -f "$prefix/$f" ] || { echo "FAIL: not installed: $f"; exit 1; }
done
out=$(printf abc | "$prefix/bin/quorix768sum")
[ "$out" = "$abc  -" ] || { echo "FAIL: installed quorix768sum: $out"; exit 1; }
so=$(readlink -f "$libdir/libquorix768.so")
soname=$(objdump -p "$so" | awk '/SONAME/ {print $2}')
[ "$soname" = "libquorix768.so.1" ] || { echo "FAIL: SONAME is '$soname'"; exit 1; }
exports=$(nm -D --defined-only "$so" | awk '$2 == "T" {print $3}' | sed 's/@.*//' | sort | tr '\n' ' ')
want="CryptHash CryptHash_768 Quorix_768 quorix768_bit_length quorix768_final quorix768_hash quorix768_hash_many quorix768_hmac quorix768_hmac_final quorix768_hmac_init quorix768_hmac_update quorix768_hmac_wipe quorix768_implementation quorix768_init quorix768_init_named quorix768_lanes quorix768_supported quorix768_update quorix768_update_bits quorix768_update_many quorix768_verify quorix768_version quorix768_wipe "
[ "$exports" = "$want" ] || { echo "FAIL: the shared library exports: $exports"; exit 1; }
# What 1.2 added carries its own symbol version, the rest stays at 1.
symbols=$(nm -D --defined-only "$so")
for f in quorix768_bit_length quorix768_hmac quorix768_hmac_init quorix768_hmac_update \
         quorix768_hmac_final quorix768_hash_many quorix768_update_many quorix768_lanes; do
    grep -q " $f@@QUORIX768_1.2\$" <<<"$symbols" ||
        { echo "FAIL: $f is not at version QUORIX768_1.2"; exit 1; }
done
for f in quorix768_hash quorix768_verify quorix768_wipe quorix768_hmac_wipe; do
    grep -q " $f@@QUORIX768_1.3\$" <<<"$symbols" ||
        { echo "FAIL: $f is not at version QUORIX768_1.3"; exit 1; }
done
grep -q " quorix768_update@@QUORIX768_1\$" <<<"$symbols" ||
    { echo "FAIL: quorix768_update left version QUORIX768_1"; exit 1; }

# Which libquorix768.so.1 a program loads: the one in the scratch prefix.
loads_from_prefix() {
    local loaded
    loaded=$(env -u LD_LIBRARY_PATH ldd "$1" | awk '$1 == "libquorix768.so.1" {print $3}')
    [ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$so" ] ||
        { env -u LD_LIBRARY_PATH ldd "$1"; echo "FAIL: $1 does not load $so"; exit 1; }
}

# C through pkg-config, against the shared and the static library.  A
# private prefix is outside the loader's search path: the program carries an
# rpath to it, or is started with LD_LIBRARY_PATH.
export PKG_CONFIG_PATH=$libdir/pkgconfig
unset LD_LIBRARY_PATH
"$cc" -std=c99 -pedantic-errors -Wall -Wextra -o "$scratch/c_shared" "$src/examples/quorix768sum_mini.c" \
    $(pkg-config --cflags --libs quorix768) -Wl,-rpath,"$(pkg-config --variable=libdir quorix768)"
loads_from_prefix "$scratch/c_shared"
out=$(printf abc | "$scratch/c_shared")
[ "$out" = "$abc" ] || { echo "FAIL: C consumer (shared, rpath): $out"; exit 1; }
"$cc" -std=c99 -pedantic-errors -Wall -Wextra -o "$scratch/c_no_rpath" "$src/examples/quorix768sum_mini.c" \
    $(pkg-config --cflags --libs quorix768)
out=$(printf abc | LD_LIBRARY_PATH=$libdir "$scratch/c_no_rpath")
[ "$out" = "$abc" ] || { echo "FAIL: C consumer (shared, LD_LIBRARY_PATH): $out"; exit 1; }
"$cc" -std=c99 -pedantic-errors -o "$scratch/c_static" "$src/examples/quorix768sum_mini.c" \
    $(pkg-config --cflags quorix768) "$libdir/libquorix768.a"
out=$(printf abc | "$scratch/c_static")
[ "$out" = "$abc" ] || { echo "FAIL: C consumer (static, no C++ runtime): $out"; exit 1; }

# The split steps link next to the library without a clash.
cat >"$scratch/steps.c" <<'C'
#include <quorix/quorix768.h>
#include <quorix/split_steps.h>
int main(void) {
    unsigned char d[96];
    cell128 y = gf128_mul_alpha_aa_MC4_st(0, 0x8000000000000000u);
    return CryptHash(768, (const unsigned char *)"", 0, d) != 0 || y.low != 0x87;
}
C
"$cc" -std=c99 -Werror -o "$scratch/steps" "$scratch/steps.c" -I"$prefix/include" \
    "$libdir/libquorix768_split_steps.a" "$libdir/libquorix768.a"
"$scratch/steps" || { echo "FAIL: split steps next to the library"; exit 1; }

# C++ through find_package, and the same project through add_subdirectory.
mkdir -p "$scratch/consumer"
cat >"$scratch/consumer/CMakeLists.txt" <<CM
cmake_minimum_required(VERSION 3.25)
project(consumer LANGUAGES C CXX)
# No standard set here: the package's target must ask for what its C++
# header needs (clang 14 defaults to C++14).
if(USE_SUBDIRECTORY)
  add_subdirectory("$src" quorix)
else()
  find_package(Quorix768 1.0 CONFIG REQUIRED)
endif()
add_executable(hash_abc "$src/examples/hash_abc.cpp")
target_link_libraries(hash_abc PRIVATE Quorix768::quorix768)
add_executable(sum_mini "$src/examples/quorix768sum_mini.c")
target_link_libraries(sum_mini PRIVATE Quorix768::quorix768)
CM
for mode in package subdirectory; do
    flag=OFF
    [ $mode = subdirectory ] && flag=ON
    cmake -S "$scratch/consumer" -B "$scratch/consumer-$mode" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_PREFIX_PATH="$prefix" -DUSE_SUBDIRECTORY=$flag >"$scratch/$mode.log" 2>&1 ||
        { cat "$scratch/$mode.log"; echo "FAIL: configuring the $mode consumer"; exit 1; }
    cmake --build "$scratch/consumer-$mode" --target hash_abc sum_mini >>"$scratch/$mode.log" 2>&1 ||
        { cat "$scratch/$mode.log"; echo "FAIL: building the $mode consumer"; exit 1; }
    # CMake gives programs in a build tree an rpath to the libraries they link.
    [ $mode = package ] && loads_from_prefix "$scratch/consumer-$mode/hash_abc"
    out=$("$scratch/consumer-$mode/hash_abc" | sed -n 1p)
    [ "$out" = "$abc" ] || { echo "FAIL: C++ consumer ($mode): $out"; exit 1; }
    out=$(printf abc | "$scratch/consumer-$mode/sum_mini")
    [ "$out" = "$abc" ] || { echo "FAIL: C consumer ($mode): $out"; exit 1; }
done

# A C-only project takes the package too: the C++ standard its target
# carries concerns C++ sources only.
mkdir -p "$scratch/c_consumer"
cat >"$scratch/c_consumer/CMakeLists.txt" <<CM
cmake_minimum_required(VERSION 3.25)
project(c_consumer LANGUAGES C)
find_package(Quorix768 1.2 CONFIG REQUIRED)
add_executable(sum_mini "$src/examples/quorix768sum_mini.c")
target_link_libraries(sum_mini PRIVATE Quorix768::quorix768)
CM
{ cmake -S "$scratch/c_consumer" -B "$scratch/c_consumer-build" -G Ninja -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_PREFIX_PATH="$prefix" && cmake --build "$scratch/c_consumer-build"; } >"$scratch/c_only.log" 2>&1 ||
    { cat "$scratch/c_only.log"; echo "FAIL: the C-only consumer"; exit 1; }
out=$(printf abc | "$scratch/c_consumer-build/sum_mini")
[ "$out" = "$abc" ] || { echo "FAIL: C-only consumer: $out"; exit 1; }
echo ok
