#!/usr/bin/env bash
# The Windows build, checked from Linux (programs under wine).
#   windows_check.sh sum <quorix768sum runner>
#       quorix768sum as a user meets it: bytes in and out unchanged (CR LF
#       and ^Z are data, lines end in LF alone), the messages of the Linux
#       build (usage errors as GNU getopt words them, write errors), check
#       files, statuses and the order of -j; names outside the code page
#       (UTF-8 in a UTF-8 locale): hashed, written and read back as the same
#       bytes as on Linux, shown as themselves on a console, and a check-file
#       name that is not UTF-8 refused on its own line
#   windows_check.sh bench <bench runner>
#       the benchmark's processor time runs at the clock's real rate: its
#       nanoseconds per byte agree with its time-stamp-counter ticks per
#       byte for a counter of 0.2 to 10 GHz (a clock read in the wrong unit
#       is off by a factor of 1000)
#   windows_check.sh implementers <trace runner> <vectors runner> <katcheck runner>
#       the implementers' programs read and write files whose names are
#       outside the code page
#   windows_check.sh mini <quorix768sum_mini runner>
#       the example reads standard input in binary mode (CR LF and ^Z are
#       data)
#   windows_check.sh exports <objdump> <dll> <version script>
#       the DLL exports exactly the names the version script makes global
#   windows_check.sh alone <objdump> <program.exe>...
#       each program needs no DLL but the system's own (no C or C++
#       runtime, no winpthread beside it)
# Exit 0 on success, 1 on failure.
set -uo pipefail
# Names are UTF-8 here, as on Linux: the programs must not depend on the
# code page that wine derives from the locale.
export LC_ALL=C.UTF-8
mode=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

case $mode in
sum)
    Q=$1
    cd "$tmp" || exit 1
    E=0940355ee94120c571c3d7e790796cefabec20ced84a19ce323f91ec4e65774f4b3d1e3b3cc2c6a89f8b47d1846fe7a37fb7d5bdc623e03bbd95ba94aebc4524c69c3f4da0a0897e25760c95865849e620f1cc2c950da9fc043d76f4fd776bd5
    A=5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d84897e5892a2
    # "a\r\nb\x1a\n", as the Linux build hashes it.
    TRY="Try 'quorix768sum --help' for more information.\n"
    C=b7d033bcd017162484f6d68878f244256a2a7ad68f98059c89191897958daa0b7e9e3d62f4f6765041c12aec71c638c283168043b79718afe4731cdf28af32f6af341dcdc35b73f27604a6ab965e1675422cc75a9aa3c36f561f33bfe7be9ef7
    printf abc >abc
    : >empty
    printf 'a\r\nb\032\n' >crlf
    mkdir dir
    printf '%s  abc\n' "$A" >good.sum
    printf '%s  abc\n%s  empty\n' "$E" "$E" >bad.sum
    # Names outside the code page (Cyrillic, Japanese) and inside it but not
    # ASCII, with a check file naming them, as the Linux build writes it.
    printf abc >дом.bin
    printf abc >ünï.txt
    printf abc >日本.txt
    printf '%s  дом.bin\n%s  ünï.txt\n%s  日本.txt\n' "$A" "$A" "$A" >names.sum
    printf '%s  caf\351\n' "$A" >latin1.sum
    # case: what|status|standard input|arguments|standard output|standard error
    # (\n, \r and \032 in the fields are printf escapes)
    cases=(
        "standard input, bytes as they are|0|crlf||$C  -\n|"
        "a file read in binary mode|0||crlf|$C  crlf\n|"
        "several files, in order with -j|0||-j 3 abc empty crlf abc|$A  abc\n$E  empty\n$C  crlf\n$A  abc\n|"
        "tag form|0||--tag abc|QUORIX768 (abc) = $A\n|"
        "a directory|1||dir abc|$A  abc\n|quorix768sum: dir: Is a directory\n"
        "a missing file|1||nosuch||quorix768sum: nosuch: No such file or directory\n"
        "a directory as the check file|1||-c dir||quorix768sum: dir: Is a directory\n"
        "a check file that matches|0||-c good.sum|abc: OK\n|"
        "a check file that does not|1||-c bad.sum|abc: FAILED\nempty: OK\n|quorix768sum: WARNING: 1 computed checksum did NOT match\n"
        "a check file with CR LF lines|0||-c crlf.sum|abc: OK\n|"
        "an unknown short option|1||-x||quorix768sum: invalid option -- 'x'\n$TRY"
        "an unknown long option|1||--bogus=3||quorix768sum: unrecognized option '--bogus=3'\n$TRY"
        "a missing argument|1||abc --jobs||quorix768sum: option '--jobs' requires an argument\n$TRY"
        "an argument where none is taken|1||--ta=1 abc||quorix768sum: option '--tag' doesn't allow an argument\n$TRY"
        "an ambiguous abbreviation|1||--bi=3||quorix768sum: option '--bi=3' is ambiguous; possibilities: '--binary' '--bits'\n$TRY"
        "names outside the code page|0||дом.bin ünï.txt 日本.txt|$A  дом.bin\n$A  ünï.txt\n$A  日本.txt\n|"
        "a tag line with such a name|0||--tag дом.bin|QUORIX768 (дом.bin) = $A\n|"
        "a check file naming them|0||-c names.sum|дом.bin: OK\nünï.txt: OK\n日本.txt: OK\n|"
        "such a name missing|1||нет.bin||quorix768sum: нет.bin: No such file or directory\n"
        "a check-file name that is not UTF-8|1||-c latin1.sum|caf\351: FAILED open or read\n|quorix768sum: 'caf'\$'\\\\351': Invalid or incomplete multibyte or wide character\nquorix768sum: WARNING: 1 listed file could not be read\n"
    )
    printf '%s  abc\r\n' "$A" >crlf.sum
    for c in "${cases[@]}"; do
        IFS='|' read -r what want_rc input args want_out want_err <<<"$c"
        # shellcheck disable=SC2086
        "$Q" $args <"${input:-/dev/null}" >out 2>err
        rc=$?
        printf "$want_out" >want_out
        printf "$want_err" >want_err
        if [ "$rc" != "$want_rc" ] || ! cmp -s want_out out || ! cmp -s want_err err; then
            fail "$what: status $rc (expected $want_rc)"
            diff want_out out | sed -n 's/^/  stdout /;1,5p' | cat -A
            diff want_err err | sed -n 's/^/  stderr /;1,5p' | cat -A
        fi
    done
    # On a console (wine's, on a terminal of its own) a name shows as
    # itself, whatever the console's code page.
    if command -v script >/dev/null; then
        script -qec "$(printf '%q ' "$Q" дом.bin ünï.txt)" /dev/null </dev/null >screen 2>&1
        for name in дом.bin ünï.txt; do
            grep -F "  $name" screen >/dev/null ||
                fail "the console does not show $name: $(head -c 400 screen | cat -v)"
        done
    fi
    # A full device: the failure is said, in the Linux words.
    if [ -w /dev/full ]; then
        "$Q" abc >/dev/full 2>err
        rc=$?
        [ "$rc" = 1 ] && [ "$(cat err)" = "quorix768sum: write error: No space left on device" ] ||
            fail "standard output on /dev/full: status $rc, $(head -c 200 err)"
    fi
    ;;
