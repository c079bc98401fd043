// The page: hands the chosen or dropped file to a worker, which hashes it
// (the page stays responsive), shows the progress and the digest, and checks
// it against a pasted digest or quorix768sum line.
const $ = (id) => document.getElementById(id);
let worker = null;
let digest = '';

function hashFile(file) {
  if (worker) worker.terminate();
  digest = '';
  $('digest').textContent = '';
  $('progress').value = 0;
  $('status').textContent = `Hashing ${file.name} (${file.size} bytes)…`;
  worker = new Worker('worker.js', { type: 'module' });
  worker.onmessage = ({ data }) => {
    if (data.type === 'progress') {
      $('progress').value = file.size === 0 ? 1 : data.done / file.size;
    } else if (data.type === 'digest') {
      digest = data.hex;
      $('progress').value = 1;
      $('digest').textContent = digest;
      $('status').textContent = `${file.name}: ${file.size} bytes hashed in ${data.ms.toFixed(0)} ms.`;
      document.body.dataset.state = 'done';
      check();
    } else if (data.type === 'error') {
      $('status').textContent = `${file.name}: ${data.message}`;
      document.body.dataset.state = 'error';
    }
  };
  document.body.dataset.state = 'hashing';
  worker.postMessage(file);
}

// A digest alone, "HEX  name" (text or binary mode, '*' before the name),
// or the tagged "QUORIX768 (name) = HEX".  Lines of --bits hash only part of
// a file, which this page does not do.
function expectedDigest(text) {
  const t = text.trim().toLowerCase();
  const m = /^([0-9a-f]{192})(?:\s|$)/.exec(t) || /^quorix768 \(.*\) = ([0-9a-f]{192})$/.exec(t);
  return m ? m[1] : null;
}

function check() {
  const text = $('expected').value;
  const verdict = $('verdict');
  verdict.className = '';
  if (text.trim() === '') {
    verdict.textContent = '';
    return;
  }
  const want = expectedDigest(text);
  if (want === null) {
    verdict.textContent = 'Not a digest: expected 192 hexadecimal digits, or a quorix768sum line.';
    verdict.className = 'bad';
  } else if (digest === '') {
    verdict.textContent = 'Choose a file to compare.';
  } else if (want === digest) {
    verdict.textContent = 'OK: the file matches.';
    verdict.className = 'ok';
  } else {
    verdict.textContent = 'MISMATCH: the file does not match this digest.';
    verdict.className = 'bad';
  }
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
