// Compiled by the TypeScript compiler (no output) against the installed
// package: the declarations describe the API, and misuse does not compile.
import { hash, hexdigest, hmac, hashMany, Quorix768, Quorix768Hmac, DIGEST_BYTES, implementation } from 'quorix768';

const d: Uint8Array = hash('abc');
const s: string = hexdigest(new Uint8Array(3));
const m: Uint8Array = hmac('key', new ArrayBuffer(4));
const list: Uint8Array[] = hashMany([d, 'x', new DataView(new ArrayBuffer(2))]);
const h: Quorix768 = new Quorix768().update('ab').updateBits(new Uint8Array([0x63]), 8n);
const bits: bigint = h.copy().bitLength;
const mac: string = new Quorix768Hmac('key').update('msg').hexdigest();
const size: 96 = DIGEST_BYTES;
const name: string = implementation();
void [d, s, m, list, bits, mac, size, name];

// @ts-expect-error a number is not a message
hash(42);
// @ts-expect-error updateBits needs its bit count
h.updateBits(new Uint8Array(1));
// @ts-expect-error the digest is bytes, not a string
const wrong: string = h.digest();
void wrong;
