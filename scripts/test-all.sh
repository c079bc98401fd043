#!/usr/bin/env bash
# Builds and runs every test of the package, after making sure that what the
# tests need is installed.
#
# On a Debian machine it checks the packages below.  Run as root, it installs
# the missing ones; otherwise it prints the one apt-get line that would and
# stops.  It fetches a qemu-x86_64 newer than Debian 12's for the emulated
# check of vaes256 (scripts/fetch-qemu-x86_64.sh).  Then it runs every
# workflow preset of CMakePresets.json, in the order written there: the
# release build with every test (the minutes-long KAT suites included), the
# other compilers and optimisation levels, the sanitizers, the constant-time
# checks, the cross builds (quick selections under qemu-user, i386 on the
# host itself), the Windows build under wine, WebAssembly, the Rust crate
# and the Go module as their users build them, and the fuzz targets.  A
# workflow added to the presets is run here with no other change.
# i386 is left out, with a message, on a host that does not run 32-bit x86
# code.
#
#   scripts/test-all.sh            everything
#   scripts/test-all.sh --quick    the release build's tests without the slow KAT suites
#   scripts/test-all.sh --list     the workflows it would run, in turn, and nothing else
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
    "" | --quick | --list) ;;
    -h | --help)
        sed -n '2,/^$/s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *)
        echo "test-all.sh: unknown option '$1' (try --help)" >&2
        exit 2
        ;;
esac

# The workflows in the presets' order; the i386 tests run the programs
# through the target's own loader, on the host's processor.
list_workflows() {
    local presets workflow
    presets=$(cmake --workflow --list-presets)
    workflows=()
    for workflow in $(sed -n 's/^  "\([^"]*\)".*/\1/p' <<<"$presets"); do
        if [ "$workflow" = i386 ] && ! /usr/i686-linux-gnu/lib/ld-linux.so.2 --version >/dev/null 2>&1; then
            echo "== i386 left out: this host does not run 32-bit x86 programs" >&2
            continue
        fi
        workflows+=("$workflow")
    done
    if [ ${#workflows[@]} -eq 0 ]; then
        echo "test-all.sh: CMakePresets.json lists no workflow" >&2
        exit 1
    fi
}
if [ "${1:-}" = "--list" ]; then
    list_workflows
    printf '%s\n' "${workflows[@]}"
    exit 0
fi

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
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null) || true
    [[ $status == *"install ok installed"* ]] || missing+=("$pkg")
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

list_workflows
for workflow in "${workflows[@]}"; do
    echo "== $workflow =="
    cmake --workflow --preset "$workflow"
done
echo "== all tests passed =="
