#!/usr/bin/env bash
# Builds a module of its own that depends on this one, as the README shows
# (a replace line to this folder, the library found through pkg-config),
# and checks that its program hashes a file as quorix768sum does.
#   check_user_module.sh LIBDIR WORK_DIR QUORIX768SUM
# LIBDIR is the installed library's folder (with pkgconfig/ in it).
set -euo pipefail
module=$(cd "$(dirname "$0")" && pwd)
libdir=$1
mkdir -p "$2"
work=$(cd "$2" && pwd)
quorix768sum=$3

project=$work/user-module
rm -rf "$project"
mkdir -p "$project"
cat >"$project/go.mod" <<END
module hashfile

go 1.19

require quorix768 v0.0.0

replace quorix768 => $module
END
cat >"$project/main.go" <<'END'
package main

import (
	"fmt"
	"io"
	"os"

	"quorix768"
)

func main() {
	h := quorix768.New()
	if _, err := io.Copy(h, os.Stdin); err != nil {
		fmt.Fprintln(os.Stderr, "hashfile:", err)
		os.Exit(1)
	}
	fmt.Printf("%x\n", h.Sum(nil))
}
END
cd "$project"
PKG_CONFIG_PATH=$libdir/pkgconfig CGO_LDFLAGS="-Wl,-rpath,$libdir" go build
file=$module/../README.md
ours=$(./hashfile <"$file")
theirs=$("$quorix768sum" "$file")
echo "hashfile:     $ours"
echo "quorix768sum: $theirs"
[ "$ours" = "${theirs%% *}" ]
