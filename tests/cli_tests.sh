#!/usr/bin/env bash
# quorix768sum as a user meets it, through the real binary: output lines and
# escaped names, standard input and devices, check files in every form,
# summary warnings, exit statuses, write errors, usage errors and -j order.
#   cli_tests.sh <quorix768sum>
set -uo pipefail
Q=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1

# Known answers: the empty message and "abc".
E=0940355ee94120c571c3d7e790796cefabec20ced84a19ce323f91ec4e65774f4b3d1e3b3cc2c6a89f8b47d1846fe7a37fb7d5bdc623e03bbd95ba94aebc4524c69c3f4da0a0897e25760c95865849e620f1cc2c950da9fc043d76f4fd776bd5
A=5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d84897e5892a2
P=quorix768sum
failures=0

# t WHAT STATUS STDOUT STDERR ARGS...: runs the program with standard input
# from $IN (default /dev/null; "closed": closed) and compares all three
# exactly.
IN=/dev/null
t() {
    local what=$1 want_rc=$2 want_out=$3 want_err=$4
    shift 4
    if [ "$IN" = closed ]; then
        "$Q" "$@" <&- >"$tmp/.out" 2>"$tmp/.err"
    else
        "$Q" "$@" <"$IN" >"$tmp/.out" 2>"$tmp/.err"
    fi
    local rc=$?
    local out err
    out=$(cat "$tmp/.out"; echo x) && out=${out%x}
    err=$(cat "$tmp/.err"; echo x) && err=${err%x}
    if [ "$rc" != "$want_rc" ] || [ "$out" != "$want_out" ] || [ "$err" != "$want_err" ]; then
        echo "FAIL: $what (status $rc, expected $want_rc)"
        diff <(printf '%s' "$want_out") <(printf '%s' "$out") | sed 's/^/  stdout /'
        diff <(printf '%s' "$want_err") <(printf '%s' "$err") | sed 's/^/  stderr /'
        failures=$((failures + 1))
    fi
}

printf abc >'a b'
printf abc >'back\slash'
printf abc >$'new\nline'
printf abc >$'cr\rx'
: >empty
mkdir dir
printf abc >abc

# ---------------------------------------------------------------- computing
t "text lines; names with a backslash, line feed or carriage return escaped" 0 \
  "$A  a b
\\$A  back\\\\slash
\\$A  new\\nline
\\$A  cr\\rx
" "" 'a b' 'back\slash' $'new\nline' $'cr\rx'
t "binary form" 0 "$A *a b
\\$A *back\\\\slash
" "" -b 'a b' 'back\slash'
t "the last of -b and -t counts" 0 "$A  a b
" "" -b -t 'a b'
t "tag form, escaped" 0 "QUORIX768 (a b) = $A
\\QUORIX768 (back\\\\slash) = $A
QUORIX768 (empty) = $E
" "" --tag 'a b' 'back\slash' empty
IN=abc
t "empty file, standard input as -" 0 "$E  empty
$A  -
" "" empty -
t "no FILE reads standard input" 0 "$A  -
" ""
t "standard input twice: the second time it is at its end" 0 "$A  -
$E  -
" "" -j 2 - -
IN=/dev/null
t "a character device" 0 "$E  /dev/null
" "" /dev/null
t "a directory and a missing file: messages, the run goes on, status 1" 1 "$A  a b
" "$P: dir: Is a directory
$P: missing: No such file or directory
" dir missing 'a b'
t "names in messages are quoted" 1 "" "$P: 'x y': No such file or directory
$P: 'mis'\$'\\n''sing': No such file or directory
" 'x y' $'mis\nsing'

"$Q" -z 'a b' $'new\nline' >z.out
printf '%s  a b\0%s  new\nline\0' "$A" "$A" >z.expected
cmp -s z.out z.expected || { echo "FAIL: -z: NUL-ended lines, names not escaped"; failures=$((failures + 1)); }

