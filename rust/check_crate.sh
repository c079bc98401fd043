#!/usr/bin/env bash
# Builds and tests the crate as a user does, offline, with the crates of
# Debian's registry (.cargo/config.toml).
#   check_crate.sh debian WORK_DIR          Debian's cargo and rustc (the crate's minimum
#                                           version): the tests, the benchmark's check pass
#                                           and the documentation
#   check_crate.sh path WORK_DIR            the same with the toolchain first on PATH;
#                                           status 77 when that is Debian's too
#   check_crate.sh installed WORK_DIR LIBDIR  the tests with the feature system-library,
#                                           over the library installed in LIBDIR
#   check_crate.sh user WORK_DIR            a project of its own that depends on the crate
#                                           by path and runs examples/hash_abc.rs, whose
#                                           lines the README shows
# Build output goes to WORK_DIR. The dependencies are resolved afresh from
# Debian's registry by each run, so the source tree gets only the crate's
# Cargo.lock (ignored by git), as it does for a user.
set -euo pipefail
crate=$(cd "$(dirname "$0")" && pwd)
mode=$1
mkdir -p "$2"
work=$(cd "$2" && pwd)

debian_toolchain() {
    cargo=/usr/bin/cargo
    export RUSTC=/usr/bin/rustc RUSTDOC=/usr/bin/rustdoc
}

case $mode in
debian | installed | user) debian_toolchain ;;
path)
    cargo=$(command -v cargo)
    unset RUSTC RUSTDOC
    if [ "$("$cargo" --version)" = "$(/usr/bin/cargo --version)" ] &&
        [ "$(rustc --version)" = "$(/usr/bin/rustc --version)" ]; then
        echo "The toolchain on PATH is Debian's own: tested by the debian run"
        exit 77
    fi
    ;;
*)
    echo "check_crate.sh: unknown mode '$mode'" >&2
    exit 2
    ;;
esac
echo "$mode: $("$cargo" --version), $(${RUSTC:-rustc} --version)"
export CARGO_TARGET_DIR=$work/target-$mode

case $mode in
debian | path)
    cd "$crate"
    "$cargo" test --offline
    "$cargo" test --offline --benches
    "$cargo" doc --offline --no-deps
    ;;
installed)
    libdir=$3
    cd "$crate"
    PKG_CONFIG_PATH=$libdir/pkgconfig LD_LIBRARY_PATH=$libdir \
        "$cargo" test --offline --features system-library
    ;;
user)
    project=$work/user-project
    rm -rf "$project"
    mkdir -p "$project/src" "$project/.cargo"
    cat >"$project/Cargo.toml" <<EOF
[package]
name = "hash-abc"
version = "0.1.0"
edition = "2021"

[dependencies]
quorix768 = { path = "$crate" }
EOF
    cp "$crate/.cargo/config.toml" "$project/.cargo/"
    cp "$crate/examples/hash_abc.rs" "$project/src/main.rs"
    cd "$project"
    "$cargo" run --offline --quiet >out.txt
    cat out.txt
    lines=$(wc -l <out.txt)
    [ "$lines" -eq 2 ] || { echo "the example printed $lines lines, not 2" >&2; exit 1; }
    while read -r line; do
        if [ "$(grep -cFx "    $line" "$crate/../README.md" || true)" -eq 0 ]; then
            echo "README.md does not show the example's line $line" >&2
            exit 1
        fi
    done <out.txt
    ;;
esac
