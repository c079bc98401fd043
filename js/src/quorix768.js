// Quorix_768 for JavaScript: the library compiled to WebAssembly, with the
// same digests as the C library and the `quorix768sum` program.  Two builds
// of it are embedded: one with SIMD128, whose library chooses its
// constant-time vector implementation, and one without, whose library runs
// the portable constant-time one.  The SIMD one is taken where the engine
// validates SIMD128 code, unless QUORIX768_WASM=scalar is set (in Node's
// environment, or as a global before the package loads).
//
// This one source becomes the package's ES module and its CommonJS module
// (scripts/build.mjs): the two differ only in how the embedded WebAssembly is
// instantiated (asynchronously at the module's top level, or synchronously
// for require()) and in how the names are exported.

const wasmBase64 = '@WASM_BASE64@';
const wasmSimdBase64 = '@WASM_SIMD_BASE64@';

// The smallest module with SIMD128 code: one function of no arguments that
// returns a vector, i8x16.splat of (i32.const 0).
const simdProbe = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // magic, version 1
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b, // types: () -> v128
  0x03, 0x02, 0x01, 0x00, // functions: one of type 0
  0x0a, 0x08, 0x01, 0x06, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0x0b, // code: i32.const 0, i8x16.splat, end
]);

function scalarForced() {
  const env = typeof process === 'object' && process !== null && process.env ? process.env : {};
  return env.QUORIX768_WASM === 'scalar' || globalThis.QUORIX768_WASM === 'scalar';
}

const simd = wasmSimdBase64 !== '' && !scalarForced() && WebAssembly.validate(simdProbe);

function decodeBase64(text) {
  if (typeof Buffer === 'function') {
    const b = Buffer.from(text, 'base64');
    return new Uint8Array(b.buffer, b.byteOffset, b.length);
  }
  const bin = atob(text);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; ++i) out[i] = bin.charCodeAt(i);
  return out;
}

// The module asks its host for nothing but an empty environment (the C
// library reads two optional variables) and a note when memory grows.
let heap = null;
const imports = {
  wasi_snapshot_preview1: {
    environ_sizes_get(countPtr, sizePtr) {
      const view = new DataView(exports_.memory.buffer);
      view.setUint32(countPtr, 0, true);
      view.setUint32(sizePtr, 0, true);
      return 0;
    },
    environ_get() {
      return 0;
    },
  },
  env: {
    emscripten_notify_memory_growth() {
      heap = null;
    },
  },
};

const wasmBytes = decodeBase64(simd ? wasmSimdBase64 : wasmBase64);
/*@INSTANTIATE@*/
const exports_ = wasmInstance.exports;
exports_._initialize();

function memory() {
  if (heap === null || heap.buffer !== exports_.memory.buffer) heap = new Uint8Array(exports_.memory.buffer);
  return heap;
}

export const DIGEST_BYTES = 96;
export const BLOCK_BYTES = 64;

// Data passes through one scratch area in the module's memory, CHUNK bytes
// at a time, so a message of any size needs no allocation of its size.
const CHUNK = 65536;
const STATE_BYTES = exports_.qx_state_bytes();
const HMAC_STATE_BYTES = exports_.qx_hmac_state_bytes();
const scratch = exports_.malloc(CHUNK + HMAC_STATE_BYTES + DIGEST_BYTES);
if (scratch === 0) throw new Error('quorix768: the WebAssembly module could not allocate its buffers');
const statePtr = scratch + CHUNK;
const digestPtr = statePtr + HMAC_STATE_BYTES;

const encoder = new TextEncoder();
// Passed to a constructor by copy(): an object whose state is set after.
const FORK = Symbol('fork');

function toBytes(data, what) {
  if (typeof data === 'string') return encoder.encode(data);
  if (data instanceof Uint8Array) return data;
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  if (data instanceof ArrayBuffer || (typeof SharedArrayBuffer === 'function' && data instanceof SharedArrayBuffer))
    return new Uint8Array(data);
  throw new TypeError(`quorix768: ${what} must be a string, an ArrayBuffer or a typed array, not ${describe(data)}`);
}

// What a refused argument was, for the error: "undefined", "null", "an
// Array", "an object (Map)", "a number", "a function", ...
function describe(value) {
  if (value === undefined || value === null) return String(value);
  if (Array.isArray(value)) return 'an Array';
  if (typeof value === 'object') return `an object (${Object.prototype.toString.call(value).slice(8, -1)})`;
  return `a ${typeof value}`;
}

// A method called on something that is not an object of its class (as with
// Quorix768.prototype.update.call(other, ...)) is refused in words that say
// so, before it reads anything of it.
function notAn(className, method, value) {
  return new TypeError(`quorix768: ${className}.prototype.${method} needs a ${className}, not ${describe(value)}`);
}

function toHex(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; ++i) s += bytes[i].toString(16).padStart(2, '0');
  return s;
}

function wipeScratch() {
  memory().fill(0, scratch, digestPtr + DIGEST_BYTES);
}