# ---------------------------------------------------------------- --bits
# Lines are tagged with the number of bits, whatever else is asked for.
printf '\xa0' >a0
printf '\xbf' >bf
b3=$("$Q" --bits 3 a0 | sed 's/.* = //')
t "--bits ignores the unused low bits of the last byte" 0 "QUORIX768-BITS=3 (bf) = $b3
" "" --bits 3 bf
t "--bits 0 is the empty message" 0 "QUORIX768-BITS=0 (abc) = $E
" "" --bits 0 abc
t "--bits with --tag and -b: still the bits tag" 0 "QUORIX768-BITS=24 (abc) = $A
\\QUORIX768-BITS=24 (new\\nline) = $A
" "" --bits 24 --tag -b abc $'new\nline'
"$Q" -z --bits 24 $'new\nline' >bz.out
printf 'QUORIX768-BITS=24 (new\nline) = %s\0' "$A" >bz.expected
cmp -s bz.out bz.expected || { echo "FAIL: -z --bits: NUL-ended bits tag"; failures=$((failures + 1)); }
printf abcdef >abcdef
printf ab >ab
IN=abcdef
t "--bits 24 of a longer input" 0 "QUORIX768-BITS=24 (-) = $A
" "" --bits=24
IN=/dev/null
t "--bits longer than the input: a message, status 1, the run goes on" 1 "QUORIX768-BITS=24 (abc) = $A
" "$P: ab: shorter than 24 bits
" --bits 24 ab abc
z16=$(printf '\0\0' | "$Q" | cut -d' ' -f1)
t "--bits stops reading an endless device" 0 "QUORIX768-BITS=16 (/dev/zero) = $z16
" "" --bits 16 /dev/zero
for n in 0 1 8 24; do
    t "--bits $n of a directory" 1 "" "$P: dir: Is a directory
" --bits $n dir
done

# What --bits writes, --check reads back: exactly N bits of each file, so
# a change past bit N passes and a change within it fails.
{
    "$Q" --bits 3 a0
    "$Q" --bits 0 abc
    "$Q" --bits 20 abcdef
    "$Q" --bits 48 abcdef
    "$Q" --bits 9 $'new\nline'
} >rt.sum
t "check: lines of --bits N read back" 0 "a0: OK
abc: OK
abcdef: OK
abcdef: OK
\\new\\nline: OK
" "" -c rt.sum
mkdir rt && cp a0 abc abcdef rt/ && cd rt || exit 1
printf '\xbf' >a0
printf x >abc
printf abcdex >abcdef
printf 'QUORIX768-BITS=17 (ab) = %s\n' "$A" >>../rt.sum
printf 'QUORIX768-BITS=0 (dir) = %s\n' "$E" >>../rt.sum
ln -s ../dir dir
printf ab >ab
t "check: bits past N changed pass, within N fail, a short file fails" 1 "a0: OK
abc: OK
abcdef: OK
abcdef: FAILED
ab: FAILED
dir: FAILED open or read
" "$P: dir: Is a directory
$P: WARNING: 1 listed file could not be read
$P: WARNING: 2 computed checksums did NOT match
" -c <(head -4 ../rt.sum; tail -2 ../rt.sum)
cd .. || exit 1

# ---------------------------------------------------------------- checking
cat >good.sum <<EOF
$A  a b
$A *back\\slash
\\$A  new\\nline
QUORIX768 (empty) = $E
\\QUORIX768 (cr\\rx) = $A
EOF
good_out="a b: OK
back\\slash: OK
\\new\\nline: OK
empty: OK
cr"$'\r'"x: OK
"
t "check: text, binary, tag and escaped lines" 0 "$good_out" "" -c good.sum
sed 's/$/\r/' good.sum >crlf.sum
t "check: CRLF line ends" 0 "$good_out" "" -c crlf.sum
t "check: upper-case digests" 0 "abc: OK
" "" -c <(printf '%s  abc\n' "$(echo "$A" | tr a-f A-F)")
t "check --quiet prints only failures" 0 "" "" -c --quiet good.sum
t "check --status prints nothing" 0 "" "" -c --status good.sum

cat >bad.sum <<EOF
# a comment
$A  a b
garbage

