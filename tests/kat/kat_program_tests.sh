#!/usr/bin/env bash
# Program-level checks of the KAT generator.  Each mode runs the program in a
# scratch folder of its own (removed and made anew) and checks the files, the
# standard error and the exit status.
#   kat_program_tests.sh expected    <kat program> <folder> <selection>
#       writes the selected files and checks their contents
#   kat_program_tests.sh same_as_ref <kat program> <folder> <selection> <ref folder>
#       writes the selected files and compares them with kat_ref's
#   kat_program_tests.sh driver      <kat program> <folder> <ref folder with KAT_2_12 and KAT_2_23>
#       selection rules, failures and their messages, what stays in output/
#   kat_program_tests.sh terminal    <kat program> <folder> <ref folder with KAT_2_12 and KAT_2_23>
#       progress and the closing line with standard error on a terminal
#   kat_program_tests.sh interrupted <kat program> <folder> <ref folder with KAT_2_12>
#       the temporary files of runs that are killed, and of runs still going
#   kat_program_tests.sh version     <kat program on the library> <folder> <project version> [<unbuilt>]
#       --version names the implementation in use and an ignored QUORIX768_IMPL
#       with the reason (<unbuilt>: an implementation this build does not hold)
#   kat_program_tests.sh archive_entry <nm> <reference> <impl>=<program>...
#       the full-run entry is in the reference's program only (kat_ref);
#       file-local helpers are hidden
# Exit 0 on success, 1 on failure, 77 when the program cannot run here.
set -uo pipefail

fail() {
  echo "FAIL: $*"
  exit 1
}

source_path=test/kat_generator/KAT_CryptHash.c
file_message() { printf '\nERROR: Generate "%s" failed at %s, line %d. \n' "$1" "$source_path" "$2"; }
no_suite_notice() {
  printf '%s: QUORIX_KAT_TESTS names no suite; the suites are KAT_2_12, KAT_2_23, KAT_2_33, KAT_Loop (case matters)\n' "$(basename "$1")"
}

# run <program> <selection|-unset-> : runs in the current folder, leaves
# out.txt, err.txt and the status in $rc.
run() {
  local prog=$1 selection=$2
  if [ "$selection" = "-unset-" ]; then
    env -u QUORIX_KAT_TESTS "$prog" >out.txt 2>err.txt
  else
    QUORIX_KAT_TESTS="$selection" "$prog" >out.txt 2>err.txt
  fi
  rc=$?
}

fresh_folder() {
  rm -rf "$1" && mkdir -p "$1" && cd "$1" || fail "cannot make $1"
}

expect_clean_success() {
  [ $rc -eq 0 ] || fail "exit status $rc, expected 0; standard error: $(head -c 300 err.txt)"
  [ -s err.txt ] && fail "standard error not empty: $(head -c 300 err.txt)"
  [ -s out.txt ] && fail "standard output not empty: $(head -c 300 out.txt)"
  return 0
}

# ---------------------------------------------------------------------------
# Contents of the files

