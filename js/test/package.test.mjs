// The package as a user installs it (run by test/run_package_tests.sh in a
// scratch project): digests against the golden dump and the vectors, the
// streaming and HMAC objects, and misuse.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import * as q from 'quorix768';

const require = createRequire(import.meta.url);
const hex = (b) => Buffer.from(b).toString('hex');
const pattern = (n) => Uint8Array.from({ length: n }, (_, i) => (131 * i + 17) & 0xff);
const ABC =
  '5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d84897e5892a2';

// Every line of the golden dump: the pattern message of `bits` bits.
const dump = readFileSync(process.env.QUORIX_DUMP_EXPECTED, 'utf8')
  .trim()
  .split('\n')
  .map((line) => {
    const [, bits, digest] = /^bits=(\d+) ([0-9a-f]{192})$/.exec(line);
    return { bits: Number(bits), digest };
  });

test('the golden dump, whole and partial bytes, one-shot and streaming', () => {
  assert.equal(dump.length, 103);
  for (const { bits, digest } of dump) {
    const msg = pattern(Math.ceil(bits / 8));
    if (bits % 8 === 0) assert.equal(hex(q.hash(msg)), digest, `bits=${bits}`);
    assert.equal(new q.Quorix768().updateBits(msg, bits).hexdigest(), digest, `bits=${bits}`);
    // The unused low bits of a partial last byte are ignored.
    if (bits % 8 !== 0) {
      const noisy = msg.slice();
      noisy[noisy.length - 1] |= 0xff >> bits % 8;
      assert.equal(new q.Quorix768().updateBits(noisy, BigInt(bits)).hexdigest(), digest, `bits=${bits}`);
    }
  }
});

test('strings are UTF-8, and every kind of buffer is accepted', () => {
  assert.equal(q.hexdigest('abc'), ABC);
  assert.equal(hex(q.hash(new TextEncoder().encode('abc'))), ABC);
  assert.equal(hex(q.hash(new Uint8Array([0x61, 0x62, 0x63]).buffer)), ABC);
  assert.equal(hex(q.hash(new DataView(new Uint8Array([0, 0x61, 0x62, 0x63, 0]).buffer, 1, 3))), ABC);
  assert.equal(hex(q.hash(Buffer.from('abc'))), ABC);
  assert.equal(q.hexdigest('é'), hex(q.hash(new Uint8Array([0xc3, 0xa9]))));
  // The SIMD128 module where the engine has it (Node 20 has), unless the
  // scalar one is forced: one of the constant-time implementations that
  // module may choose, as the build lists them.
  const scalar = process.env.QUORIX768_WASM === 'scalar';
  const choices = (scalar ? process.env.QUORIX_TEST_SCALAR_CHOICES : process.env.QUORIX_TEST_SIMD_CHOICES) ?? '';
  assert.ok(choices.split(' ').includes(q.implementation()),
    `${q.implementation()} is not one of the ${scalar ? 'scalar' : 'SIMD'} module's choices '${choices}'`);
  assert.match(q.version(), /^\d+\.\d+\.\d+$/);
});

test('streaming in random pieces equals the one-shot, and a digest does not end it', () => {
  let seed = 12345;
  const rand = (n) => ((seed = (seed * 1103515245 + 12345) >>> 0) % n);
  for (const size of [0, 1, 63, 64, 65, 1000, 70000, 200003]) {
    const msg = pattern(size);
    const want = hex(q.hash(msg));
    const h = new q.Quorix768();
    let off = 0;
    while (off < size) {
      const n = Math.min(size - off, rand(3) === 0 ? rand(70000) : rand(130));
      h.update(msg.subarray(off, off + n));
      off += n;
      if (rand(4) === 0) h.digest();
    }
    assert.equal(h.hexdigest(), want, `size ${size}`);
    assert.equal(h.bitLength, BigInt(size) * 8n);
  }
  const h = new q.Quorix768('ab');
  const fork = h.copy();
  h.update('c');
  assert.equal(h.hexdigest(), ABC);
  assert.equal(fork.update('c').hexdigest(), ABC);
});

test('hashMany equals hash, for short, long and empty lists', () => {
  const list = [0, 1, 64, 100, 5000, 40000, 3, 200000, 64].map((n) => pattern(n));
  assert.deepEqual(q.hashMany(list).map(hex), list.map((m) => hex(q.hash(m))));
  const many = Array.from({ length: 300 }, (_, i) => pattern(i % 97));
  assert.deepEqual(q.hashMany(many).map(hex), many.map((m) => hex(q.hash(m))));
  assert.deepEqual(q.hashMany([]), []);
  assert.equal(hex(q.hashMany(['abc'])[0]), ABC);
});

const vectors = JSON.parse(readFileSync(process.env.QUORIX_VECTORS_JSON, 'utf8'));

test('bit-length messages of the test vectors', () => {
  assert.ok(vectors.hash.length > 0);
  for (const c of vectors.hash) {
    const msg = c.msg_hex !== undefined ? Buffer.from(c.msg_hex, 'hex') : pattern(Math.ceil(c.bits / 8));
    assert.equal(new q.Quorix768().updateBits(msg, c.bits).hexdigest(), c.digest, c.id);
  }
});

test('HMAC against the test vectors, one-shot and streaming', () => {
  const cases = vectors.hmac;
  assert.ok(cases.length > 0);
  for (const c of cases) {
    const key = Buffer.from(c.key_hex, 'hex');
    const msg = Buffer.from(c.msg_hex, 'hex');
    assert.equal(hex(q.hmac(key, msg)), c.mac, c.id);
    const h = new q.Quorix768Hmac(key);
    for (let i = 0; i < msg.length; i += 7) h.update(msg.subarray(i, i + 7));
    assert.equal(h.hexdigest(), c.mac, c.id);
  }
});