// Runs `fn` with the state copied into the module's memory, then copies it
// back (a state is a plain value with no pointers, so it may live in a
// JavaScript array between calls) and wipes the module's copy.
function withState(state, fn) {
  memory().set(state, statePtr);
  try {
    return fn(statePtr);
  } finally {
    state.set(memory().subarray(statePtr, statePtr + state.length));
    wipeScratch();
  }
}

function feed(ptr, bytes, update) {
  for (let off = 0; off < bytes.length; off += CHUNK) {
    const piece = bytes.subarray(off, Math.min(off + CHUNK, bytes.length));
    memory().set(piece, scratch);
    if (update(ptr, scratch, piece.length) !== 0) return false;
  }
  return true;
}

function readDigest() {
  return memory().slice(digestPtr, digestPtr + DIGEST_BYTES);
}

// A streaming hash: update() and updateBits() append, digest() reads the
// digest of everything so far and hashing may go on after it.
export class Quorix768 {
  #state;

  constructor(data) {
    if (data === FORK) return;
    this.#state = new Uint8Array(STATE_BYTES);
    withState(this.#state, (p) => exports_.quorix768_init(p));
    if (data !== undefined) this.update(data);
  }

  // The state of `self`, which must be an object of this class.
  static #of(self, method) {
    if (self === null || typeof self !== 'object' || !(#state in self)) throw notAn('Quorix768', method, self);
    return self.#state;
  }

  // Appends whole bytes (a string is encoded as UTF-8).  Returns this.
  update(data) {
    const state = Quorix768.#of(this, 'update');
    const bytes = toBytes(data, 'data');
    if (bitLengthOf(state) % 8n !== 0n && bytes.length > 0)
      throw new RangeError('quorix768: the message already ends inside a byte; nothing can follow it');
    const ok = withState(state, (p) => feed(p, bytes, exports_.quorix768_update));
    if (!ok) throw new RangeError('quorix768: the message would pass 2^64 - 1 bits');
    return this;
  }

  // Appends the first `bits` bits of `data`, most significant bit first
  // (bits 0..7 are the top bits of data[0]).  Only the last update of a
  // message may end inside a byte.  Returns this.
  updateBits(data, bits) {
    const state = Quorix768.#of(this, 'updateBits');
    const bytes = toBytes(data, 'data');
    if (typeof bits === 'bigint') {
      if (bits < 0n || bits > BigInt(bytes.length) * 8n)
        throw new RangeError(`quorix768: bits must be from 0 to ${bytes.length * 8} for ${bytes.length} bytes, not ${bits}`);
      bits = Number(bits);
    } else if (!Number.isSafeInteger(bits)) {
      throw new TypeError(`quorix768: bits must be a whole number, not ${typeof bits === 'number' ? bits : describe(bits)}`);
    } else if (bits < 0 || bits > bytes.length * 8) {
      throw new RangeError(`quorix768: bits must be from 0 to ${bytes.length * 8} for ${bytes.length} bytes, not ${bits}`);
    }
    if (bits === 0) return this;
    if (bitLengthOf(state) % 8n !== 0n)
      throw new RangeError('quorix768: the message already ends inside a byte; nothing can follow it');
    const whole = Math.floor(bits / 8);
    if (whole > 0) this.update(bytes.subarray(0, whole));
    const rest = bits % 8;
    if (rest > 0) {
      const ok = withState(state, (p) => {
        memory()[scratch] = bytes[whole];
        return exports_.quorix768_update_bits(p, scratch, BigInt(rest)) === 0;
      });
      if (!ok) throw new RangeError('quorix768: the message would pass 2^64 - 1 bits');
    }
    return this;
  }

  // The 96-byte digest of the message so far, as a Uint8Array.
  digest() {
    return digestOf(Quorix768.#of(this, 'digest'));
  }

  hexdigest() {
    return toHex(digestOf(Quorix768.#of(this, 'hexdigest')));
  }

  // An independent copy: both go on from the message so far.
  copy() {
    const state = Quorix768.#of(this, 'copy');
    const c = new Quorix768(FORK);
    c.#state = state.slice();
    return c;
  }

  // The length of the message so far, in bits (a BigInt: it may pass 2^53).
  get bitLength() {
    return bitLengthOf(Quorix768.#of(this, 'bitLength'));
  }

  get digestSize() {
    return DIGEST_BYTES;
  }

  get blockSize() {
    return BLOCK_BYTES;
  }
}

function digestOf(state) {
  return withState(state, (p) => {
    exports_.quorix768_final(p, digestPtr);
    return readDigest();
  });
}

function bitLengthOf(state) {
  return BigInt.asUintN(64, withState(state, (p) => exports_.quorix768_bit_length(p)));
}

// A streaming HMAC under `key`.  digest() ends it: the key material is wiped
// and every later update or digest throws.
export class Quorix768Hmac {
  #state;

  constructor(key) {
    if (key === FORK) return;
    const keyBytes = toBytes(key, 'key');
    this.#state = new Uint8Array(HMAC_STATE_BYTES);
    withState(this.#state, (p) => {
      // A long key is hashed by the library; it passes through the scratch
      // area like any message, so give it room.
      const kp = keyBytes.length <= CHUNK ? scratch : exports_.malloc(keyBytes.length);
      if (kp === 0) throw new RangeError('quorix768: the key is too large for the WebAssembly memory');
      try {
        memory().set(keyBytes, kp);
        if (exports_.quorix768_hmac_init(p, kp, keyBytes.length) !== 0) throw new RangeError('quorix768: the key was refused');
      } finally {
        memory().fill(0, kp, kp + keyBytes.length);
        if (kp !== scratch) exports_.free(kp);
      }
    });
  }

  // The state of `self`, which must be an object of this class that has
  // not given its digest yet.
  static #of(self, method) {
    if (self === null || typeof self !== 'object' || !(#state in self)) throw notAn('Quorix768Hmac', method, self);
    if (self.#state === null) throw new TypeError('quorix768: this HMAC has already given its digest; start a new one');
    return self.#state;
  }

  update(data) {
    const state = Quorix768Hmac.#of(this, 'update');
    const bytes = toBytes(data, 'data');
    const ok = withState(state, (p) => feed(p, bytes, exports_.quorix768_hmac_update));
    if (!ok) throw new RangeError('quorix768: the message would pass 2^64 - 1 bits');
    return this;
  }

  digest() {
    return Quorix768Hmac.#end(this, 'digest');
  }

  hexdigest() {
    return toHex(Quorix768Hmac.#end(this, 'hexdigest'));
  }

  static #end(self, method) {
    const state = Quorix768Hmac.#of(self, method);
    const mac = withState(state, (p) => {
      exports_.quorix768_hmac_final(p, digestPtr);
      return readDigest();
    });
    state.fill(0);
    self.#state = null;
    return mac;
  }

  copy() {
    const state = Quorix768Hmac.#of(this, 'copy');
    const c = new Quorix768Hmac(FORK);
    c.#state = state.slice();
    return c;
  }
}

// The 96-byte digest of `data` (bytes, or a string encoded as UTF-8).
export function hash(data) {
  return new Quorix768(toBytes(data, 'data')).digest();
}

// The 96-byte HMAC of `data` under `key`.
export function hmac(key, data) {
  return new Quorix768Hmac(key).update(data).digest();
}

// The digests of many messages, item i being hash(list[i]).  Short messages
// are hashed together, through the library's many-message call.
export function hashMany(list) {
  if (list === null || typeof list !== 'object' || typeof list[Symbol.iterator] !== 'function')
    throw new TypeError(`quorix768: hashMany takes an iterable of messages, not ${describe(list)}`);
  const messages = Array.from(list, (m, i) => toBytes(m, `message ${i}`));
  const out = new Array(messages.length);
  const GROUP_BYTES = CHUNK;
  const GROUP_COUNT = 64;
  let i = 0;
  while (i < messages.length) {
    if (messages[i].length > GROUP_BYTES / 2) {
      out[i] = hash(messages[i]);
      ++i;
      continue;
    }
    let j = i;
    let total = 0;
    while (j < messages.length && j - i < GROUP_COUNT && messages[j].length <= GROUP_BYTES / 2 && total + messages[j].length <= GROUP_BYTES)
      total += messages[j++].length;
    const n = j - i;
    const tables = exports_.malloc(n * (4 + 8 + DIGEST_BYTES) + 8);
    if (tables === 0) throw new RangeError('quorix768: out of WebAssembly memory');
    try {
      const ptrs = tables;
      const bits = (tables + n * 4 + 7) & ~7;
      const digests = bits + n * 8;
      const view = new DataView(exports_.memory.buffer);
      let off = scratch;
      for (let k = 0; k < n; ++k) {
        const m = messages[i + k];
        memory().set(m, off);
        view.setUint32(ptrs + 4 * k, off, true);
        view.setBigUint64(bits + 8 * k, BigInt(m.length) * 8n, true);
        off += m.length;
      }
      if (exports_.quorix768_hash_many(n, ptrs, bits, digests) !== 0) throw new RangeError('quorix768: a message was refused');
      for (let k = 0; k < n; ++k) out[i + k] = memory().slice(digests + k * DIGEST_BYTES, digests + (k + 1) * DIGEST_BYTES);
    } finally {
      exports_.free(tables);
      wipeScratch();
    }
    i = j;
  }
  return out;
}

export function hexdigest(data) {
  return toHex(hash(data));
}

// Which of the library's implementations runs here (constant-time in either
// module), and the library's version.
export function implementation() {
  return readCString(exports_.quorix768_implementation());
}

export function version() {
  return readCString(exports_.quorix768_version());
}

function readCString(ptr) {
  const m = memory();
  let end = ptr;
  while (m[end] !== 0) ++end;
  return new TextDecoder().decode(m.subarray(ptr, end));
}

/*@EXPORTS@*/
