#!/usr/bin/env bash
# Without GoogleTest the tests do not pass by finding none: the package,
# configured as a user's machine without it would (find_package(GTest)
# disabled), still configures, and running its tests fails with
# the reason and the package to install.
#   no_gtest_check.sh <source dir> <scratch dir> <cc> <c++>
set -uo pipefail
src=$1 scratch=$2 cc=$3 cxx=$4
rm -rf "$scratch"
cmake -S "$src" -B "$scratch" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$scratch.log" 2>&1 ||
    { cat "$scratch.log"; echo "FAIL: without GoogleTest the package does not configure"; exit 1; }
grep -q "GoogleTest not found (Debian package libgtest-dev)" "$scratch.log" ||
    { cat "$scratch.log"; echo "FAIL: configuring says nothing about GoogleTest"; exit 1; }
(cd "$scratch" && ctest --output-on-failure) >"$scratch.ctest" 2>&1
rc=$?
[ "$rc" -ne 0 ] || { cat "$scratch.ctest"; echo "FAIL: ctest passes without GoogleTest"; exit 1; }
grep -q "The tests need GoogleTest: install it (Debian: apt-get install libgtest-dev)" "$scratch.ctest" ||
    { cat "$scratch.ctest"; echo "FAIL: ctest does not say what is missing"; exit 1; }
echo "without GoogleTest: configure says so, ctest fails with status $rc naming libgtest-dev"
