#!/bin/sh
# Stands in for the i386 build's test runner on a host that does not run
# 32-bit x86 programs: says so and reports a skip (status 77) instead of
# starting qemu-i386, which in Debian 12 hangs on the first thread of a
# dynamically linked program.
echo "cannot run $1: this host does not run 32-bit x86 programs (the i386 tests need an x86-64 host whose kernel does)" >&2
exit 77
