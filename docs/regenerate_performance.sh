#!/usr/bin/env bash
# Regenerates the performance figures: builds bench_compare (release preset),
# runs it, and writes docs/performance.csv, docs/performance.md (the table),
# docs/performance.svg (the plot) and the README's generated block.
#   docs/regenerate_performance.sh [bench_compare options]    (default: --rounds 5)
# About a minute.  Run it on a quiet machine: a process sharing the processor
# inflates the ticks (the plot script warns when it sees that).  Needs Debian's
# python3-matplotlib for /usr/bin/python3.
set -euo pipefail
cd "$(dirname "$0")/.."
py=/usr/bin/python3
me=docs/regenerate_performance.sh
"$py" -c 'import matplotlib' 2>/dev/null ||
  { echo "$me: the plot needs matplotlib for $py (Debian's python3-matplotlib)" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release -j2 --target bench_compare >/dev/null
[ $# -gt 0 ] || set -- --rounds 5

# Under a temporary name until the run is complete.
csv=$(mktemp docs/.performance.csv.XXXXXX)
trap 'rm -f "$csv"' EXIT
./build/release/bench_compare "$@" >"$csv"
chmod 644 "$csv"
mv "$csv" docs/performance.csv
"$py" docs/plot_performance.py docs/performance.csv \
  --table docs/performance.md --svg docs/performance.svg --readme README.md
echo "$me: wrote docs/performance.csv, docs/performance.md, docs/performance.svg and README.md's table"