check_2_12() {
  local f=output/KAT_2_12_Quorix_768.txt
  # Every record: the length line, the message in exactly ceil(i/8) bytes
  # with the bits beyond the length cleared, the digest part, an empty line.
  awk '
    function hexval(c) { return index("0123456789ABCDEF", c) - 1 }
    function bad(why) { printf "record %d (line %d): %s: %s\n", r, NR, why, substr($0, 1, 80); err = 1; exit 1 }
    { r = int((NR - 1) / 5); k = (NR - 1) % 5 }
    k == 0 && $0 != "Msg_Len = " r { bad("length line") }
    k == 1 {
      want = 2 * int((r + 7) / 8)
      if (substr($0, 1, 6) != "Msg = " || length($0) != 6 + want) bad("message line length")
      hex = substr($0, 7)
      if (hex ~ /[^0-9A-F]/) bad("not upper-case hex")
      if (r % 8 != 0) {
        last = hexval(substr(hex, want - 1, 1)) * 16 + hexval(substr(hex, want, 1))
        if (last % (2 ^ (8 - r % 8)) != 0) bad("bits beyond the length not cleared")
      }
    }
    k == 2 && $0 != "Dst_Len = 768" { bad("digest length line") }
    k == 3 && (substr($0, 1, 6) != "Dst = " || length($0) != 198 || substr($0, 7) ~ /[^0-9A-F]/) { bad("digest line") }
    k == 4 && $0 != "" { bad("record not closed by an empty line") }
    END { if (!err && NR != 5 * 4097) { printf "%d lines, expected %d (4097 records)\n", NR, 5 * 4097; exit 1 } }
  ' "$f" || fail "$f has not the record format"
  [ "$(tail -c 2 "$f" | od -An -c | tr -d ' ')" = '\n\n' ] || fail "$f does not end with an empty line"

  # The first message lines (the generator's known stream).
  local expected
  expected=$(
    cat <<'EOF'
0 Msg = 
1 Msg = 80
2 Msg = 40
3 Msg = A0
4 Msg = 90
5 Msg = C0
6 Msg = A8
7 Msg = 50
8 Msg = 3D
9 Msg = 0E00
16 Msg = 408D
17 Msg = 7A8B80
24 Msg = 8D9217
32 Msg = 41BDB6A0
40 Msg = 10D08E46D5
256 Msg = 337FD41BACAC3478A22117A1E217646248AEE11C80F2B497F180F97B3F3FFA4B
EOF
  )
  local got
  got=$(awk 'NR % 5 == 2 { r = (NR - 2) / 5; if (r <= 9 || r == 16 || r == 17 || r == 24 || r == 32 || r == 40 || r == 256) print r " " $0 }' "$f")
  [ "$got" = "$expected" ] || fail "first message lines of $f differ:
$(diff <(echo "$expected") <(echo "$got"))"
  # The empty message hashes to the known digest of the empty message.
  [ "$(sed -n 4p "$f")" = "Dst = 0940355EE94120C571C3D7E790796CEFABEC20CED84A19CE323F91EC4E65774F4B3D1E3B3CC2C6A89F8B47D1846FE7A37FB7D5BDC623E03BBD95BA94AEBC4524C69C3F4DA0A0897E25760C95865849E620F1CC2C950DA9FC043D76F4FD776BD5" ] ||
    fail "digest of the empty message in $f: $(sed -n 4p "$f")"
  echo "KAT_2_12: 4097 records, first messages as expected"
}

# check_large <file> <length> <seed text> <random excerpt>
check_large() {
  local f=$1 len=$2 seed=$3 excerpt=$4 seed_hex=""
  for _ in 1 2 3 4 5 6 7 8; do seed_hex+=$(printf '%s' "$seed" | od -An -tx1 | tr -d ' \n' | tr a-f A-F); done
  local expected
  expected=$(
    printf 'Msg_Len = %s\nMsg_Seed = \nMsg_Exp = 0000000000000000 .... 0000000000000000\nDst_Len = 768\nDST\n\n' "$len"
    printf 'Msg_Len = %s\nMsg_Seed = \nMsg_Exp = FFFFFFFFFFFFFFFF .... FFFFFFFFFFFFFFFF\nDst_Len = 768\nDST\n\n' "$len"
    printf 'Msg_Len = %s\nMsg_Seed = %s\nMsg_Exp = %s\nDst_Len = 768\nDST\n\n' "$len" "$seed_hex" "$excerpt"
  )
  local got
  got=$(sed -E 's/^Dst = [0-9A-F]{192}$/DST/' "$f")
  [ "$got" = "$expected" ] || fail "$f differs:
$(diff <(echo "$expected") <(echo "$got") | sed -n 1,20p)"
  [ "$(wc -l <"$f")" -eq 18 ] || fail "$f: $(wc -l <"$f") lines, expected 18"
  echo "$(basename "$f"): three records as expected"
}

check_loop() {
  local f=output/KAT_Loop_Quorix_768.txt
  [ "$(wc -l <"$f")" -eq 5 ] || fail "$f: $(wc -l <"$f") lines, expected 5 (one record)"
  [ "$(sed -n 1p "$f")" = "Msg_Len = 8192" ] || fail "$f: length line $(sed -n 1p "$f")"
  grep -Eq '^Msg = 2D911820A8ED087902CCFEEAD2C91785[0-9A-F]{2000}E7A807DBC461377D$' <<<"$(sed -n 2p "$f")" ||
    fail "$f: message line $(sed -n 2p "$f" | cut -c1-60)..."
  [ "$(sed -n 3p "$f")" = "Dst_Len = 768" ] || fail "$f: digest length line"
  grep -Eq '^Dst = [0-9A-F]{192}$' <<<"$(sed -n 4p "$f")" || fail "$f: digest line"
  [ -z "$(sed -n 5p "$f")" ] || fail "$f: record not closed by an empty line"
  echo "KAT_Loop: one record as expected"
}

