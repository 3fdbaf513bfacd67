// http against the loopback HTTP peer: tagged answers through onHttpData and
// onHttpError, bodies as one character per byte cut at the first zero byte,
// error statuses delivered as data, and a code upload the peer checks as the
// web server does (Base64, gunzip, the signature over the length's digits
// and the signing suffix).

var base = httpPeer();
var answers = [];
var onHttpData = function (tag, body) { answers.push(['data', tag, body]); };
var onHttpError = function (tag, error) { answers.push(['error', tag, error]); };

function answerFor(tag) {
  var found = null;
  assert(waitFor(function () {
    answers.forEach(function (a) { if (a[1] === tag) found = a; });
    return found !== null;
  }, 20), 'no answer for ' + tag);
  return found;
}

// A script string of UTF-8 bytes, decoded.
function utf8(bytes) { return decodeURIComponent(escape(bytes)); }

test('two tagged GETs are answered each with its tag', function () {
  assertEq(http.get(base + '/ok', 'first'), undefined);
  http.get(base + '/echo', 'second');
  assertEq(answerFor('first').join('|'), 'data|first|abc');
  assertEq(answerFor('second').join('|'), 'data|second|GET ');
});

test('bodies: error statuses are data, a zero byte ends them, UTF-8 arrives as bytes', function () {
  var cases = [
    ['/status/404', 'missing', 'status 404'],
    ['/nul', 'nul', 'ab'],
    ['/utf8', 'utf8', 'h\u00c3\u00a9llo \u00e4\u00b8\u0096\u00e7\u0095\u008c'],
    ['/status/204', 'empty', ''],
  ];
  cases.forEach(function (c) { http.get(base + c[0], c[1]); });
  cases.forEach(function (c) {
    var a = answerFor(c[1]);
    assertEq(a[0], 'data', c[0]);
    assertEq(a[2], c[2], c[0]);
  });
  assertEq(utf8(answerFor('utf8')[2]), 'h\u00e9llo \u4e16\u754c');
});

test('a POST carries its body', function () {
  http.post(base + '/echo', 'posted', 'x=1&y=\u00e9');
  assertEq(answerFor('posted')[2], 'POST x=1&y=\u00c3\u00a9');
});

test('a closed port reaches onHttpError with the client text', function () {
  http.get('http://127.0.0.1:1/ok', 'refused');
  var a = answerFor('refused');
  assertEq(a[0], 'error');
  assert(a[2].length > 0, 'an error text');
});

test('an upload of non-ASCII code is signed and readable by the server', function () {
  var suffix = 'Sx7kQ2mP9zLw';
  setEnv('VELMO_SHELL__UPLOAD__HOST', base.replace('http://', ''));
  setEnv('VELMO_SHELL__UPLOAD_SIGNING__SECRET', suffix);
  var code = '';
  while (code.length < 300) code += 'cc.log("h\u00e9llo \u4e16\u754c"); ';
  assertEq(http.uploadCode(code), undefined);
  var report = null;
  assert(waitFor(function () {
    answers = answers.filter(function (a) { return a[1] !== 'check'; });
    http.get(base + '/uploads?suffix=' + suffix, 'check');
    var a = answerFor('check');
    if (a[2].charAt(0) === '{') report = JSON.parse(utf8(a[2]));
    return report !== null;
  }, 20), 'no upload reached the peer');
  assert(report.signed, 'the signature is md5(length digits + suffix)');
  assert(report.plain, 'the body is d= and the unescaped Base64 text');
  assertEq(report.code, code);
  // The wrong suffix does not verify: the peer's check can fail.
  http.get(base + '/uploads?suffix=other', 'wrong');
  assertEq(JSON.parse(answerFor('wrong')[2]).signed, false);
  // The upload's own answer reaches no script function.
  assertEq(answers.filter(function (a) { return a[1] === 'uploadCode'; }).length, 0);
});

test('argument counts', function () {
  assertThrows(function () { http.get(base + '/ok'); }, 'Invalid number of arguments');
  assertThrows(function () { http.post(base + '/ok', 't'); }, 'Invalid number of arguments');
  assertThrows(function () { http.uploadCode(); }, 'Invalid number of arguments');
});
