// Writes the package's two modules from the one source: the ES module
// (top-level await instantiates the embedded WebAssembly, which browsers
// allow for a module of any size) and the CommonJS module (instantiated
// synchronously, as require() must be).  Each embeds the scalar WebAssembly
// and, where it was built, the SIMD128 one.
//
//   node scripts/build.mjs QUORIX768_WASM OUT_DIR [QUORIX768_SIMD_WASM]
import { readFileSync, writeFileSync, mkdirSync, copyFileSync, renameSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [wasmPath, outDir, simdPath] = process.argv.slice(2);
if (!wasmPath || !outDir) {
  console.error('usage: node scripts/build.mjs QUORIX768_WASM OUT_DIR [QUORIX768_SIMD_WASM]');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const source = readFileSync(join(here, '..', 'src', 'quorix768.js'), 'utf8');
const wasm = readFileSync(wasmPath);

const names = [...source.matchAll(/^export (?:class|function|const) (\w+)/gm)].map((m) => m[1]);
const simd = simdPath ? readFileSync(simdPath).toString('base64') : '';
let common = source;
for (const [placeholder, base64] of [["'@WASM_BASE64@'", wasm.toString('base64')], ["'@WASM_SIMD_BASE64@'", simd]]) {
  const replaced = common.replace(placeholder, `'${base64}'`);
  if (replaced === common) throw new Error(`the source lost its WebAssembly placeholder ${placeholder}`);
  common = replaced;
}

const esm = common
  .replace('/*@INSTANTIATE@*/', 'const wasmInstance = (await WebAssembly.instantiate(wasmBytes, imports)).instance;')
  .replace('/*@EXPORTS@*/\n', '');
const cjs =
  "'use strict';\n" +
  common
    .replace('/*@INSTANTIATE@*/', 'const wasmInstance = new WebAssembly.Instance(new WebAssembly.Module(wasmBytes), imports);')
    .replace(/^export (class|function|const) /gm, '$1 ')
    .replace('/*@EXPORTS@*/', `module.exports = { ${names.join(', ')} };`);

// Written under a temporary name and renamed, so that an interrupted build
// never leaves a module that looks whole.
mkdirSync(outDir, { recursive: true });
for (const [name, text] of [['quorix768.mjs', esm], ['quorix768.cjs', cjs]]) {
  writeFileSync(join(outDir, name + '.tmp'), text);
  renameSync(join(outDir, name + '.tmp'), join(outDir, name));
}
copyFileSync(join(here, '..', 'src', 'quorix768.d.ts'), join(outDir, 'quorix768.d.ts'));
copyFileSync(join(here, '..', 'src', 'quorix768.d.ts'), join(outDir, 'quorix768.d.cts'));