$A abc
EOF
t "check: malformed lines are counted, not fatal" 0 "a b: OK
" "$P: WARNING: 2 lines are improperly formatted
" -c bad.sum
t "check --strict: malformed lines fail" 1 "a b: OK
" "$P: WARNING: 2 lines are improperly formatted
" -c --strict bad.sum
t "check -w names each malformed line" 0 "a b: OK
" "$P: bad.sum: 3: improperly formatted QUORIX768 checksum line
$P: bad.sum: 5: improperly formatted QUORIX768 checksum line
$P: WARNING: 2 lines are improperly formatted
" -c -w bad.sum

# Check lines are read up to 16384 bytes: a line of exactly that length is
# a checksum line (its name is too long to open), one byte more is
# malformed and is not kept, and the lines after it are read on.
at_limit=$(printf "%$((16384 - ${#A} - 2))s" "" | tr ' ' x)
printf '%s  abc\n%s  %s\n%s  %sx\n%s  abc\n' "$A" "$A" "$at_limit" "$A" "$at_limit" "$A" >long.sum
t "check: a line at the length limit and one byte over it" 1 "abc: OK
$at_limit: FAILED open or read
abc: OK
" "$P: $at_limit: File name too long
$P: long.sum: 3: improperly formatted QUORIX768 checksum line
$P: WARNING: 1 line is improperly formatted
$P: WARNING: 1 listed file could not be read
" -c -w long.sum

printf '%s  a b\n%s  abc\n%s  empty\n' "$E" "$E" "$E" >mismatch.sum
t "check: mismatches" 1 "a b: FAILED
abc: FAILED
empty: OK
" "$P: WARNING: 2 computed checksums did NOT match
" -c mismatch.sum
t "check --quiet shows the failures" 1 "a b: FAILED
abc: FAILED
" "$P: WARNING: 2 computed checksums did NOT match
" -c --quiet mismatch.sum
t "check --status: status only" 1 "" "" -c --status mismatch.sum

printf '%s  missing\n%s  abc\n' "$A" "$A" >missing.sum
t "check: a listed file missing" 1 "missing: FAILED open or read
abc: OK
" "$P: missing: No such file or directory
$P: WARNING: 1 listed file could not be read
" -c missing.sum
t "check --ignore-missing" 0 "abc: OK
" "" -c --ignore-missing missing.sum
printf '%s  missing\n' "$A" >only_missing.sum
t "check --ignore-missing with nothing verified" 1 "" "$P: only_missing.sum: no file was verified
" -c --ignore-missing only_missing.sum
printf '%s  dir\n' "$A" >dir.sum
t "check: a listed directory" 1 "dir: FAILED open or read
" "$P: dir: Is a directory
$P: WARNING: 1 listed file could not be read
" -c dir.sum

printf 'junk\n\n' >junk.sum
t "check: no checksum line at all" 1 "" "$P: junk.sum: no properly formatted checksum lines found
" -c junk.sum
t "check --status still says there was nothing to check" 1 "" "$P: junk.sum: no properly formatted checksum lines found
" -c --status junk.sum
t "check: a missing check file, then the next one" 1 "abc: OK
" "$P: nope.sum: No such file or directory
" -c nope.sum <(printf '%s  abc\n' "$A")
t "check: a directory as check file" 1 "" "$P: dir: read error
" -c dir
IN=good.sum
t "check reads standard input" 0 "$good_out" "" -c
printf '%s  -\n' "$E" >dash.sum
IN=dash.sum
t "check: '-' in a check file read from standard input is malformed" 1 "" \
  "$P: 'standard input': no properly formatted checksum lines found
" -c -
IN=empty
t "check: '-' in a check file names standard input" 0 "-: OK
" "" -c dash.sum
IN=/dev/null

