// The host's own global functions and the __jsc__ object.

test('version, platform and os', function () {
  assertEq(__getVersion(), '2.2.3 - 0.3-beta');
  assertEq(__getOS(), 'ios');
  assertEq(__getPlatform(), 'mobile');
  assertThrows(function () { __getOS(1); }, 'Invalid number of arguments in __getOS');
  assertThrows(function () { __getVersion(1); }, 'Invalid number of arguments in __getVersion');
  assertEq(__getPlatform(1), 'mobile', 'the final form takes no argument check');
});

test('declared lengths and attributes', function () {
  var expect = {require: 1, log: 0, executeScript: 1, forceGC: 0, __getPlatform: 0,
                __getOS: 0, __getVersion: 0, __restartVM: 0};
  for (var name in expect) {
    var d = Object.getOwnPropertyDescriptor(global, name);
    assert(d, name + ' is defined');
    assertEq(d.value.length, expect[name], name);
    assertEq(d.writable, false, name + ' read-only');
    assertEq(d.configurable, false, name + ' permanent');
  }
  assertEq(Object.getOwnPropertyDescriptor(global, '__restartVM').enumerable, true);
  assertEq(Object.getOwnPropertyDescriptor(global, 'log').enumerable, false);
  var jscNames = Object.keys(__jsc__).join();
  assertEq(jscNames, 'garbageCollect,dumpRoot,addGCRootObject,removeGCRootObject,executeScript');
  assertEq(typeof cc, 'object');
});

test('require forms', function () {
  assertEq(require(), undefined);
  assertThrows(function () { require('lib/sets-value.js', 'debug'); }, 'Invalid global object: debug');
  global.requiredValue = 0;
  require('lib/sets-value.js', 5);
  assertEq(requiredValue, 1);
  __jsc__.executeScript('lib/sets-value.js');
  assertEq(requiredValue, 2);
});

test('script roots survive collections', function () {
  var o = {mark: 7};
  __jsc__.addGCRootObject(o);
  gc();
  __jsc__.removeGCRootObject(o);
  assertEq(o.mark, 7);
  log('log takes any value: ' + 1.5);
  log({toString: function () { return '%s%n are not formats'; }});
});

test('gc keeps reachable objects', function () {
  var keep = [];
  for (var i = 0; i < 10000; ++i) keep.push({i: i});
  gc();
  gc();
  for (var j = 0; j < keep.length; ++j) assertEq(keep[j].i, j);
});
