// file and the rest of util: sprites from scrambled pictures and avatars,
// their texture cache keys, the empty nodes of missing files and frames,
// the update scene shown again, animation data, and analytics records.

var imageKey = 'k3Y!x';
setEnv('VELMO_SHELL__IMAGE__KEY', imageKey);
var dir = writablePath();
openView(64, 64);

// A w x h PNG, scrambled with the image key, written by Python.
function writeScrambledPng(path, w, h) {
  var code = [
    'import os, struct, sys, zlib',
    'path, w, h, key = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4].encode()',
    'os.makedirs(os.path.dirname(path), exist_ok=True)',
    'def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)',
    'rows = b"".join(b"\\0" + b"\\xff\\x00\\x00\\xff" * w for _ in range(h))',
    'png = b"\\x89PNG\\r\\n\\x1a\\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")',
    'open(path, "wb").write(bytes(b ^ key[i % 5] for i, b in enumerate(png)))',
  ].join('\n');
  var r = runTool(['python3', '-c', code, path, String(w), String(h), imageKey]);
  assertEq(r.status, 0, 'png writer');
}
function md5(text) {
  return runTool(['python3', '-c', 'import hashlib,sys; print(hashlib.md5(sys.argv[1].encode()).hexdigest())', text]).out.trim();
}
function isEmptyNode(n) { return n instanceof cc.Node && !(n instanceof cc.Sprite) && n.getChildrenCount() === 0; }

test('a scrambled picture becomes a sprite; one texture per path', function () {
  writeScrambledPng(dir + 'pic.png', 4, 4);
  var a = file.createSprite(dir + 'pic.png');
  var b = file.createSprite(dir + 'pic.png');
  assert(a instanceof cc.Sprite, 'a sprite');
  var size = a.getContentSize();
  assertEq(size.width + 'x' + size.height, '4x4');
  assert(a !== b, 'two sprites');
  assert(a.getTexture() === b.getTexture(), 'one texture');
  assert(isEmptyNode(file.createSprite(dir + 'missing.png')), 'a missing file gives an empty node');
});

test('avatars: the md5 path, the cache by name, a missing one asked again', function () {
  writeScrambledPng(dir + 'avatars/' + md5('alice') + '.avatar', 3, 2);
  var first = file.createSpriteMd5('alice', dir + 'avatars/');
  assertEq(first.getContentSize().width + 'x' + first.getContentSize().height, '3x2');
  // Another directory, the same name: the texture cached under the name.
  var again = file.createSpriteMd5('alice', dir + 'elsewhere/');
  assert(again.getTexture() === first.getTexture(), 'cached by name');
  // Missing: a sprite without texture, nothing cached; once written, the picture.
  var missing = file.createSpriteMd5('bob', dir);
  assert(missing instanceof cc.Sprite, 'still a sprite');
  assertEq(missing.getContentSize().width + 'x' + missing.getContentSize().height, '0x0');
  writeScrambledPng(dir + md5('bob') + '.avatar', 2, 2);
  var found = file.createSpriteMd5('bob', dir);
  assertEq(found.getContentSize().width + 'x' + found.getContentSize().height, '2x2');
  // A third argument is ignored and the directory is empty.
  assertEq(file.createSpriteMd5('carol', dir, 'x').getContentSize().width, 0);
  assertThrows(function () { file.createSpriteMd5(); }, 'Error processing arguments');
});

test('getData and frames', function () {
  writeBytes(dir + 'data.txt', 'before\u0000after');
  assertEq(file.getData(dir + 'data.txt'), 'before');
  assertEq(file.getData(dir + 'nothing.txt'), '');
  writeBytes(dir + 'bad.txt', '\u00ff\u00fe');
  assertEq(file.getData(dir + 'bad.txt'), '');
  assert(isEmptyNode(file.spriteWithSpriteFrameName('no-such-frame')), 'an unknown frame gives an empty node');
});

test('showUpdate shows a new update scene and does not wipe again', function () {
  cc.Director.getInstance().runWithScene(new cc.Scene());
  stepDirector(1);
  util.showUpdate();
  stepDirector(2);
  var firstScene = runningScene();
  assertEq(firstScene.getChildrenCount(), 1);
  writeBytes(dir + 'tmpdir/marker.txt', 'kept');
  util.showUpdate();
  stepDirector(2);
  assert(runningScene() !== firstScene, 'a new scene');
  assertEq(readBytes(dir + 'tmpdir/marker.txt'), 'kept');
});

test('checkAnimationDataExist: loaded, unknown and not a string', function () {
  writeBytes(dir + 'walker.ExportJson', JSON.stringify({armature_data: [], animation_data: [{name: 'walker', mov_data: []}]}));
  ccs.ArmatureDataManager.getInstance().addArmatureFileInfo(dir + 'walker.ExportJson');
  var cases = [['walker', 1], ['nobody', 0], [5, 0], [{toString: function () { return 'walker'; }}, 0]];
  cases.forEach(function (c) { assertEq(util.checkAnimationDataExist(c[0]), c[1], String(c[0])); });
  assertThrows(function () { util.checkAnimationDataExist(); }, 'Invalid number of arguments');
});

test('stats events land in the analytics record', function () {
  stats.logEvent('level_up');
  stats.logError('oops', 'a message');
  var record = readBytes(dir + 'platform-services.jsonl');
  assert(record.indexOf('"call":"logEvent"') >= 0 && record.indexOf('level_up') >= 0, record);
  assert(record.indexOf('"call":"logError"') >= 0 && record.indexOf('a message') >= 0, record);
});