# One blank between digest and name, as other tools write it, or a tab;
# the first untagged line of the run decides whether the later ones have a
# marker after the blank, as sha512sum decides (a name may begin with one).
IN=/dev/null
printf '%s abc\n' "$A" >one_blank.sum
printf '%s  abc\n' "$A" >marker.sum
t "check: one blank" 0 "abc: OK
" "" -c one_blank.sum
t "check: a tab" 0 "abc: OK
" "" -c <(printf '%s\tabc\n' "$A")
t "check: marker lines, then a one-blank line" 0 "abc: OK
" "$P: WARNING: 1 line is improperly formatted
" -c <(cat marker.sum one_blank.sum)
t "check: one-blank lines, then the second blank is the name's" 1 "abc: OK
 abc: FAILED open or read
" "$P: ' abc': No such file or directory
$P: WARNING: 1 listed file could not be read
" -c <(cat one_blank.sum marker.sum)
t "check: the form holds from one check file to the next" 1 "abc: OK
" "$P: one_blank.sum: no properly formatted checksum lines found
" -c marker.sum one_blank.sum

# A standard input closed from the start: reading it fails, and closing it
# at the end is reported as sha512sum reports it; named files are read
# right all the same.
IN=closed
closed_end="$P: standard input: Bad file descriptor
"
t "closed standard input as -" 1 "$A  abc
" "$P: -: Bad file descriptor
$closed_end" abc -
t "closed standard input, no FILE" 1 "" "$P: -: Bad file descriptor
$closed_end"
t "closed standard input, not read" 0 "$A  abc
" "" abc
t "closed standard input, --bits 0 reads nothing but fails" 1 "" "$P: -: Bad file descriptor
$closed_end" --bits 0 -
t "check: closed standard input as the check file" 1 "" "$P: 'standard input': read error
$closed_end" -c
t "check --status: closed standard input as the check file" 1 "" "$P: 'standard input': read error
$closed_end" -c --status -
t "check: closed standard input listed as -" 1 "-: FAILED open or read
" "$P: -: Bad file descriptor
$P: WARNING: 1 listed file could not be read
$closed_end" -c dash.sum
IN=/dev/null
# Inputs opened while standard input is closed must not take its place:
# many files, then -, each file with its own digest.
for i in $(seq 1 20); do head -c $((i * 20000)) /dev/urandom >"c$i"; done
for i in $(seq 1 20); do "$Q" "c$i"; done >c.expected
for j in 1 4; do
    "$Q" -j $j c{1..20} - <&- >c.out 2>c.err
    rc=$?
    [ $rc = 1 ] && cmp -s c.out c.expected && [ "$(cat c.err)" = "$P: -: Bad file descriptor
${closed_end%?}" ] || { echo "FAIL: -j $j, many files and - with standard input closed (status $rc)"; failures=$((failures + 1)); }
done

# ---------------------------------------------------------------- output errors
if [ -w /dev/full ]; then
    for args in "abc" "-c good.sum" "--help" "--version" "--tag -j 2 abc a0"; do
        # shellcheck disable=SC2086
        "$Q" $args >/dev/full 2>err
        rc=$?
        if [ $rc != 1 ] || [ "$(cat err)" != "$P: write error: No space left on device" ]; then
            echo "FAIL: $args >/dev/full: status $rc, $(cat err)"
            failures=$((failures + 1))
        fi
    done
fi
"$Q" abc >&- 2>err
rc=$?
[ $rc = 1 ] && [ "$(cat err)" = "$P: write error: Bad file descriptor" ] ||
    { echo "FAIL: closed standard output: status $rc, $(cat err)"; failures=$((failures + 1)); }
"$Q" missing >&- 2>/dev/null
[ $? = 1 ] || { echo "FAIL: closed standard output, nothing to write"; failures=$((failures + 1)); }

# ---------------------------------------------------------------- usage
usage() {
    local what=$1 message=$2
    shift 2
    t "$what" 1 "" "${message:+$P: $message
}Try '$P --help' for more information.
" "$@"
}
usage "--tag with --text" "--tag does not support --text mode" --tag -t abc
usage "--tag with --check" "the --tag option is meaningless when verifying checksums" -c --tag good.sum
usage "--zero with --check" "the --zero option is not supported when verifying checksums" -c -z good.sum
usage "--binary with --check" "the --binary and --text options are meaningless when verifying checksums" -c -b good.sum
usage "--bits with --check" "the --bits option is meaningless when verifying checksums" -c --bits 8 good.sum
for opt in --quiet --status --warn --strict --ignore-missing; do
    usage "$opt without --check" "the $opt option is meaningful only when verifying checksums" $opt abc
