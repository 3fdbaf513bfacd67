// cc.FileUtils, cc.Application, cc.EGLView and cc.EGLViewProtocol: the
// platform singletons as scripts reach them. Fixtures are in files/ next to
// this file (the runner's search path).

var fu = cc.FileUtils.getInstance();
var filesDir = fu.fullPathForFilename('files/hello.txt').replace(/hello\.txt$/, '');

test('the singletons keep one script object and cannot be constructed', function () {
  assert(fu === cc.FileUtils.getInstance());
  assert(cc.Application.getInstance() === cc.Application.getInstance());
  var view = cc.EGLView.getInstance();
  assert(view === cc.EGLView.getInstance());
  assert(view instanceof cc.EGLViewProtocol, 'EGLView answers through the protocol prototype');
  [cc.FileUtils, cc.Application, cc.EGLViewProtocol, cc.EGLView].forEach(function (ctor) {
    assertThrows(function () { new ctor(); }, 'cannot be constructed');
  });
  assertEq(Object.getOwnPropertyNames(cc.EGLViewProtocol).indexOf('getInstance'), -1);
  assertThrows(function () { cc.FileUtils.getInstance(1); }, 'wrong number of arguments');
});

test('members refuse a this of another class', function () {
  var node = new cc.Node();
  var rows = [
    function () { cc.FileUtils.prototype.getWritablePath.call({}); },
    function () { cc.FileUtils.prototype.getWritablePath.call(node); },
    function () { cc.FileUtils.prototype.getSearchPaths.call(cc.EGLView.getInstance()); },
    function () { cc.EGLViewProtocol.prototype.getVisibleSize.call(fu); },
    function () { cc.Application.prototype.getCurrentLanguage.call(cc.EGLView.getInstance()); },
  ];
  rows.forEach(function (f, i) { assertThrows(f, 'Invalid Native Object', 'row ' + i); });
});

