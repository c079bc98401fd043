#!/usr/bin/env bash
# Checks of the implementers' programs, each mode in a scratch folder of its
# own (removed and made anew):
#   programs.sh intermediate <trace> <folder> <repository's intermediate folder>
#       the five intermediate-value files regenerate byte for byte
#   programs.sh vectors <vectors> <folder> <repository's JSON> <python> <check script> <module dir> <dump lines>
#       the JSON regenerates byte for byte, FILE is replaced whole, its
#       digests agree with the digest dump's pinned lines, and the check
#       script passes on it and fails on a wrong digest
#   programs.sh cli <folder> <version> <program>...
#       --help and --version of each program
#   programs.sh trace <trace> <vectors> <folder>
#       the trace's inputs, and the trace's and the vectors' errors
#   programs.sh katcheck <katcheck> <kat program> <folder> <address-space limit in KiB>
#       the package's own KAT_2_12 and KAT_2_23 files pass, and a table of
#       one-digit faults, one per kind of field and kind of record, is each
#       reported with its field, its line and its right value; the form rule,
#       repeated records, the seeded length limit and the line limit (under
#       the address-space limit; 0 for none, where a sanitizer's shadow
#       memory cannot live under one)
#   programs.sh loop <katcheck> <folder> <KAT_Loop file> <pinned sums>
#       the KAT_Loop record: right, a wrong message, a wrong digest
# Exit 0 on success, 1 on failure.
set -uo pipefail

fail() {
    echo "FAIL: $*"
    exit 1
}

mode=$1
shift

# A scratch folder made anew; anything but a folder under that name is left
# alone.
scratch() {
    [[ ! -e $1 || -d $1 ]] || fail "$1 exists and is not a folder"
    rm -rf "$1" && mkdir -p "$1" || fail "cannot make $1"
}

# Record k (from 0) of a KAT file, with its empty line.
record() { awk -v k="$2" 'BEGIN { RS = ""; ORS = "\n\n" } NR == k + 1 { print; exit }' "$1"; }

# Line n of a text, its character c (from 1) flipped to another hex digit.
flip() {
    local text=$1 n=$2 c=$3
    awk -v n="$n" -v c="$c" '
        NR == n { ch = substr($0, c, 1); $0 = substr($0, 1, c - 1) (ch == "0" ? "1" : "0") substr($0, c + 1) }
        { print }' <<<"$text"
}

# The value after the label on line n of a text.
value_of() { sed -n "$2p" <<<"$1" | sed 's/^[A-Za-z_]* = //'; }