done
usage "--bits not a number" "invalid number of bits: 'x'" --bits x abc
usage "--bits negative" "invalid number of bits: '-1'" --bits -1 abc
usage "--bits over 2^64 - 1" "invalid number of bits: '18446744073709551616'" --bits 18446744073709551616 abc
usage "-j 0" "invalid number of jobs: '0' (1 to 1024)" -j 0 abc
t "unknown option" 1 "" "$P: unrecognized option '--bogus'
Try '$P --help' for more information.
" --bogus
t "--impl of an unknown implementation" 1 "" "$P: --impl 'nosuch': unknown implementation
" --impl nosuch abc
# Each implementation --help names either hashes here or is refused for
# this processor (armv8 on x86-64, the x86-64 ones elsewhere), never taken
# for a typo.
impls=$("$Q" --help | tr -d '\n' | sed -n 's/.*implementation NAME (\([^)]*\)).*/\1/p' | tr -d ' ' | tr , ' ')
[ "$(wc -w <<<"$impls")" -ge 7 ] || { echo "FAIL: --help lists no implementations"; failures=$((failures + 1)); }
for impl in $impls; do
    out=$("$Q" --impl "$impl" abc 2>&1)
    [ "$out" = "$A  abc" ] || [ "$out" = "$P: --impl '$impl': this processor cannot run it" ] ||
        { echo "FAIL: --impl $impl: $out"; failures=$((failures + 1)); }
done
t "--impl ref" 0 "$A  abc
" "" --impl ref abc
"$Q" --help >help.out
[ $? = 0 ] && [ "$(head -1 help.out)" = "Usage: $P [OPTION]... [FILE]..." ] ||
    { echo "FAIL: --help"; failures=$((failures + 1)); }

# The first conflict, in sha512sum's order: options used in the wrong mode
# first, then options that exclude each other; of --quiet, --status and
# --warn only the last is in effect.
usage "first of two misplaced options" "the --ignore-missing option is meaningful only when verifying checksums" --strict --ignore-missing abc
usage "the last of --status and --quiet" "the --quiet option is meaningful only when verifying checksums" --status --quiet abc
usage "--zero before --tag when checking" "the --zero option is not supported when verifying checksums" -c --tag -z good.sum
# --tag and --bits mean binary mode: a -t after them conflicts, a -t before
# them is overridden; that conflict is found before any other.
usage "--tag -t before a misplaced option" "--tag does not support --text mode" --tag -t --strict abc
usage "--tag -t when checking" "--tag does not support --text mode" -c --tag -t good.sum
usage "-t --tag when checking" "the --tag option is meaningless when verifying checksums" -c -t --tag good.sum
usage "-b --tag -t" "--tag does not support --text mode" -b --tag -t abc
usage "--bits with --text" "--bits does not support --text mode" --bits 8 -t abc
t "--tag -t -b: the last of -t and -b counts" 0 "QUORIX768 (abc) = $A
" "" --tag -t -b abc
t "-t --tag: the later --tag wins" 0 "QUORIX768 (abc) = $A
" "" -t --tag abc
t "-t --bits: the later --bits wins" 0 "QUORIX768-BITS=24 (abc) = $A
" "" -t --bits 24 abc

# --version names the implementation in use, and says when QUORIX768_IMPL
# named one that could not be used (the library falls back in silence), and
# why, as --impl does: a name that is no implementation's, or one this
# processor cannot run (a row this build does not hold, or one whose
# features are masked).
default=$(env -u QUORIX768_IMPL "$Q" --version | sed -n 's/.*, implementation //p')
unbuilt=
for impl in $impls; do
    [ "$("$Q" --impl "$impl" abc 2>&1)" = "$P: --impl '$impl': this processor cannot run it" ] &&
        unbuilt=$impl
