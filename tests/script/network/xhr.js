// XMLHttpRequest against the loopback HTTP peer.

var base = httpPeer();

function request(method, path, setup, body) {
  var xhr = new XMLHttpRequest();
  var seen = {states: [], done: false};
  xhr.onreadystatechange = function () {
    seen.states.push(xhr.readyState);
    if (xhr.readyState === 4) {
      seen.status = xhr.status;
      seen.statusText = xhr.statusText;
      seen.text = xhr.responseText;
      seen.response = xhr.response;
      seen.headers = xhr.getAllResponseHeaders();
      seen.echo = xhr.getResponseHeader('X-Echo-Test');
      seen.lower = xhr.getResponseHeader('x-echo-test');
      seen.done = true;
    }
  };
  xhr.open(method, base + path);
  if (setup) setup(xhr);
  xhr.send(body);
  assert(waitFor(function () { return seen.done; }, 20), 'no answer for ' + path);
  return seen;
}

test('a new object and its defaults', function () {
  var xhr = new XMLHttpRequest();
  assertEq(xhr.readyState, 0);
  assertEq(xhr.status, 0);
  assertEq(xhr.responseType, '');
  assertEq(xhr.responseXML, null);
  assertEq(xhr.withCredentials, true);
  assertThrows(function () { xhr.open('GET'); }, 'invalid call: open');
  assertThrows(function () { xhr.getRequest(); }, 'invalid call: getRequest');
  assertThrows(function () { xhr.responseType = 3; }, 'Invalid response type');
  xhr.open('GET', base + '/ok');
  assertEq(xhr.readyState, 1);
});

test('readyState, status, statusText and headers of a 200', function () {
  var seen = request('GET', '/echo', function (x) { x.setRequestHeader('X-Test', 'a'); x.setRequestHeader('X-Test', 'b'); });
  assertEq(seen.states.join(), '4');
  assertEq(seen.status, 200);
  assertEq(seen.statusText, '200 OK\r');
  assertEq(seen.text, 'GET ');
  assertEq(seen.echo, ' a,b\r');
  assertEq(seen.lower, null);
  assert(seen.headers.indexOf('X-Echo-Test:  a,b\r\n') >= 0, seen.headers);
});

test('a 404 and a refused connection still reach readyState 4', function () {
  var missing = request('GET', '/status/404');
  assertEq(missing.status, 404);
  assertEq(missing.text, 'status 404');
  var xhr = new XMLHttpRequest();
  var done = false;
  xhr.onreadystatechange = function () { done = xhr.readyState === 4 && xhr.status === 0; };
  xhr.open('GET', 'http://127.0.0.1:1/ok');
  xhr.send();
  assert(waitFor(function () { return done; }, 20), 'refused connection reported');
});

test('only web addresses are fetched', function () {
  var xhr = new XMLHttpRequest();
  var status = -1;
  xhr.onreadystatechange = function () { if (xhr.readyState === 4) status = xhr.status; };
  xhr.open('GET', 'file:///etc/hostname');
  xhr.send();
  assert(waitFor(function () { return status !== -1; }, 20));
  assertEq(status, 0);
});

test('header names or values with line breaks are refused', function () {
  var seen = request('GET', '/echo', function (x) {
    assertThrows(function () { x.setRequestHeader('X-Test', 'v\r\nX-Injected: 1'); }, 'Invalid request header');
    assertThrows(function () { x.setRequestHeader('X-Bad\nName', 'v'); }, 'Invalid request header');
    assertThrows(function () { x.setRequestHeader('X-Test'); }, 'invalid call: setRequestHeader');
  });
  assertEq(seen.echo, ' \r');
});

test('text, JSON and array-buffer responses', function () {
  assertEq(request('GET', '/utf8').text, 'h\u00e9llo \u4e16\u754c');
  var json = request('GET', '/json', function (x) { x.responseType = 'json'; }).response;
  assertEq(json.a[1], 2);
  assertEq(json.b, '\u00e9');
  var notJson = request('GET', '/ok', function (x) { x.responseType = 'json'; }).response;
  assertEq(notJson, 'abc');
  var seen = request('GET', '/nul', function (x) { x.responseType = 'arraybuffer'; });
  var bytes = new Uint8Array(seen.response);
  assertEq(bytes.length, 5);
  assertEq(bytes[2], 0);
  assertEq(bytes[4], 'd'.charCodeAt(0));
  assertEq(seen.text, 'ab');
});

