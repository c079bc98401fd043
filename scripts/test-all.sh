#!/usr/bin/env bash
# Builds and runs every test of the package, after making sure that what the
# tests need is installed.
#
# On a Debian machine it checks the packages below.  Run as root, it installs
# the missing ones; otherwise it prints the one apt-get line that would and
# stops.  It fetches a qemu-x86_64 newer than Debian 12's for the emulated
# check of vaes256 (scripts/fetch-qemu-x86_64.sh).  Then it runs, in turn:
# the release build with every test (the minutes-long KAT suites included),
# the clang build, the unoptimised build, the AddressSanitizer/
# UndefinedBehaviorSanitizer build, the ThreadSanitizer build, the
# constant-time checks on -O2 and -Os builds under memcheck (gcc) and on
# -O3, -O2 and -Os builds under MemorySanitizer (clang), the cross
# builds for aarch64, s390x (big-endian), ppc64le, riscv64 and armhf under
# qemu-user and for i386 on the host itself (quick selections only:
# emulation is slow; i386 is left out, with a message, on a host that does
# not run 32-bit x86 code), the Windows build (mingw-w64) under wine, the
# WebAssembly build with the npm package, the Rust crate and the Go module
# built and tested as their users build them, and the fuzz targets for a
# bounded number of runs.
#
#   scripts/test-all.sh            everything
#   scripts/test-all.sh --quick    the release build's tests without the slow KAT suites
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    g++ clang cmake ninja-build pkg-config   # compilers and build tools
    libgtest-dev libssl-dev                  # unit tests; OpenSSL's SM3 and peers as references
    qemu-user                                # older x86 processors and the cross builds, emulated
    valgrind                                 # constant-time and memory checks
    g++-aarch64-linux-gnu                    # the portable and armv8 builds for aarch64
    g++-s390x-linux-gnu                      # the portable build for a big-endian processor
    g++-powerpc64le-linux-gnu                # the portable builds for POWER, RISC-V,
    g++-riscv64-linux-gnu                    #   32-bit Arm and 32-bit x86 (GoogleTest is
    g++-arm-linux-gnueabihf                  #   built for each from libgtest-dev's sources)
    g++-i686-linux-gnu
    g++-mingw-w64-x86-64-posix wine wine64   # the Windows build, its tests under wine
    libclang-rt-14-dev                       # libFuzzer and the sanitizers' runtime for clang
    python3-dev pybind11-dev python3-pytest  # the Python module and its tests
    python3-dask python3-distributed         # the Dask example's test
    python3-venv python3-setuptools          # pip install . and the wheel, in
    python3-wheel python3-build              #   virtual environments, offline
    emscripten chromium                      # WebAssembly, the npm package and its page
    cargo rustc golang-go                    # the Rust crate and the Go module, with the
    librust-digest-dev librust-hmac-dev      #   crates of Debian's registry, offline
    librust-sha2-dev librust-serde-json-dev
    librust-cmake-dev
)

missing=()
for pkg in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        echo "== installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    else
        echo "Missing Debian packages. Install them with:"
        echo "    sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
fi

# Debian 12's qemu-x86_64 gets the 256-bit AES round wrong, so the emulated
# check of vaes256 compares digests only with a newer one (see the script).
if qemu_x86_64=$(scripts/fetch-qemu-x86_64.sh build/emulators); then
    export QUORIX_QEMU_X86_64=$qemu_x86_64
else
    echo "== no qemu-x86_64 that runs 256-bit VAES right: vaes256's emulated digests are not compared"
fi

if [ "${1:-}" = "--quick" ]; then
    cmake --preset release && cmake --build --preset release && ctest --preset release -LE slow
    exit
fi

# The i386 tests run the programs through the target's own loader, on the
# host's processor.
i386=i386
if ! /usr/i686-linux-gnu/lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    echo "== i386 left out: this host does not run 32-bit x86 programs"
    i386=
fi

for workflow in release clang O0 sanitize tsan memcheck-O2 memcheck-Os msan msan-O2 msan-Os aarch64 s390x ppc64le riscv64 armhf $i386 windows wasm bindings fuzz; do
    echo "== $workflow =="
    cmake --workflow --preset "$workflow"
done
echo "== all tests passed =="
