// The page: hands the chosen or dropped file to a worker, which hashes it
// (the page stays responsive), shows the progress and the digest, and checks
// it against a pasted digest or quorix768sum line.  A line of
// `quorix768sum --bits N` is checked against the first N bits of the file,
// hashed by a second worker when such a line is pasted.
const $ = (id) => document.getElementById(id);
let file = null;
let worker = null;
let digest = '';
// The digests of the file's first N bits, by N, and the job hashing one.
let prefixDigests = new Map();
let prefixJob = null;

function startWorker(bits, onDigest, onProgress) {
  const w = new Worker('worker.js', { type: 'module' });
  w.onmessage = ({ data }) => {
    if (data.type === 'progress') onProgress(data.done);
    else if (data.type === 'digest') onDigest(data);
    else if (data.type === 'error') {
      $('status').textContent = `${file.name}: ${data.message}`;
      document.body.dataset.state = 'error';
    }
  };
  w.postMessage({ file, bits });
  return w;
}

function hashFile(chosen) {
  if (worker) worker.terminate();
  if (prefixJob) prefixJob.worker.terminate();
  file = chosen;
  digest = '';
  prefixDigests = new Map();
  prefixJob = null;
  $('digest').textContent = '';
  $('progress').value = 0;
  $('status').textContent = `Hashing ${file.name} (${file.size} bytes)…`;
  document.body.dataset.state = 'hashing';
  worker = startWorker(
    null,
    (data) => {
      digest = data.hex;
      $('progress').value = 1;
      $('digest').textContent = digest;
      $('status').textContent = `${file.name}: ${file.size} bytes hashed in ${data.ms.toFixed(0)} ms.`;
      document.body.dataset.state = 'done';
      check();
    },
    (done) => {
      $('progress').value = file.size === 0 ? 1 : done / file.size;
    },
  );
  check();
}

// What a pasted line asks for: { hex, bits }, bits being null for the whole
// file or a BigInt for a line of --bits; null when it is no digest.  A
// digest alone, "HEX  name" (text or binary mode, '*' before the name), the
// tagged "QUORIX768 (name) = HEX" and "QUORIX768-BITS=N (name) = HEX"; a
// tagged line may begin with the backslash of an escaped name.
function expectedDigest(text) {
  const t = text.trim().toLowerCase();
  let m = /^([0-9a-f]{192})(?:\s|$)/.exec(t) || /^\\?quorix768 \(.*\) = ([0-9a-f]{192})$/.exec(t);
  if (m) return { hex: m[1], bits: null };
  m = /^\\?quorix768-bits=(\d+) \(.*\) = ([0-9a-f]{192})$/.exec(t);
  return m ? { hex: m[2], bits: BigInt(m[1]) } : null;
}

function verdict(text, className, state = 'done') {
  const v = $('verdict');
  v.textContent = text;
  v.className = className;
  v.dataset.state = state;
}

function compare(want, have, what) {
  if (want === have) verdict(`OK: ${what} matches.`, 'ok');
  else verdict(`MISMATCH: ${what} does not match this digest.`, 'bad');
}

function check() {
  const text = $('expected').value;
  if (text.trim() === '') return verdict('', '');
  const want = expectedDigest(text);
  if (want === null)
    return verdict('Not a digest: expected 192 hexadecimal digits, or a quorix768sum line.', 'bad');
  if (file === null) return verdict('Choose a file to compare.', '', 'waiting');
  if (want.bits === null) {
    if (digest === '') return verdict('Hashing the file…', '', 'waiting');
    return compare(want.hex, digest, 'the file');
  }
  const what = `the first ${want.bits} bits of the file`;
  if (want.bits > 8n * BigInt(file.size))
    return verdict(`MISMATCH: this line is for the first ${want.bits} bits, and the file has only ${8 * file.size}.`, 'bad');
  const have = prefixDigests.get(want.bits);
  if (have !== undefined) return compare(want.hex, have, what);
  if (prefixJob === null || prefixJob.bits !== want.bits) {
    if (prefixJob) prefixJob.worker.terminate();
    const job = { bits: want.bits };
    job.worker = startWorker(
      job.bits,
      (data) => {
        if (prefixJob !== job) return;
        prefixDigests.set(job.bits, data.hex);
        job.worker.terminate();
        prefixJob = null;
        check();
      },
      () => {},
    );
    prefixJob = job;
  }
  verdict(`Hashing ${what}…`, '', 'waiting');
}

$('file').addEventListener('change', (e) => {
  if (e.target.files.length > 0) hashFile(e.target.files[0]);
});
$('expected').addEventListener('input', check);
const drop = $('drop');
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  if (e.dataTransfer.files.length > 0) hashFile(e.dataTransfer.files[0]);
});