test('file names resolve through search paths and resolution directories', function () {
  assertEq(fu.isFileExist(filesDir + 'hello.txt'), true);
  assertEq(fu.isFileExist(filesDir + 'missing.txt'), false);
  assertThrows(function () { fu.isFileExist(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { fu.isFileExist(null); }, 'Error processing arguments');
  assertEq(fu.isAbsolutePath('/etc'), true);
  assertEq(fu.isAbsolutePath('files/x'), false);

  var before = fu.getSearchPaths();
  fu.addSearchPath(filesDir);
  assertEq(fu.getSearchPaths().length, before.length + 1);
  assertEq(fu.getStringFromFile('pic.txt'), 'sd');
  var order = fu.getSearchResolutionsOrder();
  fu.addSearchResolutionsOrder('hd/');
  assertEq(fu.getSearchResolutionsOrder().join('|'), order.concat(['hd/']).join('|'));
  assertEq(fu.getStringFromFile('pic.txt'), 'sd', 'an appended directory comes after the bundle root');
  fu.setSearchResolutionsOrder(['hd/', 5, '']);
  fu.purgeCachedEntries();
  assertEq(fu.getSearchResolutionsOrder().join('|'), 'hd/|', 'the number is skipped');
  assertEq(fu.getStringFromFile('pic.txt'), 'hd', 'the resolution directory comes first');
  var unreadable = ['x/', 'hd/', ''];
  Object.defineProperty(unreadable, 0, {get: function () { throw new Error('unreadable'); }});
  fu.setSearchResolutionsOrder(unreadable);
  assertEq(fu.getSearchResolutionsOrder().join('|'), 'hd/|', 'an element that throws is passed over');
  fu.setSearchResolutionsOrder(order);
  fu.purgeCachedEntries();
  assertEq(fu.getStringFromFile('pic.txt'), 'sd');
  fu.removeSearchPath(filesDir);
  fu.purgeCachedEntries();
  assertEq(fu.getSearchPaths().length, before.length);
  assertThrows(function () { fu.setSearchPaths('a'); }, 'Object must be an array');
  assertThrows(function () { fu.getSearchPaths(1); }, 'wrong number of arguments: 1, was expecting 0');
  fu.setSearchPaths([filesDir]);
  assertEq(fu.getSearchPaths().indexOf(filesDir) >= 0, true);
  assertEq(fu.getStringFromFile('pic.txt'), 'sd');
  fu.setSearchPaths(before);
  assertEq(fu.getStringFromFile('files/pic.txt'), 'sd', 'the runner\'s paths are back');
  assertEq(fu.fullPathFromRelativeFile('pic.txt', filesDir + 'hello.txt'), filesDir + 'pic.txt');
});

test('the lookup dictionary renames files until it is removed', function () {
  fu.setFilenameLookupDictionary({'alias.txt': 'files/hello.txt'});
  assertEq(fu.fullPathForFilename('alias.txt'), filesDir + 'hello.txt');
  fu.setFilenameLookupDictionary(null);
  assert(fu.fullPathForFilename('alias.txt') !== filesDir + 'hello.txt');
});

test('whole files come back as text or bytes', function () {
  assertEq(fu.getStringFromFile('files/hello.txt'), 'h\u00e9llo w\u00f6rld');
  var bytes = fu.getByteArrayFromFile('files/three.bin');
  assert(bytes instanceof Uint8Array);
  assertEq(Array.prototype.join.call(bytes, ','), '0,255,7');
  assertThrows(function () { fu.getStringFromFile('files/empty.txt'); }, 'get file(files/empty.txt) data fails');
  assertThrows(function () { fu.getByteArrayFromFile('files/missing'); }, 'get file(files/missing) data fails');
  assertThrows(function () { fu.getStringFromFile(); }, 'wrong number of arguments: 0, was expecting 1');
  // The bytes never reach the script, and a writing mode never opens the file.
  assertEq(fu.getFileData('files/hello.txt', 'rb', 0), undefined);
  assertEq(fu.getFileData('files/hello.txt', 'w', 0), undefined);
  assertEq(fu.getStringFromFile('files/hello.txt'), 'h\u00e9llo w\u00f6rld', 'the file is intact');
  assertThrows(function () { fu.getFileData('files/hello.txt', 'rb'); },
               'wrong number of arguments: 2, was expecting 3');
});

// A text file in another encoding is refused, naming the file and the byte
// offset where its text stops being UTF-8. Each row: the file's bytes (one
// character each), the offset and the byte named.
var notUtf8 = [
  ['Nom;Pr\xe9nom\n', 6, 'E9'],        // a Latin-1 table
  ['ab\xe2\x82', 2, 'E2'],             // a sequence cut off at the end
  ['\xc0\xaf', 0, 'C0'],               // an overlong "/"
  ['x\xed\xa0\x80', 1, 'ED'],          // a surrogate
  ['ok\xf4\x90\x80\x80', 2, 'F4'],     // past U+10FFFF
  ['\xe4\xb8\x96\x80', 3, '80'],       // a continuation byte alone
];

test('text files that are not UTF-8 are refused, naming the file and the offset', function () {
  notUtf8.forEach(function (row, i) {
    var path = writablePath() + 'texts/table-' + i + '.csv';
    assert(writeBytes(path, row[0]));
    var e = assertThrows(function () { fu.getStringFromFile(path); });
    assertEq(e.message, 'get file(' + path + ') text fails: ' + path + ' is not UTF-8: a malformed sequence at ' +
             'byte offset ' + row[1] + ' (0x' + row[2] + ')', JSON.stringify(row[0]));
    assertEq(fu.getByteArrayFromFile(path).length, row[0].length, 'the bytes still read');
  });
  // A name the search paths resolve: the message names both.
  var e = assertThrows(function () { fu.getStringFromFile('files/latin1.txt'); });
  assertEq(e.message, 'get file(files/latin1.txt) text fails: ' + filesDir + 'latin1.txt is not UTF-8: ' +
           'a malformed sequence at byte offset 1 (0xE9)');
  // A UTF-8 file's mark is part of its text here, and so is a zero byte.
  var marked = writablePath() + 'texts/marked.txt';
  writeBytes(marked, '\xef\xbb\xbfh\xc3\xa9\x00!');
  assertEq(fu.getStringFromFile(marked), '\ufeffh\u00e9\u0000!');
});

test('the writable path and the pop-up flag', function () {
  var path = fu.getWritablePath();
  assert(typeof path === 'string' && path.charAt(path.length - 1) === '/', path);
  fu.setPopupNotify(0);
  assertEq(fu.isPopupNotify(), false);
  fu.setPopupNotify('yes');
  assertEq(fu.isPopupNotify(), true);
});

test('the application answers the platform and the language of the environment', function () {
  var app = cc.Application.getInstance();
  assertEq(app.getTargetPlatform(), 4, 'a phone unless the device says tablet');
  var names = ['LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LANG'];
  var cases = [
    [{LANG: 'zh_CN.UTF-8'}, 1], [{LANG: 'fr_FR.UTF-8'}, 2], [{LANG: 'ja_JP'}, 9], [{LANG: 'ar'}, 12],
    [{LANG: 'xx_YY'}, 0], [{}, 0],
    [{LANGUAGE: 'de_DE:fr', LANG: 'ja_JP'}, 4], [{LC_ALL: 'ru_RU.UTF-8', LANG: 'ja_JP'}, 7],
  ];
  cases.forEach(function (c) {
    names.forEach(function (n) { setEnv(n, c[0][n]); });
    assertEq(app.getCurrentLanguage(), c[1], JSON.stringify(c[0]));
  });
  names.forEach(function (n) { setEnv(n, undefined); });
  assertThrows(function () { app.getTargetPlatform(1); }, 'wrong number of arguments: 1, was expecting 0');
});

test('the design resolution gives the visible area of each policy', function () {
  var view = cc.EGLView.getInstance();
  assertEq(view.isOpenGLReady(), true);
  var frame = view.getVisibleSize();
  assertEq(frame.width + 'x' + frame.height, '960x640', 'the frame before any design size');
  // Design 480 x 400 on the 960 x 640 frame: x scales by 2, y by 1.6.
  var cases = [
    [0, 480, 400, 0, 0],
    [1, 480, 320, 0, 40],
    [2, 480, 400, 0, 0],
    [3, 600, 400, 0, 0],
    [4, 480, 320, 0, 0],
  ];
  cases.forEach(function (c) {
    view.setDesignResolutionSize(480, 400, c[0]);
    var size = view.getVisibleSize();
    var origin = view.getVisibleOrigin();
    assertEq([size.width, size.height, origin.x, origin.y].join(','), c.slice(1).join(','), 'policy ' + c[0]);
  });
  // The unset policy and values beyond the list are refused, not handed on.
  [5, -1, 'x'].forEach(function (p) {
    assertThrows(function () { view.setDesignResolutionSize(300, 300, p); }, 'Error processing arguments');
  });
  assertEq(view.getVisibleSize().width, 480, 'unchanged by the refused calls');
  assertThrows(function () { view.setDesignResolutionSize(480, 320); },
               'wrong number of arguments: 2, was expecting 3');
  view.setIMEKeyboardState(true);
  view.setIMEKeyboardState(false);
});

// Last: the purge drops the search paths this runner set.
test('after a purge the old object is dead and a new one works', function () {
  var old = cc.FileUtils.getInstance();
  cc.FileUtils.purgeFileUtils();
  assertThrows(function () { old.getWritablePath(); }, 'Invalid Native Object');
  var fresh = cc.FileUtils.getInstance();
  assert(fresh !== old);
  var path = fresh.getWritablePath();
  assertEq(path.charAt(path.length - 1), '/');
  assertThrows(function () { cc.FileUtils.purgeFileUtils(1); }, 'wrong number of arguments');
});
