// Hashes one file, or its first `bits` bits (a BigInt; null for the whole
// file), in pieces, reporting the bytes done, off the page's thread.
// The module is imported dynamically: a static import would run this body,
// and so set onmessage, only once the module's WebAssembly is compiled, and a
// file posted before that would be lost.
const loading = import('./quorix768.mjs');

const PIECE = 1 << 20;

self.onmessage = async ({ data: { file, bits } }) => {
  try {
    const { Quorix768 } = await loading;
    const start = performance.now();
    const h = new Quorix768();
    // The whole bytes, then the bits of a partial last byte.
    const whole = bits === null ? file.size : Number(bits / 8n);
    const rest = bits === null ? 0 : Number(bits % 8n);
    for (let off = 0; off < whole; off += PIECE) {
      const end = Math.min(off + PIECE, whole);
      h.update(new Uint8Array(await file.slice(off, end).arrayBuffer()));
      self.postMessage({ type: 'progress', done: end });
    }
    if (rest > 0) h.updateBits(new Uint8Array(await file.slice(whole, whole + 1).arrayBuffer()), rest);
    self.postMessage({ type: 'digest', hex: h.hexdigest(), ms: performance.now() - start });
  } catch (e) {
    self.postMessage({ type: 'error', message: String(e && e.message ? e.message : e) });
  }
};
