#!/usr/bin/env bash
# Tests the npm package as a user receives it.
#   run_package_tests.sh PACKAGE_DIR SCRATCH_DIR
# packs PACKAGE_DIR with npm, installs the tarball into a fresh project in
# SCRATCH_DIR (with this folder's pinned test tools, from the npm registry),
# then runs there: Node's test runner on the package (its SIMD128 module,
# then its scalar one), the TypeScript compiler on its declarations, and the
# page in a headless Chromium.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
pkg=$(cd "$1" && pwd)
rm -rf "$2"
mkdir -p "$2"
scratch=$(cd "$2" && pwd)

tarball=$(cd "$pkg" && npm pack --silent --pack-destination "$scratch")
cp "$here/package.json" "$here/package-lock.json" "$here/tsconfig.json" "$here"/*.ts "$here"/*.cts \
   "$here"/*.test.mjs "$scratch/"
cd "$scratch"
# The test tools come from the npm registry, pinned by package-lock.json.
# Should npm fail, its log is shown, and under it one line that says
# whether the registry could not be reached at all (ENOTCACHED: npm is kept
# offline and its cache lacks what the lock file names).
registry=$(npm config get registry)
if ! npm ci --no-audit --no-fund --loglevel=error >npm-ci.log 2>&1; then
    cat npm-ci.log >&2
    if grep -E 'ENOTCACHED|ENOTFOUND|ECONNREFUSED|ECONNRESET|ETIMEDOUT|EAI_AGAIN|EHOSTUNREACH|ENETUNREACH|network' npm-ci.log >/dev/null; then
        echo "js_package: the npm registry ($registry) could not be reached: the package's tests install their tools (playwright-core, typescript) from it with npm ci" >&2
    else
        echo "js_package: npm ci could not install the package's test tools (playwright-core, typescript); npm's log is above" >&2
    fi
    exit 1
fi
npm install --silent --no-audit --no-fund --no-save "./$tarball"
echo "package: $tarball, $(stat -c %s "$tarball") bytes"

# The page's folder: its own files and the package's ES module.
mkdir -p page
cp "$root/js/page/index.html" "$root/js/page/page.js" "$root/js/page/worker.js" page/
cp node_modules/quorix768/dist/quorix768.mjs page/

export QUORIX_DUMP_EXPECTED=$root/tests/data/dump_expected.txt
export QUORIX_VECTORS_JSON=$root/implementers/quorix768_vectors.json
export QUORIX_PAGE_DIR=$scratch/page QUORIX_SCRATCH=$scratch QUORIX_SCREENSHOT=$scratch/page.png
npx tsc -p tsconfig.json
echo "TypeScript: the declarations check"
node --test package.test.mjs page.test.mjs
# The scalar module, forced, passes the same tests.
QUORIX768_WASM=scalar node --test package.test.mjs
