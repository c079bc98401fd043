#!/usr/bin/env bash
# The include rules between the layers (docs/ARCHITECTURE.md), read from the
# sources' #include lines:
#  - tables and arithmetic (the constants, the scalar and vector cells, the
#    folded key tables, each implementation's cell header) never include the
#    mode, the implementation contract or the build's table;
#  - programs (tools/, cli/, the KAT generator, the Python module) include
#    no implementation's folder and not the mode: they reach a hash through
#    the C entry points or the library;
#  - nothing outside a tests/ folder includes a test header.
#   layer_check.sh <source dir> "<implementation folders>"
set -uo pipefail
cd "$1" || exit 1
implementations=$(tr " ;" "||" <<<"$2")
failures=0
# check <what> <forbidden include pattern> <files...>
check() {
    local what=$1 pattern=$2
    shift 2
    local found
    found=$(grep -HnE "^#include \"($pattern)" "$@" 2>/dev/null)
    if [ -n "$found" ]; then
        echo "FAIL: $what:"
        echo "$found"
        failures=$((failures + 1))
    fi
}
mode='common/(quorix_mode|quorix_impl|implementations)\.hpp'
check "tables and arithmetic include the mode" "$mode" \
    common/{byte_order,quorix_tables,quorix_schedule,quorix_scalar,circulant_mix,vector_cells,vector_rows,folded_round_keys}.hpp \
    */*_cell.hpp ct/ct_slice.hpp
check "programs include an implementation or the mode" "($implementations)/|common/quorix_mode\.hpp" \
    $(find tools cli test/kat_generator python -name '*.[ch]pp')
check "units outside the tests include a test header" "(tests|[a-z0-9]+/tests)/" \
    $(find . -path ./build -prune -o -path '*/tests' -prune -o -path ./fuzz -prune -o \
        -name '*.[ch]pp' -print)
[ "$failures" -eq 0 ] || exit 1
echo "the layers include only what is below them (implementations: ${implementations//|/ })"
