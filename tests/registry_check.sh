#!/usr/bin/env bash
# The registry's reading of a row (cmake/Quorix.cmake), on made-up rows
# (tests/registry/): for each processor family, which rows are built and
# every fact kept of each, the common ones and those of the family's own
# group; and the rows it refuses, each with its message.
#   registry_check.sh <source dir> <scratch dir> <C++ compiler>
set -uo pipefail
source_dir=$1 scratch=$2 cxx=$3
fixture=$source_dir/tests/registry
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# configure <name> <family> <rows>: the fixture's "row:" lines in $out, the
# configure log in $log, its status in $rc.
configure() {
    rm -rf "${scratch:?}/$1"
    log=$(cmake -S "$fixture" -B "$scratch/$1" -DCMAKE_CXX_COMPILER="$cxx" \
        -DQUORIX_SOURCE_DIR="$source_dir" -DQUORIX_PROCESSOR_FAMILY="$2" -DQUORIX_ROWS="$3" 2>&1)
    rc=$?
    out=$(sed -n 's/^-- row: //p' <<<"$log" | sed 's/ *$//')
}

# facts <row> [<fact> <value>]...: the lines the fixture prints for <row>,
# every fact empty unless given.
facts() {
    local row=$1
    shift
    declare -A given=()
    while [ $# -gt 0 ]; do
        given[$1]=$2
        shift 2
    done
    for fact in CONSTANT_TIME TRACERS VALGRIND LIBRARY_NAMESPACE HASH_ISA FEATURES MASKS ISA_CHECK \
                PROGRAM_ISA PROGRAM_NEEDS OLD_CPUS CAPABLE_CPU CHOSEN_ON; do
        echo "$row $fact ${given[$fact]:-}" | sed 's/ $//'
    done
}

base_common=(CONSTANT_TIME FALSE TRACERS "memcheck;msan" VALGRIND "dump;kat" LIBRARY_NAMESPACE base)
base_x86=("${base_common[@]}" PROGRAM_ISA -mavx2 PROGRAM_NEEDS Avx2 CAPABLE_CPU Haswell)
wide_common=(CONSTANT_TIME TRUE TRACERS "memcheck;msan" LIBRARY_NAMESPACE wide_copy)
wide_x86=("${wide_common[@]}" HASH_ISA "-O2;-mssse3" FEATURES Ssse3 MASKS "ssse3|SSSE3"
          ISA_CHECK "wide/check.sh;shared" OLD_CPUS "core2duo|SSSE3" CAPABLE_CPU Nehalem)
# family|rows|expected lines
cases=(
"x86_64|known base;wide;crypto; built base;wide; reference base
$(facts base "${base_x86[@]}")
$(facts wide "${wide_x86[@]}" CHOSEN_ON "Nehalem;Haswell|aes;Westmere")"
"i386|known base;wide;crypto; built base;wide; reference base
$(facts base "${base_common[@]}")
$(facts wide "${wide_x86[@]}" CHOSEN_ON "Nehalem;Haswell|aes")"
"arm|known base;wide;crypto; built base;wide; reference base
$(facts base "${base_common[@]}")
$(facts wide CONSTANT_TIME TRUE TRACERS msan LIBRARY_NAMESPACE wide_copy \
    HASH_ISA "-O2;-mfpu=neon" FEATURES Neon MASKS "neon|NEON;simd|NEON" ISA_CHECK wide/arm_check.sh \
    CHOSEN_ON cortex-a15)"
"aarch64|known base;wide;crypto; built base;wide; reference base
$(facts base "${base_common[@]}")
$(facts wide "${wide_common[@]}" HASH_ISA -O2 ISA_CHECK "wide/check.sh;shared")"
"ppc64le|known base;wide;crypto; built base;crypto; reference base
$(facts base "${base_common[@]}")
$(facts crypto CONSTANT_TIME TRUE TRACERS "memcheck;msan" LIBRARY_NAMESPACE crypto HASH_ISA -mcpu=power8 \
    FEATURES VecCrypto MASKS "aes|the POWER8 vector crypto instructions")"
)
for case in "${cases[@]}"; do
    family=${case%%|*} expected=${case#*|}
    configure "$family" "$family" "base;wide;crypto"
    [ "$rc" -eq 0 ] || { fail "$family: configuring failed: $(tail -5 <<<"$log")"; continue; }
    [ "$out" = "$expected" ] || fail "$family: the registry holds
$out
expected
$expected
differing in: $(diff <(echo "$expected") <(echo "$out") | grep '^[<>]')"
    echo "$family: $(head -1 <<<"$out")"
done

# rows|message
refusals=(
"base;bad_group|bad_group/: CONSTANT_TIME is a fact of the whole row, not of a FAMILY group"
"base;second_reference|second_reference/: the reference is one row, built for every family"
"base;twice|twice/ declares a second row named twice"
"wide|No implementation row says REFERENCE"
)
for case in "${refusals[@]}"; do
    rows=${case%%|*} message=${case#*|}
    configure refused x86_64 "$rows"
    [ "$rc" -ne 0 ] || fail "rows $rows: configured"
    grep -F -- "$message" <<<"$log" >/dev/null || fail "rows $rows: no '$message' in: $(grep -A3 'Error' <<<"$log" | sed -n 1,8p)"
    echo "rows $rows refused: $message"
done
[ "$failures" -eq 0 ] || exit 1
echo "ok"
