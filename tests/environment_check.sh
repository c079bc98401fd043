#!/usr/bin/env bash
# The library's environment variables as a program sees them:
#   - QUORIX768_IMPL and QUORIX768_CPU_DISABLE steer a plain process, and are
#     ignored by a set-user-ID one, whose environment belongs to whoever
#     started it (run as root: a copy of each program owned by nobody);
#   - --version of quorix768sum and kat_auto names every value the library
#     ignored and the reason: a name it cannot run, a feature name it does
#     not know, raised privileges.
#   environment_check.sh <lib_probe> <quorix768sum> <kat_auto>
# Exit 0 on success, 1 on failure, 77 when set-user-ID copies cannot be made
# here (not root, or no user nobody); the --version notes are checked first.
set -uo pipefail
probe=$1 sum=$2 kat=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# has_line <text> <line>: whether <text> holds <line> as a whole line.
has_line() { grep -qxF -- "$2" <<<"$1"; }

default=$(env -u QUORIX768_IMPL -u QUORIX768_CPU_DISABLE "$probe" | cut -d' ' -f1)
echo "the library chooses $default by itself"

# --version notes, in each program's quoting.
unknown_name="ignored: unknown feature name"
for prog in "$sum" "$kat"; do
    name=$(basename "$prog")
    out=$(env -u QUORIX768_IMPL QUORIX768_CPU_DISABLE=aes,bogus,,avx "$prog" --version)
    has_line "$out" "QUORIX768_CPU_DISABLE: 'bogus' $unknown_name" ||
        fail "$name --version with an unknown feature name: $out"
    [ "$(grep -c 'QUORIX768_CPU_DISABLE' <<<"$out")" -eq 1 ] ||
        fail "$name --version notes known or empty names too: $out"
    out=$(env -u QUORIX768_IMPL QUORIX768_CPU_DISABLE=aes,avx "$prog" --version)
    grep -q QUORIX768 <<<"$out" && fail "$name --version notes a list of known names: $out"
done

if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1; then
    echo "SKIP: set-user-ID copies need root and a user nobody"
    [ "$failures" -eq 0 ] || exit 1
    exit 77
fi

# A plain copy honours the variables; the set-user-ID copy ignores them.
for prog in "$probe" "$sum" "$kat"; do
    cp "$prog" "$tmp/plain_$(basename "$prog")"
    cp "$prog" "$tmp/setuid_$(basename "$prog")"
    chown nobody "$tmp/setuid_$(basename "$prog")"
    chmod 4755 "$tmp/setuid_$(basename "$prog")"
done
chmod 755 "$tmp"
probe_name=$(basename "$probe")
out=$(QUORIX768_IMPL=ref "$tmp/plain_$probe_name" | cut -d' ' -f1)
[ "$out" = ref ] || fail "a plain process with QUORIX768_IMPL=ref runs $out"
out=$(QUORIX768_IMPL=ref "$tmp/setuid_$probe_name")
[ "$(cut -d' ' -f1 <<<"$out")" = "$default" ] ||
    fail "a set-user-ID process with QUORIX768_IMPL=ref runs $(cut -d' ' -f1 <<<"$out"), not $default"
full=$(env -u QUORIX768_IMPL -u QUORIX768_CPU_DISABLE "$probe")
[ "$out" = "$full" ] || fail "a set-user-ID process hashes \"abc\" as: $out"
if [ "$default" != ct ]; then
    out=$(env -u QUORIX768_IMPL QUORIX768_CPU_DISABLE=aes,avx "$tmp/plain_$probe_name" | cut -d' ' -f1)
    [ "$out" != "$default" ] || fail "a plain process with aes,avx masked still runs $default"
    out=$(env -u QUORIX768_IMPL QUORIX768_CPU_DISABLE=aes,avx "$tmp/setuid_$probe_name" | cut -d' ' -f1)
    [ "$out" = "$default" ] || fail "a set-user-ID process with aes,avx masked runs $out"
fi

raised="ignored: the process runs with raised privileges (set-user-ID, set-group-ID or capabilities)"
for prog in "$sum" "$kat"; do
    name=$(basename "$prog")
    out=$(cd "$tmp" && QUORIX768_IMPL=ref QUORIX768_CPU_DISABLE=aes,bogus "./setuid_$name" --version)
    has_line "$out" "QUORIX768_IMPL='ref' $raised" ||
        fail "set-user-ID $name --version does not give the reason QUORIX768_IMPL was ignored: $out"
    has_line "$out" "QUORIX768_CPU_DISABLE='aes,bogus' $raised" ||
        fail "set-user-ID $name --version does not give the reason QUORIX768_CPU_DISABLE was ignored: $out"
    grep -q "bogus' $unknown_name" <<<"$out" &&
        fail "set-user-ID $name --version reads the names of a list it ignores: $out"
    out=$(cd "$tmp" && QUORIX768_IMPL=ref "./plain_$name" --version)
    grep -q 'ignored' <<<"$out" && fail "plain $name --version: $out"
done
[ "$failures" -eq 0 ] || exit 1
echo "ok"