# ---------------------------------------------------------------------------

mode=$1
shift
case $mode in
expected)
  prog=$1 dir=$2 selection=$3
  fresh_folder "$dir"
  run "$prog" "$selection"
  expect_clean_success
  want=""
  for s in KAT_2_12 KAT_2_23 KAT_2_33 KAT_Loop; do
    case $selection in *"$s"*) want+="${s}_Quorix_768.txt " ;; esac
  done
  [ "$(ls -A output | tr '\n' ' ')" = "$want" ] || fail "files $(ls -A output | tr '\n' ' '), expected $want"
  case $selection in *KAT_2_12*) check_2_12 ;; esac
  case $selection in *KAT_2_23*) check_large output/KAT_2_23_Quorix_768.txt 8388608 KAT_2_23 \
    "B6E2C825BE0E7D79 .... 70B7D148BC6FCCEC" ;; esac
  case $selection in *KAT_2_33*) check_large output/KAT_2_33_Quorix_768.txt 8589934592 KAT_2_33 \
    "AE6416F9B6D4C97A .... 31B80BC6E737A914" ;; esac
  case $selection in *KAT_Loop*) check_loop ;; esac
  ;;

same_as_ref)
  prog=$1 dir=$2 selection=$3 ref=$4
  fresh_folder "$dir"
  run "$prog" "$selection"
  if [ $rc -ne 0 ] && grep -q "lacks" err.txt; then
    echo "skipped: $(cat err.txt)"
    exit 77
  fi
  expect_clean_success
  [ "$(ls -A output)" = "$(ls -A "$ref/output")" ] || fail "files $(ls -A output | tr '\n' ' '), kat_ref wrote $(ls -A "$ref/output" | tr '\n' ' ')"
  for f in "$ref"/output/*; do
    cmp "$f" "output/$(basename "$f")" || fail "$(basename "$f") differs from kat_ref's"
    echo "$(basename "$f"): identical to kat_ref's"
  done
  ;;

driver)
  prog=$1 dir=$2 ref=$3
  ref_2_12=$ref/output/KAT_2_12_Quorix_768.txt
  ref_2_23=$ref/output/KAT_2_23_Quorix_768.txt

  # Nothing selected: no suite runs, no folder is made, status 0.  An empty
  # value says nothing; a value that names no suite is most likely a typo,
  # and one line lists the names.
  for selection in "" "kat_2_12,kat_2_23,kat_2_33,kat_loop" "KAT-2-12 KAT_2_1"; do
    fresh_folder "$dir"
    run "$prog" "$selection"
    [ $rc -eq 0 ] || fail "selection '$selection': exit status $rc"
    [ -s out.txt ] && fail "selection '$selection': standard output $(head -c 300 out.txt)"
    if [ -z "$selection" ]; then
      [ -s err.txt ] && fail "empty selection: standard error $(head -c 300 err.txt)"
    else
      cmp -s err.txt <(no_suite_notice "$prog") || fail "selection '$selection': standard error '$(cat err.txt)'"
    fi
    [ -e output ] && fail "selection '$selection' made the output folder"
  done
  echo "empty selection: silent; lower-case and near-miss selections: one line naming the suites"

  # Table order, whatever the order in the variable: KAT_2_23 cannot take
  # its final name (a folder has it), yet KAT_2_12 ran before it.
  fresh_folder "$dir"
  mkdir -p output/KAT_2_23_Quorix_768.txt
  run "$prog" "KAT_2_23, KAT_2_12"
  [ $rc -eq 1 ] || fail "KAT_2_23 unable to take its name: exit status $rc"
  cmp -s err.txt <(file_message KAT_2_23_Quorix_768.txt 428) || fail "KAT_2_23 unable to take its name: message $(cat err.txt)"
  cmp -s "$ref_2_12" output/KAT_2_12_Quorix_768.txt || fail "KAT_2_12 did not run first"
  [ "$(ls -A output | tr '\n' ' ')" = "KAT_2_12_Quorix_768.txt KAT_2_23_Quorix_768.txt " ] ||
    fail "left in output: $(ls -A output | tr '\n' ' ')"
  echo "suites run in table order; a final name taken by a folder: close message, status 1"

  # A failing suite ends the run with status 1 before the later suites.
  fresh_folder "$dir"
  mkdir -p output/KAT_2_12_Quorix_768.txt
  run "$prog" "KAT_Loop,KAT_2_12"
  [ $rc -eq 1 ] || fail "KAT_2_12 unable to take its name: exit status $rc"
  cmp -s err.txt <(file_message KAT_2_12_Quorix_768.txt 320) || fail "KAT_2_12 unable to take its name: message $(cat err.txt)"
  [ "$(ls -A output)" = KAT_2_12_Quorix_768.txt ] || fail "KAT_Loop ran after KAT_2_12 failed, or a file was left: $(ls -A output)"
  echo "a failing suite stops the run"

  # The 2^33-bit suite cannot have its gigabyte (the address space is
  # limited to 768 MiB): allocation message, status 1, nothing left in the
  # folder, and KAT_Loop, whose work may have started ahead, does not run.
  # A build whose start-up needs more address space (a sanitizer's shadow
  # memory) cannot run under the limit: the case is left out there.
  fresh_folder "$dir"
  limited() { (ulimit -v 786432 && QUORIX_KAT_TESTS="$1" exec "$prog") >out.txt 2>err.txt; }
  if limited "" && [ ! -s err.txt ]; then
    limited "KAT_2_33,KAT_Loop"
    rc=$?
    [ $rc -eq 1 ] || fail "KAT_2_33 without its buffer: exit status $rc"
    cmp -s err.txt <(printf '\nERROR: Memory allocation failed at %s, line 474. \n' "$source_path") ||
      fail "KAT_2_33 without its buffer: message $(cat err.txt)"
    [ -z "$(ls -A output)" ] || fail "KAT_2_33 without its buffer: left in output: $(ls -A output | tr '\n' ' ')"
    echo "the 2^33-bit suite without its buffer: allocation message, status 1, KAT_Loop not run"
  else
    echo "left out: the program cannot start with its address space limited"
  fi

  # "output" is a regular file: the folder check passes, the open fails.
  fresh_folder "$dir"
  echo "not a folder" >output
  run "$prog" "KAT_2_12"
  [ $rc -eq 1 ] || fail "'output' a regular file: exit status $rc"
  cmp -s err.txt <(file_message KAT_2_12_Quorix_768.txt 270) || fail "'output' a regular file: message $(cat err.txt)"
  [ "$(cat output)" = "not a folder" ] || fail "the regular file 'output' was changed"
  echo "'output' as a regular file: open message, status 1"

  # "output" cannot be reached.
  fresh_folder "$dir"
  ln -s missing-target output
  run "$prog" "KAT_2_23"
  [ $rc -eq 1 ] || fail "unreachable folder: exit status $rc"
  cmp -s err.txt <(printf '\nERROR: Generate folder "output" failed at %s, line 346. \n' "$source_path") ||
    fail "unreachable folder: message $(cat err.txt)"
  echo "unreachable folder: folder message, status 1"

  # A file that cannot be written completely (here: writes beyond 1 KiB
  # fail, as on a full disk) is not reported as written and does not replace
  # the older file.
  fresh_folder "$dir"
  mkdir output
  echo "an older complete file" >output/KAT_2_12_Quorix_768.txt
  (
    ulimit -f 1 && trap '' XFSZ && QUORIX_KAT_TESTS=KAT_2_12,KAT_2_23 exec "$prog"
  ) >out.txt 2>err.txt
  rc=$?
  [ $rc -eq 1 ] || fail "KAT_2_12 with writes failing: exit status $rc"
  cmp -s err.txt <(file_message KAT_2_12_Quorix_768.txt 320) || fail "writes failing: message $(cat err.txt)"
  [ "$(ls -A output)" = KAT_2_12_Quorix_768.txt ] || fail "writes failing: left in output: $(ls -A output | tr '\n' ' ')"
  [ "$(cat output/KAT_2_12_Quorix_768.txt)" = "an older complete file" ] || fail "writes failing: the older file was changed"
  echo "writes failing: close message, status 1, the older file kept, KAT_2_23 not run"

  # An existing file is replaced by the complete new one, which gets the mode
  # of a newly created file.  Arguments other than --help and --version mean
  # nothing to the program.
  fresh_folder "$dir"
  mkdir output
  head -c 100000 /dev/zero | tr '\0' 'x' >output/KAT_2_23_Quorix_768.txt
  chmod 0400 output/KAT_2_23_Quorix_768.txt
  (umask 027 && QUORIX_KAT_TESTS=KAT_2_23 exec "$prog" -h extra) >out.txt 2>err.txt
  rc=$?
  expect_clean_success
  cmp -s "$ref_2_23" output/KAT_2_23_Quorix_768.txt || fail "an existing longer file was not replaced"
  [ "$(stat -c %a output/KAT_2_23_Quorix_768.txt)" = 640 ] || fail "mode $(stat -c %a output/KAT_2_23_Quorix_768.txt), expected 640 under umask 027"
  [ "$(ls -A output)" = KAT_2_23_Quorix_768.txt ] || fail "left in output: $(ls -A output | tr '\n' ' ')"
  echo "an existing file is replaced, with the mode of a new file"
  ;;

terminal)
  prog=$1 dir=$2 ref=$3
  command -v script >/dev/null || {
    echo "skipped: no 'script' (util-linux) to give the program a terminal"
    exit 77
  }
  # in_terminal <selection> <command>: runs the command with standard input,
  # output and error on a terminal; what the terminal showed in screen.txt.
  in_terminal() {
    QUORIX_KAT_TESTS="$1" script -qec "$2" /dev/null </dev/null >screen.txt
    rc=$?
  }
  # The last line that the terminal shows is "<$1> (<m:ss>)".
  closing_line_is() {
    local last
    last=$(tr '\r' '\n' <screen.txt | grep -v '^ *$' | tail -1)
    [[ $last == "$1 ("* && ${last#"$1 ("} =~ ^[0-9]+:[0-9]{2}\)$ ]] || fail "closing line '$last', expected '$1 (m:ss)'"
  }
  quoted_prog=$(printf '%q' "$prog")

  # Each suite shows its progress line; at the end one line names the files
  # written, once each and in the order written, and the absolute folder.
  for selection in "xKAT_2_23yKAT_2_23KAT_2_12" "KAT_2_12KAT_2_12"; do
    fresh_folder "$dir"
    in_terminal "$selection" "$quoted_prog"
    [ $rc -eq 0 ] || fail "selection '$selection' on a terminal: exit status $rc; $(cat -v screen.txt)"
    case $selection in
    *KAT_2_23*) files="KAT_2_12_Quorix_768.txt, KAT_2_23_Quorix_768.txt" suites=("KAT_2_12 \(1/2\)" "KAT_2_23 \(2/2\)") ;;
    *) files="KAT_2_12_Quorix_768.txt" suites=("KAT_2_12 \(1/1\)") ;;
    esac
    for s in "${suites[@]}"; do
      grep -Eq "^$s +[0-9]+%  [0-9]+:[0-9]{2} elapsed *$" <<<"$(tr '\r' '\n' <screen.txt)" ||
        fail "selection '$selection': no progress line '$s': $(cat -v screen.txt)"
    done
    closing_line_is "Wrote $files to $(realpath output)"
    for f in output/*; do cmp -s "$f" "$ref/$f" || fail "$f differs from kat_ref's"; done
  done
  echo "progress lines and the closing line on a terminal"

  # A failure: its message starts on a line of its own, the closing line
  # names only the complete files, status 1.
  fresh_folder "$dir"
  mkdir -p output/KAT_2_23_Quorix_768.txt
  in_terminal "KAT_2_12,KAT_2_23" "$quoted_prog"
  [ $rc -eq 1 ] || fail "failure on a terminal: exit status $rc"
  grep -qx "ERROR: Generate \"KAT_2_23_Quorix_768.txt\" failed at $source_path, line 428. " <<<"$(tr -d '\r' <screen.txt)" ||
    fail "failure on a terminal: message not on a line of its own: $(cat -v screen.txt)"
  closing_line_is "Wrote KAT_2_12_Quorix_768.txt to $(realpath output)"
  echo "a failure on a terminal: message on its own line, closing line with the complete file"

  # Standard error elsewhere: nothing but the specified behaviour, even with
  # standard output on a terminal.
  fresh_folder "$dir"
  in_terminal "KAT_2_12" "$quoted_prog 2>err.txt"
  [ $rc -eq 0 ] || fail "standard error to a file: exit status $rc"
  [ -s err.txt ] && fail "standard error to a file: $(cat -v err.txt)"
  [ -s screen.txt ] && fail "standard error to a file: the terminal showed $(cat -v screen.txt)"
  cmp -s output/KAT_2_12_Quorix_768.txt "$ref/output/KAT_2_12_Quorix_768.txt" || fail "KAT_2_12 differs from kat_ref's"
  echo "standard error not a terminal: no progress"
  ;;

interrupted)
  prog=$1 dir=$2 ref=$3
  env --default-signal=INT true 2>/dev/null || {
    echo "skipped: this env cannot reset a signal to its default action (coreutils 8.31 or later)"
    exit 77
  }
  command -v flock >/dev/null || {
    echo "skipped: no flock program (util-linux) to see the writer's lock"
    exit 77
  }
  ref_2_12=$ref/output/KAT_2_12_Quorix_768.txt
  # The temporary files of KAT_Loop in output/, hidden ones of that exact form.
  loop_temporaries() { ls -A output 2>/dev/null | grep -E '^\.KAT_Loop_Quorix_768\.txt\.[A-Za-z0-9]{6}$'; }
  # A writer: KAT_Loop in the background on the reference implementation
  # (seconds of work), with the signals' default actions (a shell starts
  # background commands with SIGINT ignored).  It is stopped once its
  # temporary file is there and locked, so that it is surely still going and
  # every other run sees the file in use.  A file seen before its lock is
  # fair game for another run's clean-up, so the writer, stopped, is asked
  # for the lock: a shared lock refused (status 3) means it holds it; one
  # granted is given back at once, and the writer goes on for a moment.
  start_writer() {
    QUORIX_KAT_TESTS=KAT_Loop QUORIX768_IMPL=ref env --default-signal=HUP,INT,TERM "$prog" \
      >writer_out.txt 2>writer_err.txt &
    writer=$!
    writer_temp=
    local locked=
    for _ in $(seq 6000); do
      if writer_temp=$(loop_temporaries); then
        kill -STOP "$writer" 2>/dev/null
        flock -n -E 3 -s 0 <"output/$writer_temp" 2>/dev/null
        [ $? -eq 3 ] && locked=yes && break
        kill -CONT "$writer" 2>/dev/null
      fi
      kill -0 "$writer" 2>/dev/null || break
      sleep 0.01
    done
    kill -STOP "$writer" 2>/dev/null
    [ -n "$locked" ] || fail "no locked temporary file of KAT_Loop while it was written: $(ls -A output 2>&1)"
  }
  # end_writer <signal>: sends it; the writer must end by that signal.
  end_writer() {
    kill -"$1" "$writer" && kill -CONT "$writer"
    wait "$writer"
    local status=$?
    [ $status -eq $((128 + $(kill -l "$1"))) ] ||
      fail "writer ended by SIG$1: exit status $status; standard error: $(head -c 300 writer_err.txt)"
  }

  # A run still going keeps its temporary file while another run works in
  # the same folder; a hang-up, interrupt or termination signal removes it.
  for sig in TERM INT HUP; do
    fresh_folder "$dir"
    start_writer
    run "$prog" KAT_2_12
    expect_clean_success
    grep -qx "$writer_temp" <<<"$(loop_temporaries)" ||
      fail "the temporary file of a run still going was removed by another run: $(ls -A output | tr '\n' ' ')"
    cmp -s "$ref_2_12" output/KAT_2_12_Quorix_768.txt || fail "KAT_2_12 next to a run still going differs from kat_ref's"
    end_writer "$sig"
    [ "$(ls -A output)" = KAT_2_12_Quorix_768.txt ] || fail "after SIG$sig, left in output: $(ls -A output | tr '\n' ' ')"
  done
  echo "a run still going keeps its temporary file; SIGTERM, SIGINT and SIGHUP remove it"

  # A writer killed outright leaves its temporary file; the next run removes
  # it, and only it: other files, even hidden ones of a similar name, stay.
  fresh_folder "$dir"
  start_writer
  end_writer KILL
  grep -qx "$writer_temp" <<<"$(loop_temporaries)" || fail "SIGKILL: the temporary file is already gone"
  others=(.KAT_Loop_Quorix_768.txt.kept .KAT_Loop_Quorix_768.txt.partial .notes KAT_2_23_Quorix_768.txt)
  for f in "${others[@]}"; do echo "not the generator's" >"output/$f"; done
  mkdir output/.KAT_2_12_Quorix_768.txt.folder
  run "$prog" KAT_2_12
  expect_clean_success
  [ -z "$(loop_temporaries)" ] || fail "the temporary file of a killed run is still there"
  for f in "${others[@]}"; do
    [ "$(cat "output/$f")" = "not the generator's" ] || fail "output/$f was changed or removed"
  done
  [ -d output/.KAT_2_12_Quorix_768.txt.folder ] || fail "a folder of a temporary file's name was removed"
  echo "the temporary file of a killed run is removed by the next run, nothing else"
  ;;

version)
  prog=$1 dir=$2 version=$3 unbuilt=${4:-} masked=
  fresh_folder "$dir"
  # version_is <QUORIX768_IMPL or -unset-> <implementation> [<ignored value as shown> <reason>]
  version_is() {
    local out expected
    if [ "$1" = "-unset-" ]; then
      out=$(QUORIX768_CPU_DISABLE=$masked env -u QUORIX768_IMPL "$prog" --version 2>err.txt)
    else
      out=$(QUORIX768_CPU_DISABLE=$masked QUORIX768_IMPL="$1" "$prog" --version 2>err.txt)
    fi
    rc=$?
    expected="$(basename "$prog") (quorix_768) $version
library $version, implementation $2"
    [ $# -eq 4 ] && expected+="
QUORIX768_IMPL='$3' ignored: $4"
    [ $rc -eq 0 ] && [ ! -s err.txt ] && [ "$out" = "$expected" ] ||
      fail "QUORIX768_IMPL '$1': status $rc, standard error '$(cat err.txt)', --version:
$out
expected:
$expected"
  }
  default=$(env -u QUORIX768_IMPL "$prog" --version | sed -n 's/^library .*, implementation //p')
  [ -n "$default" ] || fail "--version names no implementation: $("$prog" --version)"
  version_is -unset- "$default"
  # Honoured: the name that runs, and ref, which runs everywhere.
  version_is "$default" "$default"
  version_is ref ref
  # Ignored: the implementation the library chose instead, and the value,
  # shown with its unprintable bytes, quotes and backslashes escaped, with
  # the reason: a name that is no implementation's, or an implementation's
  # that this processor cannot run (one this build does not hold, or one
  # whose features are masked).
  unknown="unknown implementation" cannot="this processor cannot run it"
  version_is nonesuch "$default" nonesuch "$unknown"
  version_is "" "$default" "" "$unknown"
  version_is "REF" "$default" "REF" "$unknown"
  version_is $'a"b\\c\nd' "$default" 'a"b\x5Cc\x0Ad' "$unknown"
  version_is "it's" "$default" 'it\x27s' "$unknown"
  if [ -n "$unbuilt" ]; then
    version_is "$unbuilt" "$default" "$unbuilt" "$cannot"
  fi
  masked=aes
  fallback=$(QUORIX768_CPU_DISABLE=$masked env -u QUORIX768_IMPL "$prog" --version |
             sed -n 's/^library .*, implementation //p')
  if [ "$fallback" != "$default" ]; then
    version_is "$default" "$fallback" "$default" "$cannot"
  fi
  masked=
  echo "--version: the implementation in use ($default), and an ignored QUORIX768_IMPL"
  ;;

archive_entry)
  nm=$1 reference=$2
  shift 2
  for pair in "$@"; do
    impl=${pair%%=*} prog=${pair#*=}
    have=$("$nm" --defined-only "$prog" | grep -cw 'T archive_original_main')
    if [ "$impl" = "$reference" ]; then
      [ "$have" -eq 1 ] || fail "kat_$impl lacks archive_original_main"
    else
      [ "$have" -eq 0 ] && [ "$("$nm" "$prog" | grep -c archive_original_main)" -eq 0 ] ||
        fail "kat_$impl holds archive_original_main"
    fi
    hidden=$("$nm" -g --defined-only "$prog" | grep -E 'sm3_bit|SM3_df|SM3_DRNG_Generate|progress_bar|run_suite' || true)
    [ -z "$hidden" ] || fail "kat_$impl exports file-local helpers: $hidden"
    echo "kat_$impl: full-run entry $([ "$impl" = "$reference" ] && echo present || echo absent), helpers file-local"
  done
  ;;

*)
  fail "unknown mode $mode"
  ;;
esac
exit 0
