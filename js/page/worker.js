// Hashes one file in pieces, reporting the bytes done, off the page's thread.
// The module is imported dynamically: a static import would run this body,
// and so set onmessage, only once the module's WebAssembly is compiled, and a
// file posted before that would be lost.
const loading = import('./quorix768.mjs');

const PIECE = 1 << 20;

self.onmessage = async ({ data: file }) => {
  try {
    const { Quorix768 } = await loading;
    const start = performance.now();
    const h = new Quorix768();
    for (let off = 0; off < file.size; off += PIECE) {
      h.update(new Uint8Array(await file.slice(off, off + PIECE).arrayBuffer()));
      self.postMessage({ type: 'progress', done: Math.min(off + PIECE, file.size) });
    }
    self.postMessage({ type: 'digest', hex: h.hexdigest(), ms: performance.now() - start });
  } catch (e) {
    self.postMessage({ type: 'error', message: String(e && e.message ? e.message : e) });
  }
};