done
fallback=$(env -u QUORIX768_IMPL QUORIX768_CPU_DISABLE=aes "$Q" --version |
           sed -n 's/.*, implementation //p')
# QUORIX768_IMPL|QUORIX768_CPU_DISABLE|implementation in use|reason it was ignored
cases=("|||unknown implementation" "nosuch|||unknown implementation" "REF|||unknown implementation"
       "ref||ref|")
[ -n "$unbuilt" ] && cases+=("$unbuilt|||this processor cannot run it")
[ "$fallback" != "$default" ] && cases+=("$default|aes|$fallback|this processor cannot run it")
for case in "${cases[@]}"; do
    IFS='|' read -r value mask used reason <<<"$case"
    out=$(QUORIX768_IMPL=$value QUORIX768_CPU_DISABLE=$mask "$Q" --version)
    rc=$?
    expected="implementation ${used:-$default}"
    [ -n "$reason" ] && expected+="
QUORIX768_IMPL='$value' ignored: $reason"
    [ $rc = 0 ] && [ "$(head -1 <<<"$out")" = "$P (quorix_768) $(sed 's/.*library \([^,]*\),.*/\1/;2!d' <<<"$out")" ] &&
        [ "$(tail -n +2 <<<"$out" | sed 's/^library [^,]*, //')" = "$expected" ] ||
        { echo "FAIL: QUORIX768_IMPL='$value' QUORIX768_CPU_DISABLE='$mask' --version: $out"; failures=$((failures + 1)); }
done
[ -n "$default" ] && [ "$(env -u QUORIX768_IMPL "$Q" --version | wc -l)" = 2 ] ||
    { echo "FAIL: --version without QUORIX768_IMPL"; failures=$((failures + 1)); }

# ---------------------------------------------------------------- -j order
names=()
for i in $(seq 40 -1 1); do
    head -c $(((i * 7919) % 300000)) /dev/urandom >"f$i"
    names+=("f$i")
done
"$Q" -j 1 "${names[@]}" missing "${names[@]}" >j1.out 2>j1.err
"$Q" -j 4 "${names[@]}" missing "${names[@]}" >j4.out 2>j4.err
[ "$(cut -c 195- j1.out | tr '\n' ' ')" = "$(printf '%s ' "${names[@]}" "${names[@]}")" ] ||
    { echo "FAIL: -j 1 output out of argument order"; failures=$((failures + 1)); }
cmp -s j1.out j4.out && cmp -s j1.err j4.err ||
    { echo "FAIL: -j 4 differs from -j 1"; failures=$((failures + 1)); }
# The same for checking: results and warnings keep the order of the lines.
{ head -20 j1.out; echo junk; printf '%s  missing\n' "$A"; tail -n +21 j1.out; } >j.sum
"$Q" -c -w -j 1 j.sum >jc1.out 2>&1
"$Q" -c -w -j 4 j.sum >jc4.out 2>&1
[ "$(grep -c ': OK$' jc1.out)" = 80 ] && cmp -s jc1.out jc4.out ||
    { echo "FAIL: check with -j 4 differs from -j 1"; failures=$((failures + 1)); }
# Inputs are hashed side by side: each line must still be the digest of its
# own file, as when the file is hashed alone (one lane, one implementation
# without lanes), with standard input among them.
for n in "${names[@]}"; do QUORIX768_IMPL=aesni "$Q" "$n"; done >alone.out 2>&1
(head -20 alone.out; "$Q" - <f13 | sed 's/-$/f13/'; tail -n +21 alone.out) >alone-stdin.out
cmp -s alone.out <(head -40 j1.out) ||
    { echo "FAIL: digests hashed side by side differ from one at a time"; failures=$((failures + 1)); }
for j in 1 2; do
    "$Q" -j $j "${names[@]:0:20}" - "${names[@]:20}" <f13 | sed 's/-$/f13/' >js.out
    cmp -s js.out alone-stdin.out ||
        { echo "FAIL: -j $j with standard input among many files"; failures=$((failures + 1)); }
