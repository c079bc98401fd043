#!/usr/bin/env bash
# Prints the path of a qemu-x86_64 that computes the AES round on 256-bit
# registers right, fetching one when the installed one is too old.
#
# The emulated check of vaes256 (a processor with VAES and AVX2 but no
# AVX-512) needs qemu-user's "max" model.  Debian 12's qemu-user 7.2 computes
# the upper lane of a 256-bit AES round from the lower lane's state, so there
# the check can only show the dispatch.  Debian's bookworm-backports carries a
# qemu-user that gets it right; this script downloads that package through apt,
# which verifies it against the archive's signed index, and unpacks its
# statically linked qemu-x86_64 into DIR.  The system's apt sources, package
# lists and installed packages are left as they were.
#
# The archive is the one this machine already takes Debian 12 from: the
# address of the source of its "bookworm" suite (origin Debian, component
# main) as apt reads it from the machine's own sources
# (apt-get indextargets), so a mirror set up there is used, and apt's own
# configuration (a proxy, for one) applies to the download.  No archive host
# is named here.
#
#   scripts/fetch-qemu-x86_64.sh DIR
#
# Prints nothing and exits 1 when no such emulator is at hand (not Debian 12,
# no network, not amd64); the emulated check then reports a partial skip.
set -euo pipefail
dir=${1:?usage: fetch-qemu-x86_64.sh DIR}
# Absolute, since the tests that use it run in folders of their own.
dir=$(realpath -m -- "$dir")

installed_major() {
    local version
    version=$("$1" --version 2>/dev/null | sed -n '1s/.*version \([0-9]*\)\..*/\1/p')
    echo "${version:-0}"
}

# An installed qemu from version 8 on needs nothing fetched.
if system=$(command -v qemu-x86_64) && [ "$(installed_major "$system")" -ge 8 ]; then
    echo "$system"
    exit 0
fi
if [ -x "$dir/qemu-x86_64" ] && [ "$(installed_major "$dir/qemu-x86_64")" -ge 8 ]; then
    echo "$dir/qemu-x86_64"
    exit 0
fi

. /etc/os-release 2>/dev/null || exit 1
[ "${VERSION_CODENAME:-}" = bookworm ] || exit 1
[ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ] || exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/archives/partial"
targets=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(ORIGIN) $(COMPONENT) $(IDENTIFIER)' 2>/dev/null) || exit 1
archive=$(awk '$2 == "bookworm" && $3 == "Debian" && $4 == "main" && $5 == "Packages" {print $1; exit}' <<<"$targets")
[ -n "$archive" ] || exit 1
echo "deb $archive bookworm-backports main" >"$work/sources.list"
apt_options=(
    -o Dir::Etc::sourcelist="$work/sources.list" -o Dir::Etc::sourceparts=-
    -o Dir::State::Lists="$work/lists" -o Dir::Cache::Archives="$work/archives"
    -o APT::Sandbox::User=root -o Debug::NoLocking=1 -qq
)
apt-get "${apt_options[@]}" update >&2 || exit 1
(cd "$work" && apt-get "${apt_options[@]}" download qemu-user/bookworm-backports >&2) || exit 1
dpkg-deb -x "$work"/qemu-user_*.deb "$work/root"
mkdir -p "$dir"
# Written under a temporary name and renamed, so that an interrupted fetch
# leaves no half-written emulator behind.
cp "$work/root/usr/bin/qemu-x86_64" "$dir/qemu-x86_64.part"
mv "$dir/qemu-x86_64.part" "$dir/qemu-x86_64"
[ "$(installed_major "$dir/qemu-x86_64")" -ge 8 ] || exit 1
echo "$dir/qemu-x86_64"