case $mode in
intermediate)
    trace=$1 folder=$2 repo=$3
    scratch "$folder"
    bash "$repo/regenerate.sh" "$trace" "$folder" || fail "regenerate.sh failed"
    for f in "$repo"/*.txt; do
        cmp "$f" "$folder/$(basename "$f")" || fail "$(basename "$f") differs from the regenerated trace"
    done
    [[ $(ls "$folder" | wc -l) == $(ls "$repo"/*.txt | wc -l) ]] || fail "another number of files"
    ;;

vectors)
    vectors=$1 folder=$2 json=$3 python=$4 script=$5 module=$6 dump=$7
    scratch "$folder"
    "$vectors" >"$folder/stdout.json" || fail "quorix768_vectors failed"
    cmp "$json" "$folder/stdout.json" || fail "the JSON differs from the regenerated one"
    echo old >"$folder/file.json"
    "$vectors" "$folder/file.json" || fail "quorix768_vectors FILE failed"
    cmp "$json" "$folder/file.json" || fail "FILE differs from standard output"
    [[ $(ls "$folder") == $'file.json\nstdout.json' ]] || fail "a temporary file was left: $(ls "$folder")"
    # The new file has the mode a new file gets, not the temporary file's
    # private one.
    (umask 027 && exec "$vectors" "$folder/mode.json") || fail "quorix768_vectors FILE under umask 027 failed"
    [[ $(stat -c %a "$folder/mode.json") == 640 ]] || fail "FILE has mode $(stat -c %a "$folder/mode.json"), not 640"
    rm -f "$folder/mode.json"
    # Unwritable: the old file stays, no temporary file is left.
    mkdir "$folder/ro" && echo old >"$folder/ro/v.json" && chmod 555 "$folder/ro"
    if [[ $(id -u) != 0 ]]; then
        "$vectors" "$folder/ro/v.json" 2>"$folder/err" && fail "writing into a read-only folder succeeded"
        grep -q "^quorix768_vectors: $folder/ro/v.json: " "$folder/err" || fail "message: $(cat "$folder/err")"
        [[ $(cat "$folder/ro/v.json") == old ]] || fail "the old file was changed"
    fi
    "$vectors" /dev/full >/dev/null 2>&1 && fail "writing to /dev/full succeeded"
    "$vectors" >/dev/full 2>/dev/null && fail "a write error on standard output gave status 0"

    # The check script needs the Python module, which not every build has.
    [[ -n $python ]] || exit 0
    # JSON, with the schema's fields, and the lengths the dump also has
    # hashed to the dump's pinned digests.
    "$python" - "$json" "$dump" <<'PY' || fail "the JSON's cases"
import json, sys
v = json.load(open(sys.argv[1]))
dump = {int(bits[len("bits="):]): digest for bits, digest in (l.split() for l in open(sys.argv[2]))}
ids = [c["id"] for c in v["hash"] + v["hmac"]]
assert len(ids) == len(set(ids)), "ids are not unique"
for c in v["hash"]:
    assert {"id", "comment", "flags", "bits", "digest"} <= c.keys() and ("msg_hex" in c) != ("msg_pattern" in c), c["id"]
for c in v["hmac"]:
    assert {"id", "comment", "flags", "key_hex", "msg_hex", "mac"} <= c.keys(), c["id"]
shared = [c for c in v["hash"] if c["bits"] in dump]
assert len(shared) > 50, len(shared)
for c in shared:
    assert c["digest"] == dump[c["bits"]], c["id"]
PY
    PYTHONPATH=$module "$python" "$script" "$json" >"$folder/check.out" || fail "check script: $(cat "$folder/check.out")"
    grep -qx "quorix768_vectors.json: 128 of 128 cases pass" "$folder/check.out" || fail "check: $(cat "$folder/check.out")"
    # A wrong digest and a wrong MAC fail, named by their ids.
    sed -e '0,/"digest": "0/s//"digest": "1/' -e '0,/"mac": "\(.\)/s//"mac": "0\1/' "$json" >"$folder/bad.json"
    PYTHONPATH=$module "$python" "$script" "$folder/bad.json" >"$folder/bad.out" && fail "a wrong case passed"
    grep -q "^hash-[0-9]*: digest " "$folder/bad.out" || fail "the wrong digest is not named: $(cat "$folder/bad.out")"
    grep -q "^hmac-k[0-9]*-m[0-9]*: mac " "$folder/bad.out" || fail "the wrong MAC is not named"
    ;;

cli)
    folder=$1 version=$2
    shift 2
    scratch "$folder" && cd "$folder" || exit 1
    for p in "$@"; do
        name=$(basename "$p")
        "$p" --help >help.out || fail "$name --help failed"
        grep -q "^Usage: $name" help.out || fail "$name --help: $(head -1 help.out)"
        grep -q "^Exit status" help.out || fail "$name --help says nothing of its exit status"
        [[ $("$p" --version) == "$name (quorix_768) $version" ]] || fail "$name --version"
        "$p" --help >/dev/full 2>err && fail "$name --help to a full device gave status 0"
    done
    ;;

trace)
    trace=$1 vectors=$2 folder=$3
    scratch "$folder" && cd "$folder" || exit 1

    # Inputs: HEX BITS, a file and standard input give the same trace.
    abc=$("$trace" 616263 24) || fail "trace 616263 24"
    printf abc >abc.bin
    [[ $("$trace" --file abc.bin) == "$abc" ]] || fail "--file differs from HEX BITS"
    [[ $("$trace" --file - <abc.bin) == "$abc" ]] || fail "--file - differs from HEX BITS"
    [[ $(printf 'abcd' | "$trace" --file - 24) == "$abc" ]] || fail "--file - 24 differs"
    # Bits past the length do not count, upper-case hex is hex.
    [[ $("$trace" ff 1) == "$("$trace" 80 1)" ]] || fail "the unused bits of the last byte changed the trace"
    [[ $("$trace" --rounds 6A 7 | sed -n 3p) == "  6a" ]] || fail "the message line of 6A 7"
    [[ $("$trace" "" 0 | tail -1) == "  0940355ee94120c571c3d7e790796cefabec20ced84a19ce323f91ec4e65774f4b3d1e3b3cc2c6a89f8b47d1846fe7a37fb7d5bdc623e03bbd95ba94aebc4524c69c3f4da0a0897e25760c95865849e620f1cc2c950da9fc043d76f4fd776bd5" ]] ||
        fail "the empty message's digest"
    [[ $("$trace" 616263 24 | grep -c '^final round') == 11 && $("$trace" 616263 24 | grep -c '^length round') == 15 ]] ||
        fail "the closing rounds"

    # Errors: one line naming the reason, status 1, nothing on standard output.
    errors=(
        "odd hex|616 8|not an even number of hex digits: 616"
        "not hex|zz 8|not a hex digit: 'z' in zz"
        "not hex, second digit|6G 8|not a hex digit: 'G' in 6G"
        "not hex and odd|6G1 8|not a hex digit: 'G' in 6G1"
        "too few bytes|61 24|24 bits take 3 bytes, HEX holds 1"
        "too many bytes|616263 8|8 bits take 1 bytes, HEX holds 3"
        "bits not a number|61 8x|BITS must be a decimal number: 8x"
        "bits too large|61 99999999999999999999|BITS must be a decimal number"
        "no arguments||expected HEX BITS"
        "missing file|--file no-such-file|no-such-file: No such file or directory"
        "file too short|--file abc.bin 25|abc.bin: 25 bits asked for, the input has only 24"
        "file and extra|--file abc.bin 8 9|--file takes FILE and optionally BITS"
    )
    for e in "${errors[@]}"; do
        IFS='|' read -r what args message <<<"$e"
        # shellcheck disable=SC2086
        "$trace" $args >out 2>err
        status=$?
        [[ $status == 1 ]] || fail "trace, $what: status $status"
        [[ ! -s out ]] || fail "trace, $what: wrote to standard output"
        [[ $(wc -l <err) == 1 ]] && grep -qF "quorix768_trace: $message" err || fail "trace, $what: $(cat err)"
    done
    "$trace" 616263 24 >/dev/full 2>err && fail "trace to a full device gave status 0"
    grep -q "^quorix768_trace: cannot write to standard output" err || fail "trace, full device: $(cat err)"
    "$vectors" a b 2>err && fail "vectors with two files gave status 0"
    grep -q "^quorix768_vectors: too many arguments" err || fail "vectors: $(cat err)"
    ;;

katcheck)
    katcheck=$1 kat=$2 folder=$3 address_limit=$4
    scratch "$folder" && cd "$folder" || exit 1
    QUORIX_KAT_TESTS=KAT_2_12,KAT_2_23 "$kat" || fail "the KAT generator failed"
    k12=output/KAT_2_12_Quorix_768.txt k23=output/KAT_2_23_Quorix_768.txt
    "$katcheck" "$k12" "$k23" >out || fail "the package's own files: $(cat out)"
    [[ $(cat out) == "$k12: 4097 records, 0 wrong, 0 malformed"$'\n'"$k23: 3 records, 0 wrong, 0 malformed" ]] ||
        fail "summary: $(cat out)"

    # A subset in another order, from both suites in one file.
    { record "$k23" 2; record "$k12" 4096; record "$k12" 7; record "$k23" 0; record "$k12" 0; } >subset.txt
    "$katcheck" subset.txt >out || fail "a subset in another order: $(cat out)"

    # One flipped digit per field and record kind: file | record | line in
    # the record | column in the line.  The fault must be the only one
    # reported, with its field, its line and the field's original value.
    good=$(record "$k12" 0)
    faults=(
        "Msg, Msg_Len still fitting its bytes|$k12|24|1|12"
        "Msg, Msg_Len not fitting its bytes|$k12|300|1|11"
        "Msg, Msg|$k12|24|2|7"
        "Msg, Dst_Len|$k12|24|3|11"
        "Msg, Dst|$k12|24|4|40"
        "seeded, Msg_Len|$k23|2|1|17"
        "seeded, Msg_Seed|$k23|2|2|12"
        "seeded, Msg_Exp head|$k23|2|3|11"
        "seeded, Msg_Exp tail|$k23|2|3|48"
        "seeded, Dst_Len|$k23|2|4|13"
        "seeded, Dst|$k23|2|5|7"
        "all zero, Msg_Len|$k23|0|1|17"
        "all zero, Msg_Exp|$k23|0|3|20"
        "all zero, Dst|$k23|0|5|100"
        "all one, Msg_Exp|$k23|1|3|40"
        "all one, Dst_Len|$k23|1|4|11"
        "all one, Dst|$k23|1|5|197"
    )
    for f in "${faults[@]}"; do
        IFS='|' read -r what file k n c <<<"$f"
        original=$(record "$file" "$k")
        bad=$(flip "$original" "$n" "$c")
        [[ $bad != "$original" ]] || fail "$what: nothing flipped"
        printf '%s\n\n%s\n\n' "$good" "$bad" >fixture.txt
        "$katcheck" fixture.txt >out 2>err
        status=$?
        [[ $status == 1 ]] || fail "$what: status $status"
        field=$(sed -n "${n}p" <<<"$original" | sed 's/ = .*//')
        expected="fixture.txt:$((5 + n)): Msg_Len = $(value_of "$bad" 1): $field is wrong, should be $(value_of "$original" "$n")"
        [[ $(grep -c ': Msg_Len = ' out) == 1 ]] || fail "$what: not one finding: $(cat out)"
        grep -qxF "$expected" out || fail "$what: expected '$expected', got: $(cat out)"
        grep -qx "fixture.txt: 2 records, 1 wrong, 0 malformed" out || fail "$what: summary: $(cat out)"
    done

    # Bits set past Msg_Len in a partial last byte.
    printf '%s\n\n' "$(flip "$(record "$k12" 13)" 2 10)" >fixture.txt
    "$katcheck" fixture.txt >out && fail "bits past Msg_Len were accepted"
    grep -qx "fixture.txt:2: Msg_Len = 13: Msg has bits set past Msg_Len in its last byte (they are written as 0)" out ||
        fail "bits past Msg_Len: $(cat out)"

    # A malformed record is reported with its line, and the check goes on.
    { record "$k12" 5 | sed '/^Dst_Len/d'; record "$k12" 6; printf 'Msg_Len = 1\nMsg = 80\nDst_Len = 768\nDst = zz\n\n'; record "$k23" 1; } >malformed.txt
    "$katcheck" malformed.txt >out && fail "malformed records were accepted"
    grep -qx 'malformed.txt:3: malformed record: "Dst_Len = " expected' out || fail "missing line: $(cat out)"
    grep -qx 'malformed.txt:13: malformed record: Dst is not hex digits, two per byte' out || fail "bad hex: $(cat out)"
    grep -qx 'malformed.txt: 2 records, 0 wrong, 2 malformed' out || fail "malformed summary: $(cat out)"
    printf 'Msg_Len = 0\r\nMsg = \r\n' >crlf.txt
    "$katcheck" crlf.txt >out && fail "carriage returns were accepted"
    grep -q '^crlf.txt:1: malformed record: the line ends in a carriage return' out || fail "crlf: $(cat out)"

    # Files that cannot be read or hold no record fail; the others are still checked.
    : >empty.txt
    "$katcheck" no-such-file empty.txt "$k12" >out 2>err && fail "a missing file gave status 0"
    [[ $(cat err) == "quorix768_katcheck: no-such-file: No such file or directory" ]] || fail "missing file: $(cat err)"
    grep -qx "empty.txt: no KAT records" out || fail "empty file: $(cat out)"
    grep -qx "$k12: 4097 records, 0 wrong, 0 malformed" out || fail "the file after a missing one: $(cat out)"

    # A record of one's own: its Msg is not KAT_2_12's, unless --any-message
    # says that Msg records are plain hashes; - is standard input.
    printf 'Msg_Len = 24\nMsg = 616263\nDst_Len = 768\nDst = %s\n\n' \
        5FFB9474967637AF4C2256072AC0C8EE913DC1BA955434C869C165A32A96F65BE0BC46AB03809771604B778B4B49D947E65975A4576FC8822C03E85D8BF0CAAC756DBEA73E7B05957762D1933D8A06ACD1634F76964D30E9E25D84897E5892A2 >abc.txt
    "$katcheck" abc.txt >out && fail "abc taken for KAT_2_12's message"
    grep -qx "abc.txt:2: Msg_Len = 24: Msg is wrong, should be 8D9217" out || fail "abc: $(cat out)"
    "$katcheck" --any-message - <abc.txt >out || fail "abc with --any-message: $(cat out)"
    [[ $(cat out) == "-: 1 record, 0 wrong, 0 malformed" ]] || fail "abc from standard input: $(cat out)"
    sed -i 's/^Dst = 5/Dst = 6/' abc.txt
    "$katcheck" --any-message abc.txt >out && fail "a wrong digest passed with --any-message"
    grep -qx "abc.txt:4: Msg_Len = 24: Dst is wrong, should be 5FFB9474.*" out || fail "abc, wrong digest: $(cat out)"
    # The form the generator writes, and a right value in another form told
    # apart from a wrong value: what | file | record | sed on the record |
    # findings ("|"-separated, at the lines of the record within the fixture).
    lower=$(record "$k23" 2 | sed -n 5p | cut -c7- | tr A-F a-f)
    forms=(
        "Msg_Len with a leading zero|$k12|24|1s/= 24/= 024/|6: Msg_Len = 024: Msg_Len is written in another form: the generator writes 24"
        "Msg_Len of zeros, the same record again|$k12|0|1s/= 0/= 00/|6: Msg_Len = 00: the record of line 1 again (a KAT file gives each record once)|6: Msg_Len = 00: Msg_Len is written in another form: the generator writes 0"
        "Dst_Len with a leading zero|$k12|24|3s/= 768/= 0768/|8: Msg_Len = 24: Dst_Len is written in another form: the generator writes 768"
        "Dst_Len another value with a leading zero|$k12|24|3s/= 768/= 0769/|8: Msg_Len = 24: Dst_Len is wrong, should be 768"
        "Msg in lower case|$k12|24|2s/8D/8d/|7: Msg_Len = 24: Msg is written in another form: the generator writes its hex digits in upper case"
        "Dst in lower case|$k12|24|4s/= .*/\\L&/|9: Msg_Len = 24: Dst is written in another form: the generator writes its hex digits in upper case"
        "Msg_Seed in lower case|$k23|2|2s/= .*/\\L&/|7: Msg_Len = 8388608: Msg_Seed is written in another form: the generator writes its hex digits in upper case"
        "Msg_Exp in lower case|$k23|2|3s/= .*/\\L&/|8: Msg_Len = 8388608: Msg_Exp is written in another form: the generator writes its hex digits in upper case"
        "a lower-case digest that is also wrong|$k23|2|5s/.*/Dst = 0${lower:1}/|10: Msg_Len = 8388608: Dst is wrong, should be $(record "$k23" 2 | sed -n 5p | cut -c7-)"
        "a leading zero on a wrong length|$k12|24|1s/= 24/= 016/|6: Msg_Len = 016: Msg_Len is wrong, should be 24"
    )
    for f in "${forms[@]}"; do
        IFS='|' read -r what file k edit findings <<<"$f"
        printf '%s\n\n%s\n\n' "$good" "$(record "$file" "$k" | sed "$edit")" >fixture.txt
        "$katcheck" fixture.txt >out 2>err
        status=$?
        [[ $status == 1 ]] || fail "$what: status $status: $(cat out)"
        sed 's/^/fixture.txt:/' <<<"${findings//|/$'\n'}" >want
        grep ': Msg_Len = ' out >got
        cmp -s want got || fail "$what: expected $(cat want), got: $(cat out)"
        grep -qx "fixture.txt: 2 records, 1 wrong, 0 malformed" out || fail "$what: summary: $(cat out)"
    done
    # The same record three times: the second and the third are named.
    { record "$k12" 7; record "$k12" 7; record "$k12" 8; record "$k12" 7; } >repeated.txt
    "$katcheck" repeated.txt >out && fail "a repeated record was accepted"
    printf 'repeated.txt:%s: Msg_Len = 7: the record of line 1 again (a KAT file gives each record once)\n' 6 16 >want
    grep ': Msg_Len = ' out >got
    cmp -s want got || fail "repeated records: $(cat out)"
    grep -qx "repeated.txt: 4 records, 2 wrong, 0 malformed" out || fail "repeated records: $(cat out)"
    # Records of one's own may repeat.
    printf 'Msg_Len = 8\nMsg = 61\nDst_Len = 768\nDst = 00\n\n' >own.txt
    cat own.txt own.txt >own2.txt
    "$katcheck" --any-message own2.txt >out
    [[ $(grep -c 'again' out) == 0 ]] || fail "--any-message records taken as repeated: $(cat out)"

    # A seeded record whose seed is no suite's is drawn again only up to the
    # longest suite's length; longer ones are refused at once (a timeout
    # makes a program that would draw 2^64 bits fail instead of hang).
    seeded=$(record "$k23" 2)
    other_seed=$(flip "$seeded" 2 12)
    for len in 8589934593 18446744073709551615; do
        sed "1s/.*/Msg_Len = $len/" <<<"$other_seed" >huge.txt
        timeout 60 "$katcheck" huge.txt >out 2>err
        status=$?
        [[ $status == 1 ]] || fail "seeded Msg_Len = $len: status $status"
        [[ $(grep ': Msg_Len = ' out) == "huge.txt:1: Msg_Len = $len: Msg_Len is over 8589934592 bits, the longest message drawn from a seed (KAT_2_33's): not checked" ]] ||
            fail "seeded Msg_Len = $len: $(cat out)"
    done

    # Lines are read up to a limit, in bounded memory: a 600 MB file without
    # a line feed (sparse: no disk needed) is refused at its first line under
    # a 300 MB address-space limit, where holding it would abort.
    truncate -s 600M noline.bin || fail "cannot make a sparse file"
    (if [[ $address_limit != 0 ]]; then ulimit -v "$address_limit" || exit 99; fi && exec "$katcheck" noline.bin) >out 2>err
    status=$?
    [[ $status == 1 ]] || fail "a file without line feeds: status $status: $(cat err)"
    [[ $(cat err) == "quorix768_katcheck: noline.bin: line 1 is longer than 65536 bytes: not a KAT file (no record checked past it)" ]] ||
        fail "a file without line feeds: $(cat err)"
    rm -f noline.bin
    # The limit itself: a Msg line of 65536 bytes is a line, one more is not;
    # the records before the long line are checked, the last one too when the
    # long line follows it at once.
    { printf '%s\n' "$(flip "$good" 4 40)"; head -c 70000 /dev/zero; } >after.txt
    "$katcheck" after.txt >out 2>err && fail "a long line after a record: status 0"
    [[ $(cat out) == "after.txt:4: Msg_Len = 0: Dst is wrong, should be $(value_of "$good" 4)" &&
        $(cat err) == "quorix768_katcheck: after.txt: line 5 is longer than 65536 bytes: not a KAT file (no record checked past it)" ]] ||
        fail "a long line after a record: $(cat out err)"
    for size in 65536 65537; do
        digits=$(head -c $((size - 6)) /dev/zero | tr '\0' 0)
        { printf '%s\n\n' "$good"; printf 'Msg_Len = %d\nMsg = %s\nDst_Len = 768\nDst = 00\n\n' $(((size - 6) * 4)) "$digits"; } >limit.txt
        "$katcheck" --any-message limit.txt >out 2>err && fail "a long line, $size bytes: status 0"
        if [[ $size == 65536 ]]; then
            grep -qx "limit.txt:9: Msg_Len = $(((size - 6) * 4)): Dst is wrong, should be .*" out || fail "a line of 65536 bytes: $(cat out err)"
            [[ ! -s err ]] || fail "a line of 65536 bytes: $(cat err)"
        else
            [[ $(cat err) == "quorix768_katcheck: limit.txt: line 7 is longer than 65536 bytes: not a KAT file (no record checked past it)" ]] ||
                fail "a line of 65537 bytes: $(cat err)"
        fi
    done

    "$katcheck" 2>err && fail "katcheck without a file gave status 0"
    grep -q "^quorix768_katcheck: no KAT file named" err || fail "katcheck: $(cat err)"
    "$katcheck" --no-such-option abc.txt 2>err && fail "an unknown option gave status 0"
    grep -q "^quorix768_katcheck: unknown option --no-such-option" err || fail "unknown option: $(cat err)"
    ;;

