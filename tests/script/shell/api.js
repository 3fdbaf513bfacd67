// The shell's script API as the game's scripts see it: seven plain objects
// on the global object, the declared lengths and attributes of the 42
// functions, the counts and conversions they accept, and the answers that
// come from the build itself.

var shellObjects = ['socket', 'http', 'sqlite', 'file', 'util', 'stats', 'VPackageLoader'];

test('seven plain, ordinary globals in their order', function () {
  var keys = Object.keys(globalThis).filter(function (k) { return shellObjects.indexOf(k) >= 0; });
  assertEq(keys.join(), shellObjects.join());
  shellObjects.forEach(function (name) {
    var d = Object.getOwnPropertyDescriptor(globalThis, name);
    assert(d.enumerable && d.writable && d.configurable, name + ' is an ordinary property');
    assertEq(Object.getPrototypeOf(d.value), Object.prototype, name);
  });
});

test('hidden functions are not enumerated and can be deleted', function () {
  var hidden = ['showSdk', 'showCenter', 'openForumUrl', 'exitSdk', 'exit47Sdk', 'sendToWeixin',
                'getShellVersion', 'checkAnimationDataExist', 'command'];
  var listed = Object.keys(util);
  hidden.forEach(function (name) {
    assert(listed.indexOf(name) < 0, name + ' is enumerated');
    assertEq(typeof util[name], 'function', name);
  });
  assertEq(Object.keys(VPackageLoader).join(), 'unzipRawFileToString');
  var d = Object.getOwnPropertyDescriptor(util, 'getShellVersion');
  assert(!d.writable && d.configurable, 'read-only and deletable');
  assertEq(util.getShellVersion(), 101);
  assert(delete util.getShellVersion, 'deleted');
  assertEq(util.getShellVersion, undefined);
  // A permanent one stays.
  assert(!delete util.appType, 'appType is permanent');
  var s = Object.getOwnPropertyDescriptor(stats, 'logEvent');
  assert(s.enumerable && s.writable && !s.configurable, 'stats functions are listed and permanent');
});

test('declared lengths differ from the counts accepted', function () {
  assertEq(util.checkAnimationDataExist.length, 0);
  assertEq(file.createSpriteMd5.length, 1);
  assertEq(socket.send.length, 2);
  assertEq(http.post.length, 3);
  assertThrows(function () { util.appType(1); }, 'Invalid number of arguments');
  assertThrows(function () { stats.logError('only a name'); }, 'Invalid number of arguments');
  // "any" counts ignore what they are given.
  assertEq(util.exitSdk(1, 2, 3), 0);
  assertEq(util.exit47Sdk('x'), 0);
});

test('the port and length conversions of socket', function () {
  var cases = [
    // [arguments, expected error or null]
    [['127.0.0.1'], 'Invalid number of arguments'],
    [['127.0.0.1', 'x'], 'Error processing arguments'],
    [['127.0.0.1', undefined], 'Error processing arguments'],
    [['127.0.0.1', {}], 'Error processing arguments'],
  ];
  cases.forEach(function (c) {
    assertThrows(function () { socket.connect.apply(socket, c[0]); }, c[1], JSON.stringify(c[0]));
  });
  assertThrows(function () { socket.send('text'); }, 'Invalid number of arguments');
  assertThrows(function () { socket.send('text', 'x'); }, 'Error processing arguments');
  assertEq(socket.recieve(), '');
  assertEq(socket.connected(), 0);
  assertEq(socket.disconnect(), 1);
});

test('fixed answers of the build', function () {
  assertEq(util.appType(), 'IOS_QD');
  assertEq(util.resType(), 'res');
  assertEq(typeof util.getSession(), 'string');
});

test('util.command hands the text on to the platform', function () {
  assertEq(util.command('{"func":"nothing"}'), undefined);
  var record = readBytes(writablePath() + 'platform-services.jsonl');
  assert(record && record.indexOf('"call":"command"') >= 0 && record.indexOf('nothing') >= 0, String(record));
  assertThrows(function () { util.command(); }, 'Invalid number of arguments');
});