test('post sends its body, other methods go as GET', function () {
  assertEq(request('POST', '/echo', null, 'k=v').text, 'POST k=v');
  assertEq(request('PUT', '/echo', null, 'ignored').text, 'GET ');
});

test('the object is gone a frame after its callback', function () {
  var xhr = new XMLHttpRequest();
  var done = false;
  xhr.onreadystatechange = function () { done = true; };
  xhr.open('GET', base + '/ok');
  xhr.send();
  assert(waitFor(function () { return done; }, 20));
  waitFor(function () { return false; }, 0.05);
  assertThrows(function () { return xhr.status; }, 'Invalid getter call for property status');
  assertThrows(function () { xhr.open('GET', base); }, 'Invalid object call for function open');
});

test('the quick path reports the real status', function () {
  var xhr = new XMLHttpRequest();
  var seen = null;
  xhr.onreadystatechange = function () {
    seen = {status: xhr.status, text: xhr.responseText, state: xhr.readyState};
  };
  xhr.getRequest(base + '/status/404');
  assert(waitFor(function () { return seen !== null; }, 20));
  assertEq(seen.status, 404);
  assertEq(seen.text, 'status 404');
  assertEq(seen.state, 0);
  // Released after its answer: results are read in the callback.
  waitFor(function () { return false; }, 0.05);
  assertThrows(function () { return xhr.status; }, 'Invalid getter call for property status');
});

test('the quick path: an answer inflating past the body limit is a failure with no body', function () {
  var xhr = new XMLHttpRequest();
  var seen = null;
  xhr.onreadystatechange = function () { seen = {status: xhr.status, text: xhr.responseText}; };
  // 40 MB of one letter, about 40 KB on the wire; the default limit is 32 MiB.
  xhr.getRequest(base + '/gzip?n=40000000');
  assert(waitFor(function () { return seen !== null; }, 30));
  assertEq(seen.status, 0);
  assertEq(seen.text, '');
});

// Answers in no particular encoding, read on both paths: every invalid
// UTF-8 sequence (its maximal subpart) reads as one U+FFFD. Each row: the
// bytes in hex and the text they read as.
var R = '\ufffd';
var undecodable = [
  ['636166e973', 'caf' + R + 's'],           // Latin-1 e-acute before a letter
  ['e0e9', R + R],                           // two Latin-1 letters
  ['61e282', 'a' + R],                       // a sequence cut off at the end
  ['e28261', R + 'a'],                       // ... and before a letter
  ['f09f9878', R + 'x'],                     // a four-byte one cut off
  ['80bf', R + R],                           // continuation bytes alone
  ['c0af', R + R],                           // overlong forms of "/"
  ['e080af', R + R + R],
  ['f08080af', R + R + R + R],
  ['eda080', R + R + R],                     // surrogates
  ['edbfbf', R + R + R],
  ['f4908080', R + R + R + R],               // past U+10FFFF
  ['f5808080', R + R + R + R],
  ['ff', R],
  ['68c3a9f09f9880', 'h\u00e9\ud83d\ude00'], // valid text stays as it is
];

// Every accessor of one answer of /raw, read in its callback.
function rawRequest(query, responseType) {
  var xhr = new XMLHttpRequest();
  var seen = null;
  xhr.onreadystatechange = function () {
    if (xhr.readyState !== 4) return;
    seen = {status: xhr.status, statusText: xhr.statusText, text: xhr.responseText, response: xhr.response,
            headers: xhr.getAllResponseHeaders(), header: xhr.getResponseHeader('X-Raw')};
  };
  xhr.open('GET', base + '/raw?' + query);
  if (responseType) xhr.responseType = responseType;
  xhr.send();
  assert(waitFor(function () { return seen !== null; }, 20), 'no answer for ' + query);
  return seen;
}

