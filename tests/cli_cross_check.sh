#!/usr/bin/env bash
# quorix768sum's basic paths on another processor, run under its emulator:
# files, standard input, --bits on partial bytes (also of a file past 2^32
# bytes), a long input that streams over many blocks on two threads, and -c
# with a good and a bad check file.
# The digests are the golden dump's, so a fault in the target's build (byte
# order, word size, bit masking) shows as a wrong line.  Given an
# implementation, --version must name it as the one the library picked by
# itself.
#   cli_cross_check.sh "<emulator>" <quorix768sum> <dump expected output> [<implementation>]
# An emulator of "" runs the program directly.
set -uo pipefail
read -r -a emulator <<<"$1"
Q=$(realpath -- "$2")
golden=$(realpath -- "$3")
expected_impl=${4:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
failures=0

# The golden digest of the test message of N bits.
digest() { sed -n "s/^bits=$1 //p" "$golden"; }
E=$(digest 0)
D7=$(digest 7)
D9=$(digest 9)
D32768=$(digest 32768)
A=5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d84897e5892a2
[ ${#E} -eq 192 ] && [ ${#D7} -eq 192 ] && [ ${#D9} -eq 192 ] && [ ${#D32768} -eq 192 ] ||
    { echo "FAIL: $golden lacks a digest this check needs"; exit 1; }

# t WHAT STATUS STDOUT STDIN ARGS...: runs the program with standard input
# from the file STDIN and compares its status and standard output exactly.
t() {
    local what=$1 want_rc=$2 want_out=$3 input=$4
    shift 4
    timeout 300 "${emulator[@]}" "$Q" "$@" <"$input" >"$tmp/.out" 2>"$tmp/.err"
    local rc=$?
    local out
    out=$(cat "$tmp/.out"; echo x) && out=${out%x}
    if [ "$rc" != "$want_rc" ] || [ "$out" != "$want_out" ]; then
        echo "FAIL: $what (status $rc, expected $want_rc)"
        diff <(printf '%s' "$want_out") <(printf '%s' "$out") | sed 's/^/  stdout /'
        sed 's/^/  stderr /' "$tmp/.err"
        failures=$((failures + 1))
    fi
}

if [ -n "$expected_impl" ]; then
    version=$(env -u QUORIX768_IMPL -u QUORIX768_CPU_DISABLE timeout 300 "${emulator[@]}" "$Q" --version 2>&1)
    grep -x "library .*, implementation $expected_impl" >/dev/null <<<"$version" || {
        echo "FAIL: --version does not name $expected_impl as the implementation in use: $version"
        failures=$((failures + 1))
    }
fi

printf abc >abc
: >empty
printf '\021' >b7           # 0x11: its first 7 bits are the 7-bit test message
printf '\021\224' >b9       # 0x11 0x94: the 9-bit test message and 7 bits more
# The 4096-byte test pattern, byte i = (131 i + 17) mod 256.
python3 -c 'import sys; sys.stdout.buffer.write(bytes((131 * i + 17) % 256 for i in range(4096)))' >pattern

t "files" 0 "$A  abc
$E  empty
" /dev/null abc empty
t "standard input, implicit" 0 "$A  -
" abc
t "standard input as -, between files" 0 "$E  empty
$A  -
$E  empty
" abc empty - empty
# --bits applies to every input of one run: two runs for the two lengths.
t "--bits 7" 0 "QUORIX768-BITS=7 (b7) = $D7
" /dev/null --bits 7 b7
t "--bits 9, file and standard input" 0 "QUORIX768-BITS=9 (b9) = $D9
QUORIX768-BITS=9 (-) = $D9
" b9 --bits 9 b9 -
# A file of 5 GiB (sparse: only its first two bytes are written) opens and
# reads on every target, 32-bit ones included.
cp b9 big && truncate -s 5G big
t "--bits 9 of a file past 2^32 bytes" 0 "QUORIX768-BITS=9 (big) = $D9
" /dev/null --bits 9 big
rm -f big
t "a long input, three times on two threads, in argument order" 0 "$D32768  pattern
$A  abc
$D32768  pattern
$D32768  -
" pattern -j2 pattern abc pattern -

# -c: every form that was written above, then one digest changed.
{
    echo "$A  abc"
    echo "$D32768 *pattern"
    echo "QUORIX768-BITS=7 (b7) = $D7"
    echo "QUORIX768 (empty) = $E"
} >sums
t "-c, every line right" 0 "abc: OK
pattern: OK
b7: OK
empty: OK
" /dev/null -c sums
t "-c from standard input" 0 "abc: OK
pattern: OK
b7: OK
empty: OK
" sums -c
zeros=$(printf '0%.0s' {1..192})
sed "2s/^[0-9a-f]*/$zeros/" sums >bad
t "-c, one digest wrong" 1 "abc: OK
pattern: FAILED
b7: OK
empty: OK
" /dev/null -c bad
grep -q "WARNING: 1 computed checksum did NOT match" "$tmp/.err" ||
    { echo "FAIL: -c with a wrong digest: no warning on standard error"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "quorix768sum: files, standard input, --bits, a long input and -c agree with the golden digests"
