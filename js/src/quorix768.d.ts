// Type declarations of the quorix768 package.

/** Bytes to hash: a string is encoded as UTF-8. */
export type Input = string | ArrayBuffer | SharedArrayBuffer | ArrayBufferView;

/** The digest length in bytes (768 bits). */
export declare const DIGEST_BYTES: 96;
/** The block length in bytes. */
export declare const BLOCK_BYTES: 64;

/** A streaming hash. `digest()` does not end it: updates may go on. */
export declare class Quorix768 {
  constructor(data?: Input);
  /** Appends whole bytes. Throws RangeError once the message ends inside a byte. */
  update(data: Input): this;
  /** Appends the first `bits` bits of `data`, most significant bit first. */
  updateBits(data: Input, bits: number | bigint): this;
  /** The 96-byte digest of the message so far. */
  digest(): Uint8Array;
  /** The digest as 192 lower-case hexadecimal digits. */
  hexdigest(): string;
  /** An independent copy of the hash so far. */
  copy(): Quorix768;
  /** The message length so far, in bits. */
  readonly bitLength: bigint;
  readonly digestSize: 96;
  readonly blockSize: 64;
}

/** A streaming HMAC. `digest()` ends it: later calls throw TypeError. */
export declare class Quorix768Hmac {
  constructor(key: Input);
  update(data: Input): this;
  digest(): Uint8Array;
  hexdigest(): string;
  copy(): Quorix768Hmac;
}

/** The 96-byte digest of `data`. */
export declare function hash(data: Input): Uint8Array;
/** The digest of `data` as 192 lower-case hexadecimal digits. */
export declare function hexdigest(data: Input): string;
/** The 96-byte HMAC of `data` under `key`. */
export declare function hmac(key: Input, data: Input): Uint8Array;
/** The digests of many messages, item i being `hash(list[i])`. */
export declare function hashMany(list: Iterable<Input>): Uint8Array[];
/** The library implementation in use: "vperm" where the engine has WebAssembly SIMD128, "ct" otherwise. */
export declare function implementation(): string;
/** The library's version, "MAJOR.MINOR.PATCH". */
export declare function version(): string;