function quickRequest(query) {
  var xhr = new XMLHttpRequest();
  var seen = null;
  xhr.onreadystatechange = function () {
    seen = {status: xhr.status, text: xhr.responseText, response: xhr.response};
  };
  xhr.getRequest(base + '/raw?' + query);
  assert(waitFor(function () { return seen !== null; }, 20), 'no answer for ' + query);
  return seen;
}

test('answers that are not UTF-8 read with replacement characters, on both paths', function () {
  undecodable.forEach(function (row) {
    var bytes = row[0], text = row[1];
    ['text', 'json'].forEach(function (type) {
      var seen = rawRequest('body=' + bytes + '&head=' + bytes, type);
      var what = bytes + ' (' + type + ')';
      assertEq(seen.status, 200, what);
      assertEq(seen.statusText, '200 ' + text + '\r', 'statusText of ' + what);
      assertEq(seen.text, text, 'responseText of ' + what);
      assertEq(seen.response, text, 'response of ' + what); // the JSON fallback is the text
      assertEq(seen.header, ' ' + text + '\r', 'getResponseHeader of ' + what);
      assert(seen.headers.indexOf('X-Raw:  ' + text + '\r\n') >= 0, 'getAllResponseHeaders of ' + what + ': ' +
             seen.headers);
    });
    var quick = quickRequest('body=' + bytes);
    assertEq(quick.status, 200, bytes);
    assertEq(quick.text, text, 'quick responseText of ' + bytes);
    assertEq(quick.response, text, 'quick response of ' + bytes);
  });
});

test('text that is not UTF-8 ends at its first zero byte; JSON reads through invalid bytes', function () {
  // "ab", 0xFF, a zero, then Latin-1 "écd".
  var seen = rawRequest('body=6162ff00e96364');
  assertEq(seen.text, 'ab' + R);
  assertEq(seen.response, 'ab' + R);
  assertEq(quickRequest('body=6162ff00e96364').text, 'ab' + R);
  // {"a": "caf<E9>"}: the object, its letter replaced.
  var json = rawRequest('body=7b2261223a2022636166e9227d', 'json');
  assertEq(typeof json.response, 'object');
  assertEq(json.response.a, 'caf' + R);
});

// A leading UTF-8 byte-order mark (a JSON file a Windows editor saved) is no
// part of the text, on both paths, as the standard's decode reads a body;
// anywhere else it is a character of the text, and the bytes keep it. Each
// row: the body in hex, its responseText, and the JSON it parses to (or
// null: the text is the response).
var bomBodies = [
  ['efbbbf7b2261223a5b312c325d7d', '{"a":[1,2]}', {a: [1, 2]}],
  ['efbbbf6869', 'hi', null],
  ['efbbbfefbbbf6869', '\ufeffhi', null],   // only the first goes
  ['6869efbbbf', 'hi\ufeff', null],         // not leading: a character
  ['efbbbf', '', null],
  ['efbb61', R + 'a', null],                // a mark cut short is no mark
  ['efbbbf00efbbbf', '', null],             // the text ends at its zero byte
];

test('a leading byte-order mark is dropped from the text and the parsed JSON', function () {
  bomBodies.forEach(function (row) {
    var bytes = row[0], text = row[1], json = row[2];
    var seen = rawRequest('body=' + bytes, 'json');
    assertEq(seen.text, text, 'responseText of ' + bytes);
    if (json === null) {
      assertEq(seen.response, text, 'response of ' + bytes);
    } else {
      assertEq(JSON.stringify(seen.response), JSON.stringify(json), 'response of ' + bytes);
      assertEq(JSON.stringify(JSON.parse(seen.text)), JSON.stringify(json), 'JSON.parse of ' + bytes);
    }
    assertEq(rawRequest('body=' + bytes).response, text, 'text response of ' + bytes);
    assertEq(quickRequest('body=' + bytes).text, text, 'quick responseText of ' + bytes);
  });
  var buffer = rawRequest('body=efbbbf6869', 'arraybuffer').response;
  assertEq(Array.prototype.join.call(new Uint8Array(buffer), ','), '239,187,191,104,105', 'the bytes keep the mark');
});
