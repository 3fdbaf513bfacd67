// VPackageLoader against the loopback HTTP peer: archives unpacked into the
// download directory, texts inflated in memory, the keys the four callbacks
// receive, the kinds of a URL asked for twice, the texts' bound in bytes
// (however well they compress), entries that would leave the directory,
// and a key that looks like script code.

var base = httpPeer() + '/res/';
var calls = [];
var VPackageLoaderManagerGotFile = function (key, text) { calls.push(['GotFile', key, text]); };
var VPackageLoaderManagerZipFinished = function (key) { calls.push(['ZipFinished', key]); };
var VPackageLoaderManagerResetLoaderByKey = function (key) { calls.push(['ResetLoaderByKey', key]); };
var VPackageLoaderManagerClearErrorByKey = function (key) { calls.push(['ClearErrorByKey', key]); };
var downloads = writablePath() + 'tmpdir/';

function callsFor(key, n) {
  n = n || 1;
  var found = [];
  assert(waitFor(function () {
    found = calls.filter(function (c) { return c[1] === key; });
    return found.length >= n;
  }, 20), 'no callback for ' + key + ': ' + JSON.stringify(calls));
  return found;
}
function utf8(bytes) { return decodeURIComponent(escape(bytes)); }

test('archives and texts reach their callbacks with their keys', function () {
  VPackageLoader.addCardRes('card_7', base);
  VPackageLoader.addMemoryRes(base + 'kind2.zip', 2);
  VPackageLoader.addMemoryRes(base + 'pack', 0);
  VPackageLoader.addMemoryRes(base + 'x.zip?v=2', 0);
  VPackageLoader.addMemoryRes(base + 'text.gz', 1);
  VPackageLoader.addMemoryRes(base + 'missing.zip', 0);
  var cases = [
    ['card_7.zip', 'ResetLoaderByKey', 'card_7/a.txt'],
    ['kind2.zip', 'ZipFinished', 'kind2/a.txt'],
    ['pack', 'ResetLoaderByKey', 'pack/a.txt'],
    ['x.zip?v=2', 'ResetLoaderByKey', 'x/a.txt'],
    ['missing.zip', 'ClearErrorByKey', null],
  ];
  cases.forEach(function (c) {
    var got = callsFor(c[0]);
    assertEq(got.length, 1, c[0]);
    assertEq(got[0][0], c[1], c[0]);
    if (c[2]) {
      assertEq(readBytes(downloads + c[2]), 'from ' + c[0].split('?')[0], c[2]);
      assert(VPackageLoader.checkCardRes(c[2]), c[2]);
    }
  });
  // The archive file goes once it is unpacked.
  assertEq(readBytes(downloads + 'card_7.zip'), null);
  assertEq(readBytes(downloads + 'pack.zip'), null);
  var text = callsFor('text.gz')[0];
  assertEq(text[0], 'GotFile');
  assertEq(utf8(text[2]), 'h\u00e9llo \u4e16\u754c, a text in memory');
});

test('only URLs of the right form start a download', function () {
  assertEq(VPackageLoader.addMemoryRes('noextension', 0), undefined);
  assertEq(VPackageLoader.addCardRes('', ''), undefined); // ".zip" alone still asks
  callsFor('.zip');
  assertEq(VPackageLoader.checkCardRes('nothing-here'), false);
  assertThrows(function () { VPackageLoader.addMemoryRes(base + 'a.zip', 'x'); }, 'Error processing arguments');
  assertThrows(function () { VPackageLoader.addCardRes('only'); }, 'Invalid number of arguments');
});

test('one URL asked for twice: the last kind applies to the first answer', function () {
  VPackageLoader.addMemoryRes(base + 'dirs.zip', 2);
  VPackageLoader.addMemoryRes(base + 'dirs.zip', 0);
  var got = callsFor('dirs.zip', 2);
  assertEq(got.map(function (c) { return c[0]; }).join(), 'ResetLoaderByKey,ResetLoaderByKey');
});

test('a text is bounded by its bytes, not by how well it compresses', function () {
  // 40 levels of 64x64 tiles: over 600 times the download's size.
  VPackageLoader.addMemoryRes(base + 'levels.gz', 1);
  var levels = callsFor('levels.gz')[0];
  assertEq(levels[0], 'GotFile');
  var parsed = JSON.parse(levels[2]);
  assertEq(parsed.levels.length, 40);
  parsed.levels.forEach(function (level, i) {
    assertEq(level.name, 'level-' + (i + 1));
    assertEq(level.layers[0].data.length, 64 * 64, level.name);
  });
  ['exact.gz', 'exact.gz?minus=1'].forEach(function (key, i) {
    VPackageLoader.addMemoryRes(base + key, 1);
    var got = callsFor(key)[0];
    assertEq(got[0], 'GotFile', key);
    assertEq(got[2].length, 840 - i, key);
  });
  // At the bound a text arrives whole; a byte past it is refused.
  setEnv('VELMO_PACKAGE_LOADER__TEXT_MAX_BYTES', '1000');
  VPackageLoader.addMemoryRes(base + 'bytes.gz?n=1000', 1);
  VPackageLoader.addMemoryRes(base + 'bytes.gz?n=1001', 1);
  var at = callsFor('bytes.gz?n=1000')[0];
  var past = callsFor('bytes.gz?n=1001')[0];
  setEnv('VELMO_PACKAGE_LOADER__TEXT_MAX_BYTES', '67108864');
  assertEq(at[0], 'GotFile');
  assertEq(at[2].length, 1000);
  assertEq(past[0], 'ClearErrorByKey');
});

test('entries that would leave the download directory are skipped', function () {
  VPackageLoader.addMemoryRes(base + 'evil.zip', 0);
  assertEq(callsFor('evil.zip')[0][0], 'ResetLoaderByKey');
  assertEq(readBytes(downloads + 'ok.txt'), 'fine');
  assertEq(readBytes(writablePath() + 'evil.txt'), null);
  assertEq(readBytes(writablePath() + 'up.txt'), null);
  assertEq(readBytes('/abs.txt'), null);
});

test('a key holding script code arrives intact and runs nothing', function () {
  var x = 0;
  globalThis.x = 0;
  var key = "q.gz?');x=1;('";
  VPackageLoader.addMemoryRes(base + key, 1);
  var got = callsFor(key)[0];
  assertEq(got[0], 'ClearErrorByKey');
  assertEq(got[1], key);
  assertEq(globalThis.x, 0);
  assertEq(x, 0);
});

test('unzipRawFileToString of a missing file is empty', function () {
  assertEq(VPackageLoader.unzipRawFileToString('no-such.gz'), '');
});
