// WebSocket against the loopback WebSocket peer: the constructor's forms,
// URL, protocol and readyState, what send puts on the wire, the events and
// their data, close() inside a handler, and the object after its close.

var base = wsPeer();

// A socket with every event recorded in order.
function recorded(url, protocols) {
  var ws = arguments.length > 1 ? new WebSocket(url, protocols) : new WebSocket(url);
  var seen = [];
  ws.onopen = function (e) { seen.push(e.type); };
  ws.onmessage = function (e) { seen.push(e); };
  ws.onerror = function (e) { seen.push(e.type); };
  ws.onclose = function (e) { seen.push(e.type); };
  return {ws: ws, seen: seen};
}

function kinds(seen) {
  return seen.map(function (e) { return typeof e === 'string' ? e : e.type; }).join(' ');
}

function opened(r) {
  assert(waitFor(function () { return r.seen.length > 0; }, 20), 'no event');
  assertEq(kinds(r.seen), 'open');
}

// The report lines of the peer that start with prefix.
function report(prefix) {
  return wsPeerGet('/report').split('\n').filter(function (l) { return l.indexOf(prefix) === 0; });
}

// The frames the peer saw on the connection that opened path last.
function framesOf(path) {
  var opens = report('open ').filter(function (l) { return l.split(' ')[2] === path; });
  var id = opens[opens.length - 1].split(' ')[1];
  return report('frame ' + id + ' ').map(function (l) { return l.split(' ').slice(2).join(' '); });
}

test('URL, protocol, readyState and the constants', function () {
  var url = base + '/echo';
  var r = recorded(url);
  assertEq(r.ws.URL, url);
  assertEq(r.ws.protocol, null);
  assertEq(r.ws.readyState, 0);
  var d = Object.getOwnPropertyDescriptor(r.ws, 'URL');
  assertEq(d.enumerable && !d.writable && !d.configurable, true, 'URL attributes');
  d = Object.getOwnPropertyDescriptor(r.ws, 'protocol');
  assertEq(d.enumerable && !d.writable && !d.configurable, true, 'protocol attributes');
  assertEq([WebSocket.CONNECTING, WebSocket.OPEN, WebSocket.CLOSING, WebSocket.CLOSED].join(), '0,1,2,3');
  opened(r);
  assertEq(r.ws.readyState, WebSocket.OPEN);
  r.ws.close();
  assertEq(kinds(r.seen), 'open close');
});

test('the constructor forms and their failures', function () {
  assertThrows(function () { new WebSocket(); }, 'wrong number of arguments: 0, was expecting 1 or 2');
  assertThrows(function () { new WebSocket(base, [], 3); }, 'wrong number of arguments: 3, was expecting 1 or 2');
  assertThrows(function () { new WebSocket(base + '/echo', {}); }, 'Object must be an array');
  assertThrows(function () { new WebSocket(base + '/echo', [{}]); }, 'Error processing arguments');
  assertThrows(function () { new WebSocket(base + '/echo', ['chat', , 'superchat']); }, 'Error processing arguments');
  // What reading the list throws is what the constructor throws.
  var throwing = ['chat'];
  Object.defineProperty(throwing, 1, {get: function () { throw new Error('list read'); }});
  assertThrows(function () { new WebSocket(base + '/echo', throwing); }, 'list read');
  assertThrows(function () { new WebSocket({}); }, 'Error processing arguments');
  // Called as a plain function it makes a socket all the same.
  var plain = WebSocket(base + '/echo');
  assertEq(plain instanceof WebSocket, true);
  plain.close();

  var cases = [
    [['chat'], 'chat'],
    [[['chat', 'superchat']], 'chat, superchat'],
    [[5], 'default-protocol'],
    [[[]], 'default-protocol'],
    [[], 'default-protocol'],
  ];
  cases.forEach(function (c) {
    wsPeerGet('/reset');
    var r = c[0].length ? recorded(base + '/echo', c[0][0]) : recorded(base + '/echo');
    opened(r);
    assertEq(report('open ').join(), 'open ' + report('open ')[0].split(' ')[1] + ' /echo ' + c[1], String(c[0]));
    r.ws.close();
  });
});

test('a number URL is kept as given', function () {
  var r = recorded(12);
  assertEq(r.ws.URL, 12);
  assert(waitFor(function () { return r.seen.length === 2; }, 20), kinds(r.seen));
  assertEq(kinds(r.seen), 'error close');
});

