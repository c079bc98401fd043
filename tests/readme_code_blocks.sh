#!/usr/bin/env bash
# The README's C and C++ blocks compile as a reader pastes them, warning-free
# (-Wall -Wextra -Werror): a block with a main() is a whole program, and is
# the example file that the text before it names (examples/NAME.c or .cpp),
# as it is there below its opening comment; any other ```c block is
# statements, compiled as the body of a function after
# #include <quorix/quorix768.h>, so every name it uses must be declared.
#   readme_code_blocks.sh <README> <C compiler> <C++ compiler> <include dir> <source dir>
set -uo pipefail
readme=$1 cc=$2 cxx=$3 include=$4 source=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Each block to $tmp/block<N>.<c|cpp>, with its first line in the README in
# $tmp/block<N>.line and the paragraph before it in $tmp/block<N>.text.
awk -v dir="$tmp" '
    /^```/ && !inside {
        lang = substr($0, 4)
        if (lang == "c" || lang == "cpp") {
            inside = 1; ++n
            file = dir "/block" n "." lang
            printf "" > file
            print NR + 1 > (dir "/block" n ".line")
            print text > (dir "/block" n ".text")
            close(dir "/block" n ".line"); close(dir "/block" n ".text")
        } else {
            skipping = 1
        }
        next
    }
    /^```/ && inside { inside = 0; close(file); text = ""; next }
    /^```/ && skipping { skipping = 0; next }
    inside { print > file; next }
    skipping { next }
    /^[[:space:]]*$/ { blank = 1; next }
    { text = blank ? $0 : text " " $0; blank = 0 }
' "$readme"

# The file without its opening comment (/* ... */ or // lines) and the
# blank lines after it.
body_of() {
    awk '
        NR == 1 && /^\/\*/ { in_block = 1 }
        in_block { if (/\*\//) { in_block = 0; started = 0 }; next }
        !started && /^\/\// { next }
        !started && /^[[:space:]]*$/ { next }
        { started = 1; print }
    ' "$1"
}

blocks=0
for block in "$tmp"/block*.c "$tmp"/block*.cpp; do
    [ -e "$block" ] || continue
    blocks=$((blocks + 1))
    base=${block%.*} lang=${block##*.}
    line=$(cat "$base.line")
    where="$(basename "$readme") line $line"
    if [ "$lang" = c ]; then
        compiler=("$cc" -std=c99 -pedantic -x c)
    else
        compiler=("$cxx" -std=c++17 -x c++)
    fi
    if grep -E '^(int|auto) main\(' "$block" >/dev/null; then
        program=$base.program.$lang
        { echo "#line $line \"$readme\""; cat "$block"; } >"$program"
        example=$(grep -oE "examples/[A-Za-z0-9_]+\.$lang\b" "$base.text" | sort -u)
        if [ "$(wc -w <<<"$example")" != 1 ]; then
            fail "$where: the text before this program names no single example file ($example)"
        elif [ ! -f "$source/$example" ]; then
            fail "$where: $example does not exist"
        elif ! diff -u --label "$example" --label "$where" <(body_of "$source/$example") "$block" >"$tmp/diff"; then
            fail "$where: the program printed differs from $example:"
            cat "$tmp/diff"
        fi
    elif [ "$lang" = c ]; then
        program=$base.wrapped.c
        {
            echo '#include <quorix/quorix768.h>'
            echo 'void readme_block(void);'
            echo 'void readme_block(void) {'
            echo "#line $line \"$readme\""
            cat "$block"
            echo '}'
        } >"$program"
    else
        fail "$where: a C++ block that is no whole program"
        continue
    fi
    if ! "${compiler[@]}" -O2 -Wall -Wextra -Werror -I"$include" -c "$program" -o "$tmp/out.o" >"$tmp/log" 2>&1; then
        fail "$where: does not compile clean:"
        cat "$tmp/log"
    fi
done
[ "$blocks" -gt 0 ] || fail "no C or C++ block found in $readme"
[ "$failures" -eq 0 ] || exit 1
echo "the README's $blocks C and C++ blocks compile clean"