bench)
    "$1" x 1 1 >"$tmp/rows" 2>"$tmp/err" || fail "exit status $?: $(head -c 200 "$tmp/err")"
    # Sizes of 4096 bytes and more, where the ticks per byte have two digits.
    awk -F, 'NR > 1 && $2 >= 4096 {
        r = $5 / $6
        if (r < 0.1 || r > 5) { print "size " $2 ": " $5 " ns and " $6 " ticks per byte"; bad = 1 }
        n++
    } END { if (n != 4) print n " rows of 4096 bytes or more"; exit bad || n != 4 }' "$tmp/rows" ||
        fail "processor time and the counter disagree"
    ;;
implementers)
    trace=$1 vectors=$2 katcheck=$3
    cd "$tmp" || exit 1
    printf abc >дом.bin
    "$trace" 616263 24 >want 2>err || fail "trace 616263 24: $(cat err)"
    "$trace" --file дом.bin >got 2>err || fail "trace --file дом.bin: $(cat err)"
    cmp -s want got || fail "trace --file дом.bin differs from trace 616263 24"
    "$trace" --file нет.bin >/dev/null 2>err
    [ "$(cat err)" = "quorix768_trace: нет.bin: No such file or directory" ] || fail "trace, missing file: $(cat err)"
    echo old >ünï.json
    "$vectors" ünï.json 2>err || fail "vectors ünï.json: $(cat err)"
    "$vectors" >stdout.json 2>err || fail "vectors: $(cat err)"
    cmp -s stdout.json ünï.json || fail "ünï.json differs from standard output"
    [ "$(ls | grep -c '^ünï\.json')" = 1 ] || fail "a temporary file was left: $(ls)"
    printf 'Msg_Len = 0\nMsg = \nDst_Len = 768\nDst = %s\n\n' \
        "$(tr a-f A-F <<<0940355ee94120c571c3d7e790796cefabec20ced84a19ce323f91ec4e65774f4b3d1e3b3cc2c6a89f8b47d1846fe7a37fb7d5bdc623e03bbd95ba94aebc4524c69c3f4da0a0897e25760c95865849e620f1cc2c950da9fc043d76f4fd776bd5)" >日本.txt
    "$katcheck" 日本.txt >out 2>err || fail "katcheck 日本.txt: $(cat out err)"
    [ "$(cat out)" = "日本.txt: 1 record, 0 wrong, 0 malformed" ] || fail "katcheck 日本.txt: $(cat out)"
    ;;
mini)
    cd "$tmp" || exit 1
    printf 'a\r\nb\032\n' >crlf
    C=b7d033bcd017162484f6d68878f244256a2a7ad68f98059c89191897958daa0b7e9e3d62f4f6765041c12aec71c638c283168043b79718afe4731cdf28af32f6af341dcdc35b73f27604a6ab965e1675422cc75a9aa3c36f561f33bfe7be9ef7
    "$1" <crlf >out 2>err || fail "status $?: $(cat err)"
    # Its output is text: a Windows line end is no fault.
    [ "$(tr -d '\r' <out)" = "$C" ] || fail "standard input was not read as bytes: $(cat out)"
    ;;
exports)
    objdump=$1 dll=$2 map=$3
    sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$map" | sort >"$tmp/want"
    "$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' |
        sort >"$tmp/got"
    [ -s "$tmp/want" ] || fail "no names read from $map"
    cmp -s "$tmp/want" "$tmp/got" || fail "exports differ from $map: $(diff "$tmp/want" "$tmp/got" | sed -n 1,5p)"
    echo "$(wc -l <"$tmp/got") names exported"
    ;;
alone)
    objdump=$1
    shift
    for exe in "$@"; do
        other=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
            grep -viE '^(kernel32|msvcrt|advapi32|user32|ntdll|ws2_32|bcrypt|shell32|api-ms-win-.*)\.dll$')
        [ -z "$other" ] || fail "$(basename "$exe") needs $(echo $other)"
    done
    echo "$# programs need only system DLLs"
    ;;
*)
    echo "unknown mode $mode"
    exit 1
    ;;
esac
[ "$failures" -eq 0 ] || exit 1
echo "ok"
