// Hashes one file in pieces, reporting the bytes done, off the page's thread.
import { Quorix768 } from './quorix768.mjs';

const PIECE = 1 << 20;

self.onmessage = async ({ data: file }) => {
  try {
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