loop)
    katcheck=$1 folder=$2 file=$3 sums=$4
    scratch "$folder" && cd "$folder" || exit 1
    # The fixture is the KAT generator's own file.
    [[ $(sha256sum <"$file" | cut -d' ' -f1) == $(grep ' KAT_Loop_Quorix_768.txt$' "$sums" | cut -d' ' -f1) ]] ||
        fail "$file is not the KAT_Loop file whose sum is pinned"
    # The package's own record passes; on a terminal the chain shows its
    # progress, and the line is cleared before the summary.
    if command -v script >/dev/null; then
        script -qec "$(printf '%q %q' "$katcheck" "$file")" /dev/null </dev/null >screen.txt ||
            fail "the package's KAT_Loop file: $(cat screen.txt)"
        grep -q "$file:1:  50%" <(tr '\r' '\n' <screen.txt) || fail "no progress on a terminal: $(cat -v screen.txt)"
        [[ $(tr '\r' '\n' <screen.txt | grep -v '^$' | tail -1 | tr -d '\033') == "[K$file: 1 record, 0 wrong, 0 malformed" ]] ||
            fail "the progress line was not cleared: $(cat -v screen.txt)"
    else
        "$katcheck" "$file" >out || fail "the package's KAT_Loop file: $(cat out)"
    fi
    original=$(record "$file" 0)
    for f in "Msg|2|1000" "Dst|4|30"; do
        IFS='|' read -r field n c <<<"$f"
        printf '%s\n\n' "$(flip "$original" "$n" "$c")" >fixture.txt
        "$katcheck" fixture.txt >out 2>err && fail "loop, $field: status 0"
        [[ ! -s err ]] || fail "loop, $field: progress without a terminal: $(cat err)"
        expected="fixture.txt:$n: Msg_Len = 8192: $field is wrong, should be $(value_of "$original" "$n")"
        [[ $(grep -c ': Msg_Len = ' out) == 1 ]] || fail "loop, $field: not one finding: $(cat out)"
        grep -qxF "$expected" out || fail "loop, $field: $(cat out)"
    done
    ;;

*)
    fail "unknown mode $mode"
    ;;
esac
exit 0