done
# A check of many files where one in the middle changed: only that one fails.
head -40 j1.out >many.sum
cp f17 f17.orig && printf x >>f17
for j in 1 2; do
    "$Q" -c -j $j many.sum >many.out 2>many.err
    rc=$?
    [ $rc = 1 ] && [ "$(grep -c ': OK$' many.out)" = 39 ] && [ "$(grep -v ': OK$' many.out)" = "f17: FAILED" ] &&
        [ "$(cat many.err)" = "$P: WARNING: 1 computed checksum did NOT match" ] ||
        { echo "FAIL: -c -j $j over many files with one changed (status $rc)"; failures=$((failures + 1)); }
done
mv f17.orig f17
# A slow first input (a FIFO written later) still comes out first.
mkfifo fifo
(sleep 1; timeout 20 bash -c 'printf abc >fifo') &
"$Q" -j 2 fifo f1 f2 >fifo.out
wait
[ "$(cut -c 195- fifo.out | tr '\n' ' ')" = "fifo f1 f2 " ] && [ "$(head -c 192 fifo.out)" = "$A" ] ||
    { echo "FAIL: -j 2 with a slow first input: $(cut -c 195- fifo.out)"; failures=$((failures + 1)); }

# Inputs that may block are hashed one at a time in argument order: two
# FIFOs that one writer fills one after the other (more than a pipe holds),
# a pipe on standard input fed after a FIFO, and regular files around them,
# in every mode.  A hang fails the case after a while instead of the test.
head -c 1000000 /dev/zero >zeros
Z=$("$Q" zeros | cut -c 1-192)
Zb=$("$Q" --bits 7999999 zeros | sed 's/.* = //')
mkfifo p1 p2
sed 's/zeros$/p1/' <(printf '%s  zeros\n' "$Z") >p.sum
sed 's/zeros$/p2/' <(printf '%s  zeros\n' "$Z") >>p.sum
fill() { head -c 1000000 /dev/zero >p1 && head -c 1000000 /dev/zero >p2; }
fifos() {
    local what=$1 want=$2
    shift 2
    timeout 60 bash -c "$(declare -f fill); fill" &
    local writer=$!
    local out
    out=$(timeout 10 "$Q" "$@" 2>&1)
    local rc=$?
    # A writer still waiting for a reader that gave up (timeout kills its group).
    kill $writer 2>/dev/null
    wait $writer 2>/dev/null
    [ $rc = 0 ] && [ "$out" = "$want" ] ||
        { echo "FAIL: FIFOs, $what: status $rc: $(head -c 300 <<<"$out")"; failures=$((failures + 1)); }
}
for opts in "-j 1" "-j 4" "--impl ct"; do
    # shellcheck disable=SC2086
    fifos "$opts" "$Z  p1
$Z  p2" $opts p1 p2
    # shellcheck disable=SC2086
    fifos "$opts, among files" "$Z  zeros
$Z  p1
$Z  zeros
$Z  p2
$Z  zeros" $opts zeros p1 zeros p2 zeros
done
fifos "--bits" "QUORIX768-BITS=7999999 (p1) = $Zb
QUORIX768-BITS=7999999 (p2) = $Zb" --bits 7999999 p1 p2
fifos "-c" "p1: OK
p2: OK" -c p.sum
fifos "-c -j 4" "p1: OK
p2: OK" -c -j 4 p.sum
# One writer fills the FIFO, then standard input: a reader that waits for
# standard input beside the FIFO never sees either end.
for j in 1 4; do
    out=$( (timeout 60 bash -c "head -c 1000000 /dev/zero >p1"; head -c 1000000 /dev/zero) |
        timeout 10 "$Q" -j $j zeros p1 - zeros 2>&1)
    [ "$out" = "$Z  zeros
$Z  p1
$Z  -
$Z  zeros" ] || { echo "FAIL: -j $j, a FIFO filled before standard input: $(head -c 300 <<<"$out")"; failures=$((failures + 1)); }
done

if [ $failures -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all behaviours as expected"
