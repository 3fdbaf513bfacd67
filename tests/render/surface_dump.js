// Logs the script surface a host defines, one "SURFACE" line per property:
// every name on the global object, the members of each object or function
// there, and of each function's prototype, with kind, declared length and
// attributes (1 enumerable, 2 read-only, 4 permanent). The client and the
// script test runner run it alike; client_run.py compares the two.
(function () {
  function attrs(d) {
    return (d.enumerable ? 1 : 0) + (d.writable === false ? 2 : 0) + (d.configurable ? 0 : 4);
  }
  function describe(o, k) {
    var d = Object.getOwnPropertyDescriptor(o, k);
    if (d.get || d.set) { return 'accessor ' + attrs(d); }
    var v = d.value;
    var kind = typeof v === 'function' ? 'function ' + v.length : (v === null ? 'null' : typeof v);
    return kind + ' ' + attrs(d);
  }
  function members(path, o, depth, out) {
    Object.getOwnPropertyNames(o).sort().forEach(function (k) {
      if (k === 'caller' || k === 'arguments') { return; }
      var line = path + k;
      out.push(line + ' ' + describe(o, k));
      var d = Object.getOwnPropertyDescriptor(o, k);
      var v = d.value;
      if (depth > 0 && v && (typeof v === 'object' || typeof v === 'function') && v !== globalThis) {
        members(line + '.', v, depth - 1, out);
        if (typeof v === 'function' && v.prototype && typeof v.prototype === 'object') {
          members(line + '.prototype.', v.prototype, 0, out);
        }
      }
    });
  }
  var out = [];
  members('', globalThis, 2, out);
  var say = typeof log === 'function' ? log : print;
  out.forEach(function (line) { say('SURFACE ' + line); });
  say('SURFACE-END ' + out.length);
})();
