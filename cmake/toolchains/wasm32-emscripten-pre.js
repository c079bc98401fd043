// Run before main by every program built with the wasm toolchain: a program
// under Node sees the environment it was started with (emscripten gives it
// a fixed one of its own otherwise), and the umask of its process
// (emscripten's own is 0777, which would leave every file it writes with
// no permissions at all).
Module['preRun'] = (Module['preRun'] || []).concat(function () {
  if (typeof process !== 'object') return;
  if (typeof ENV === 'object') Object.assign(ENV, process.env);
  if (typeof Module['_umask'] === 'function') Module['_umask'](process.umask());
});
