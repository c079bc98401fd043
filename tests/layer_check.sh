#!/usr/bin/env bash
# The include rules between the layers (docs/ARCHITECTURE.md), read from the
# #include lines of every C and C++ file of the tree.  Each include is
# resolved as the compiler finds it (beside the including file first, then
# from the top of the tree or include/), so a folder that includes its own
# files by their names alone is seen including its own folder.
#  - every file belongs to a layer: a folder the rules do not know fails, so
#    that a new folder is given its place before it can slip past them;
#  - tables and arithmetic (the ground's constants and helpers, the shared
#    cells, every header of an implementation's folder) never include the
#    mode, the implementation contract or the build's table;
#  - the ground (common/, include/) includes nothing above it;
#  - an implementation's folder includes no other implementation's folder
#    (its tests may include the reference's, which they compare with), and
#    neither the library nor a program;
#  - the library and the shared entry include no implementation's folder and
#    no program;
#  - programs (each folder of a program family, and the program support
#    that all of them share) include no implementation's folder, not the
#    mode (only the trace, implementers/trace.cpp, which prints every step of
#    the one mode as it runs) and not the build's table; a program family
#    includes no other family's folder: what two families share is a unit
#    that one of them builds as a library target, whose header the other
#    includes by its name through that target;
#  - nothing outside a tests/ folder and fuzz/ includes a test header;
#  - no file includes a .c or .cpp file.
#   layer_check.sh <source dir> "<implementation folders>" <reference folder>
set -uo pipefail
cd "$1" || exit 1
read -r -a implementations <<<"$(tr ";" " " <<<"$2")"
reference=$3
impl_re=$(IFS='|'; echo "${implementations[*]}")
families='tools|cli|test/kat_generator|python|implementers|js|examples'
failures=0
fail() {
    echo "FAIL: $1:"
    sed -n 1,20p <<<"$2"
    failures=$((failures + 1))
}

# One line per include: the including file, a tab, the included file as the
# compiler finds it (a path from the top of the tree; as written when it is
# not in the tree, "generated/<name>" for the build's generated headers).
includes=$(find . -path ./build -prune -o -path ./.git -prune -o -path ./node_modules -prune -o \
        -type f \( -name '*.c' -o -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \) -print |
    sed 's|^\./||' | sort | perl -ne '
        chomp(my $file = $_);
        open(my $f, "<", $file) or next;
        (my $dir = $file) =~ s{/?[^/]*$}{};
        while (<$f>) {
            next unless /^\s*#\s*include\s+"([^"]+)"/;
            my $inc = $1;
            my @candidates = ($dir eq "" ? $inc : "$dir/$inc", $inc, "include/$inc");
            my $found = $inc =~ m{/} ? $inc : "generated/$inc";
            for my $c (@candidates) {
                my @parts;
                for my $p (split m{/}, $c) {
                    if ($p eq "..") { pop @parts } elsif ($p ne ".") { push @parts, $p }
                }
                my $path = join("/", @parts);
                if (-f $path) { $found = $path; last }
            }
            print "$file\t$found\n";
        }')
[ -n "$includes" ] || { echo "FAIL: no include found under $1"; exit 1; }
files=$(find . -path ./build -prune -o -path ./.git -prune -o -path ./node_modules -prune -o \
        -type f \( -name '*.c' -o -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \) -print |
    sed 's|^\./||')

# check <what> <files (extended regex)> <forbidden includes (extended regex)> [<allowed (regex)>]
check() {
    local found
    found=$(grep -E "^($2)[^"$'\t'"]*"$'\t'"($3)" <<<"$includes" | grep -vE "${4:-^$}")
    [ -z "$found" ] || fail "$1" "$found"
}

tests="(tests|[a-z0-9_]+/tests)/|fuzz/"
known="($impl_re)/|common/|include/|crypt_hash_shim\.cpp|lib/|support/|($families)/|$tests"
unplaced=$(grep -vE "^($known)" <<<"$files")
[ -z "$unplaced" ] || fail "files in a folder without a layer (give it one in $0)" "$unplaced"

mode='common/quorix_mode\.hpp'
contract='common/(quorix_mode|quorix_impl|implementations)\.hpp'
arithmetic="common/(byte_order|quorix_tables|quorix_schedule|quorix_scalar|circulant_mix|vector_cells|vector_rows|folded_round_keys|ct_checks|always_inline|cpu_features|environment)\.hpp|($impl_re)/[^/]*\.hpp"
programs="($families)/|support/"
check "tables and arithmetic include the mode, the contract or the table" "$arithmetic" "$contract"
check "the ground includes what is above it" "common/|include/" \
    "($impl_re)/|lib/|$programs|$tests"
check "an implementation includes another's folder" "($impl_re)/" "($impl_re)/" \
    "^([a-z0-9_]+)/[^"$'\t'"]*"$'\t'"\1/|^[a-z0-9_]+/tests/[^"$'\t'"]*"$'\t'"$reference/"
check "an implementation includes the library or a program" "($impl_re)/" "lib/|$programs"
check "the library includes an implementation or a program" "lib/|crypt_hash_shim" \
    "($impl_re)/|$programs|$tests"
# A program family's own tests are test code.
family_tests="^[a-z0-9_/]+/tests/"
check "programs include an implementation, the mode or the table" "$programs" \
    "($impl_re)/|$mode|common/implementations\.hpp" \
    "$family_tests|^implementers/trace\.cpp"$'\t'"$mode\$"
check "the program support includes a program" "support/" "($families)/" "$family_tests"
for family in ${families//|/ }; do
    others=$(tr '|' '\n' <<<"$families" | grep -vxF "$family" | paste -sd'|')
    check "$family/ includes another program family's folder" "$family/" "($others)/" "$family_tests"
done
check "units outside the tests include a test header" "($impl_re)/|common/|include/|lib/|$programs|crypt_hash_shim" \
    "$tests" "$family_tests"
check "units include a .c or .cpp file" "" "[^"$'\t'"]*\.c(pp)?\$"
[ "$failures" -eq 0 ] || exit 1
echo "$(wc -l <<<"$files") files, $(wc -l <<<"$includes") includes: the layers include only what is below them (implementations: ${implementations[*]})"