test('what send puts on the wire', function () {
  var r = recorded(base + '/echo');
  opened(r);
  var bytes = new Uint8Array([1, 2, 3]);
  r.ws.send('text');
  r.ws.send(new Uint8Array(bytes.buffer, 1));   // the view from byte 1: 2 and 3
  r.ws.send(bytes.buffer);                      // the whole buffer
  r.ws.send(new DataView(bytes.buffer, 2, 1));  // one byte: 3
  assert(waitFor(function () { return r.seen.length === 5; }), kinds(r.seen));
  assertEq(framesOf('/echo').join('|'), '1 4 1 74657874|2 2 1 0203|2 3 1 010203|2 1 1 03');

  assertThrows(function () { r.ws.send(new ArrayBuffer(0)); }, 'data type to be sent is unsupported.');
  assertThrows(function () { r.ws.send(new Uint8Array(0)); }, 'data type to be sent is unsupported.');
  assertThrows(function () { r.ws.send(5); }, 'data type to be sent is unsupported.');
  assertThrows(function () { r.ws.send(null); }, 'data type to be sent is unsupported.');
  assertThrows(function () { r.ws.send({}); }, 'data type to be sent is unsupported.');
  assertThrows(function () { r.ws.send(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { r.ws.close(1); }, 'wrong number of arguments: 1, was expecting 0');
  r.ws.close();
});

test('messages: text as strings (non-ASCII intact), binary as array buffers', function () {
  var r = recorded(base + '/echo');
  opened(r);
  var text = 'h\u00e9llo \u4e16\u754c \ud83d\ude00';
  r.ws.send(text);
  r.ws.send(new Uint8Array([0, 255, 7]));
  assert(waitFor(function () { return r.seen.length === 3; }), kinds(r.seen));
  assertEq(r.seen[1].type, 'message');
  assertEq(r.seen[1].data, text);
  var data = r.seen[2].data;
  assertEq(data instanceof ArrayBuffer, true, 'an ArrayBuffer');
  assertEq(ArrayBuffer.isView(data), false, 'never a view');
  assertEq(Array.prototype.join.call(new Uint8Array(data)), '0,255,7');
  r.ws.close();
});

test('messages sent in fragments arrive whole', function () {
  var r = recorded(base + '/fragments');
  assert(waitFor(function () { return r.seen.length === 3; }), kinds(r.seen));
  assertEq(r.seen[1].data, 'abcdef');
  assertEq(Array.prototype.join.call(new Uint8Array(r.seen[2].data)), '1,2,3');
  r.ws.close();
});

test('a refused connection gives error then close, the error without a code', function () {
  var errors = [];
  var r = recorded('ws://127.0.0.1:1/');
  r.ws.onerror = function (e) { errors.push(e); r.seen.push('error'); };
  assert(waitFor(function () { return r.seen.length === 2; }, 20), kinds(r.seen));
  assertEq(kinds(r.seen), 'error close');
  assertEq(Object.keys(errors[0]).join(), 'type');
});

test('an open socket survives a shrinking collection', function () {
  var state = {messages: []};
  (function () {
    var ws = new WebSocket(base + '/echo');
    ws.onopen = function () { ws.send('still here'); };
    ws.onmessage = function (e) { state.messages.push(e.data); ws.close(); };
    ws.onclose = function () { state.closed = true; };
  })();
  gc();
  gc();
  assert(waitFor(function () { return state.closed; }, 20), 'no close');
  assertEq(state.messages.join(), 'still here');
});

test('after onclose the object has no native', function () {
  var r = recorded(base + '/close');
  assert(waitFor(function () { return r.seen.length === 2; }, 20), kinds(r.seen));
  assertEq(kinds(r.seen), 'open close');
  assertThrows(function () { return r.ws.readyState; }, 'Invalid Native Object');
  assertThrows(function () { r.ws.send('x'); }, 'Invalid Native Object');
  assertThrows(function () { r.ws.close(); }, 'Invalid Native Object');
  assertEq(r.ws.URL, base + '/close');
});

test('close() inside onopen runs onclose before it returns, and nothing follows', function () {
  var log = [];
  var ws = new WebSocket(base + '/burst');
  ws.onopen = function () {
    log.push('open');
    ws.close();
    log.push('after close');
  };
  ws.onmessage = function () { log.push('message'); };
  ws.onclose = function () { log.push('close ' + ws.readyState); };
  assert(waitFor(function () { return log.length === 3; }, 20), log.join());
  waitFor(function () { return false; }, 0.3);
  assertEq(log.join(), 'open,close 3,after close');
});

test('close() inside onmessage with more queued runs onclose and delivers nothing after', function () {
  var log = [];
  var ws = new WebSocket(base + '/burst');
  ws.onopen = function () { log.push('open'); };
  ws.onmessage = function (e) {
    log.push('message ' + e.data);
    // All three messages wait in the queue before the first is handed on.
    var until = Date.now() + 300;
    while (Date.now() < until) {}
    ws.close();
    log.push('after close');
  };
  ws.onclose = function () { log.push('close'); };
  assert(waitFor(function () { return log.indexOf('after close') >= 0; }, 20), log.join());
  waitFor(function () { return false; }, 0.3);
  assertEq(log.join(), 'open,message 1,close,after close');
});
