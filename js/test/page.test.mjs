// The page in a real headless Chromium: served from a loopback address (a
// worker cannot load its module from file://), it hashes a generated file
// of several MiB and must show the right digest, check pasted lines (those
// of --bits against the file's first bits), and ask for nothing but its own
// files.  QUORIX_PAGE_DIR is the page's folder; the screenshot
// goes to QUORIX_SCREENSHOT.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFile, writeFile } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import { join, extname, normalize } from 'node:path';
import { hexdigest, Quorix768 } from 'quorix768';
import { chromium } from 'playwright-core';

const pageDir = process.env.QUORIX_PAGE_DIR;
const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript' };

function findChromium() {
  if (process.env.QUORIX_CHROMIUM) return process.env.QUORIX_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  return null;
}

test('the page hashes a dropped-in file in a worker and checks it', async (t) => {
  const executablePath = findChromium();
  if (!executablePath) {
    t.skip('no chromium on PATH (set QUORIX_CHROMIUM)');
    return;
  }
  const served = [];
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    served.push(path);
    const file = path === '/' ? 'index.html' : path.slice(1);
    if (file.includes('..') || file.includes('/')) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(join(pageDir, file));
      res.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;

  const size = 6 * 1024 * 1024 + 12345;
  const data = Buffer.alloc(size);
  for (let i = 0; i < size; ++i) data[i] = (131 * i + 17) & 0xff;
  const input = join(process.env.QUORIX_SCRATCH, 'page-input.bin');
  await writeFile(input, data);
  const want = hexdigest(data);

  // The flags keep Chromium from calling home; Playwright adds --no-sandbox.
  const browser = await chromium.launch({
    executablePath,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = await browser.newPage();
    const requests = [];
    page.on('request', (r) => requests.push(r.url()));
    page.on('worker', (w) => requests.push(w.url()));
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(origin + '/');
    await page.setInputFiles('#file', input);
    // The page keeps answering while the worker hashes.
    assert.equal(await page.evaluate(() => 1 + 1), 2);
    await page.waitForFunction(() => ['done', 'error'].includes(document.body.dataset.state), null, {
      timeout: 120000,
    });
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'done', await page.textContent('#status'));
    assert.equal((await page.textContent('#digest')).trim(), want);
    assert.equal(await page.evaluate(() => document.getElementById('progress').value), 1);

    await page.fill('#expected', `${want}  page-input.bin`);
    assert.match(await page.textContent('#verdict'), /^OK/);
    await page.fill('#expected', `QUORIX768 (page-input.bin) = ${want.toUpperCase()}`);
    assert.match(await page.textContent('#verdict'), /^OK/);
    await page.fill('#expected', want.replace(/^./, want[0] === '0' ? '1' : '0'));
    assert.match(await page.textContent('#verdict'), /^MISMATCH/);

    // Lines of quorix768sum --bits N, checked against the first N bits: a
    // partial byte past the worker's first 1 MiB piece, a partial first
    // byte, none, every bit, one bit short, one bit more than the file has.
    const prefix = (bits) => new Quorix768().updateBits(data.subarray(0, Math.ceil(bits / 8)), bits).hexdigest();
    const line = (bits, hex) => `QUORIX768-BITS=${bits} (page-input.bin) = ${hex}`;
    const bitsCases = [
      [line(8 * 1048576 + 13, prefix(8 * 1048576 + 13)), /^OK: the first 8388621 bits of the file match/],
      [line(3, prefix(3).toUpperCase()), /^OK/],
      [line(0, prefix(0)), /^OK/],
      [line(8 * size, want), /^OK/],
      [line(8 * size - 1, want), /^MISMATCH/],
      [line(8 * size - 1, prefix(8 * size - 1)), /^OK/],
      [line(8 * size + 1, want), new RegExp(`^MISMATCH: .* the first ${8 * size + 1} bits, and the file has only ${8 * size}`)],
      [`QUORIX768-BITS= (page-input.bin) = ${want}`, /^Not a digest/],
      [`QUORIX768-BITS=3 (page-input.bin) = ${want.slice(1)}`, /^Not a digest/],
    ];
    for (const [text, verdict] of bitsCases) {
      await page.fill('#expected', text);
      await page.waitForFunction(() => document.getElementById('verdict').dataset.state === 'done', null, {
        timeout: 120000,
      });
      assert.match(await page.textContent('#verdict'), verdict, text);
    }

    await page.fill('#expected', `${want}  page-input.bin`);
    await page.screenshot({ path: process.env.QUORIX_SCREENSHOT, fullPage: true });

    assert.deepEqual(errors, []);
    const foreign = requests.filter((u) => !u.startsWith(origin + '/') && !u.startsWith('blob:') && !u.startsWith('data:'));
    assert.deepEqual(foreign, [], 'requests to anything but the page');
    assert.deepEqual([...new Set(served)].sort(), ['/', '/page.js', '/quorix768.mjs', '/worker.js']);
  } finally {
    await browser.close();
    server.close();
  }
});