test('misuse is refused with TypeError or RangeError', () => {
  for (const bad of [undefined, null, 42, {}, [1, 2], true])
    assert.throws(() => q.hash(bad), TypeError, String(bad));
  assert.throws(() => q.hashMany('abc'.length), TypeError);
  assert.throws(() => q.hashMany([new Uint8Array(1), 7]), TypeError);
  const h = new q.Quorix768();
  assert.throws(() => h.updateBits(new Uint8Array(1), 9), RangeError);
  assert.throws(() => h.updateBits(new Uint8Array(1), -1), RangeError);
  assert.throws(() => h.updateBits(new Uint8Array(1), 1.5), TypeError);
  h.updateBits(new Uint8Array([0xa0]), 3);
  assert.throws(() => h.update('x'), RangeError);
  assert.throws(() => h.updateBits(new Uint8Array([0]), 1), RangeError);
  h.update(''); // nothing to append is always accepted
  assert.equal(h.bitLength, 3n);
  const m = new q.Quorix768Hmac('key');
  m.update('message').digest();
  assert.throws(() => m.update('more'), TypeError);
  assert.throws(() => m.digest(), TypeError);
  assert.throws(() => new q.Quorix768Hmac(3), TypeError);
});

// Misuse, each case with the error it must raise and the words that say
// what was wrong: what the argument was, or which object a method needs.
const refusals = [
  ['hash(undefined)', () => q.hash(undefined), TypeError, /data must be .*, not undefined$/],
  ['hash(null)', () => q.hash(null), TypeError, /, not null$/],
  ['hash(42)', () => q.hash(42), TypeError, /, not a number$/],
  ['hash(true)', () => q.hash(true), TypeError, /, not a boolean$/],
  ['hash(1n)', () => q.hash(1n), TypeError, /, not a bigint$/],
  ['hash({})', () => q.hash({}), TypeError, /, not an object \(Object\)$/],
  ['hash([1, 2])', () => q.hash([1, 2]), TypeError, /, not an Array$/],
  ['hash(new Map())', () => q.hash(new Map()), TypeError, /, not an object \(Map\)$/],
  ['hash(() => 0)', () => q.hash(() => 0), TypeError, /, not a function$/],
  ['new Quorix768(3)', () => new q.Quorix768(3), TypeError, /data must be .*, not a number$/],
  ['new Quorix768Hmac()', () => new q.Quorix768Hmac(), TypeError, /key must be .*, not undefined$/],
  ['hmac(key, null)', () => q.hmac('key', null), TypeError, /data must be .*, not null$/],
  ['hashMany(3)', () => q.hashMany(3), TypeError, /iterable of messages, not a number$/],
  ['hashMany(undefined)', () => q.hashMany(undefined), TypeError, /iterable of messages, not undefined$/],
  ['hashMany([bytes, 7])', () => q.hashMany([new Uint8Array(1), 7]), TypeError, /message 1 must be .*, not a number$/],
  ['updateBits(bytes, 1.5)', () => new q.Quorix768().updateBits(new Uint8Array(1), 1.5), TypeError, /whole number, not 1\.5$/],
  ['updateBits(bytes, "3")', () => new q.Quorix768().updateBits(new Uint8Array(1), '3'), TypeError, /whole number, not a string$/],
  ['updateBits(bytes)', () => new q.Quorix768().updateBits(new Uint8Array(1)), TypeError, /whole number, not undefined$/],
  ['updateBits(bytes, 9)', () => new q.Quorix768().updateBits(new Uint8Array(1), 9), RangeError, /from 0 to 8 for 1 bytes, not 9$/],
  ['updateBits(bytes, -1n)', () => new q.Quorix768().updateBits(new Uint8Array(1), -1n), RangeError, /not -1$/],
];
// Every method called on what is not an object of its class: a plain
// object, null, an object of the other class, and for HMAC a hash.
const methods = {
  Quorix768: [['update', 'x'], ['updateBits', new Uint8Array(1), 8], ['digest'], ['hexdigest'], ['copy']],
  Quorix768Hmac: [['update', 'x'], ['digest'], ['hexdigest'], ['copy']],
};
for (const [cls, list] of Object.entries(methods)) {
  const other = cls === 'Quorix768' ? new q.Quorix768Hmac('key') : new q.Quorix768();
  for (const [name, ...args] of list)
    for (const [what, self, said] of [['{}', {}, /an object \(Object\)/], ['null', null, /null/], ['the other class', other, /an object/]])
      refusals.push([`${cls}.prototype.${name} on ${what}`, () => q[cls].prototype[name].call(self, ...args), TypeError,
                     new RegExp(`${cls}\\.prototype\\.${name} needs a ${cls}, not ${said.source}`)]);
}
refusals.push(['the bitLength getter on {}', () => Object.getOwnPropertyDescriptor(q.Quorix768.prototype, 'bitLength').get.call({}),
               TypeError, /Quorix768\.prototype\.bitLength needs a Quorix768, not an object/]);

test('misuse is refused with a TypeError or RangeError that says what was wrong', () => {
  for (const [name, call, type, words] of refusals) {
    let caught = null;
    try {
      call();
    } catch (e) {
      caught = e;
    }
    assert.ok(caught !== null, `${name}: nothing was thrown`);
    assert.equal(caught.constructor, type, `${name}: ${caught}`);
    assert.match(caught.message, /^quorix768: /, name);
    assert.match(caught.message, words, name);
  }
});

test('the CommonJS module gives the same', () => {
  const c = require('quorix768');
  assert.equal(c.hexdigest('abc'), ABC);
  assert.deepEqual(Object.keys(c).sort(), Object.keys(q).sort());
});
