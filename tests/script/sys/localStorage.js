// sys.localStorage as a game script uses it: set, replace, remove, a
// missing key, values of other kinds stored as their string forms, text
// beyond ASCII, and the argument counts it refuses.

test('set, replace, remove and a missing key', function () {
  var s = sys.localStorage;
  assertEq(s.getItem('score'), '');
  s.setItem('score', 10);
  assertEq(s.getItem('score'), '10');
  s.setItem('score', 'eleven');
  assertEq(s.getItem('score'), 'eleven');
  assertEq(s.removeItem('score'), undefined);
  assertEq(s.getItem('score'), '');
  s.removeItem('score'); // a missing key is no error
});

test('numbers and other values as keys and values', function () {
  var s = sys.localStorage;
  var cases = [
    [1, 5, '1', '5'],
    [2.5, -0.25, '2.5', '-0.25'],
    [false, true, 'false', 'true'],
    ['nothing', null, 'nothing', 'null'],
    ['list', [1, 2], 'list', '1,2'],
  ];
  cases.forEach(function (c) {
    s.setItem(c[0], c[1]);
    assertEq(s.getItem(c[2]), c[3], String(c[0]));
  });
});

test('text beyond ASCII comes back as it went in', function () {
  var s = sys.localStorage;
  ['\u00e9', 'caf\u00e9 \u6e38\u620f', '\ud83d\ude00'].forEach(function (t) {
    s.setItem('t', t);
    assertEq(s.getItem('t'), t, escape(t));
    s.setItem(t, 'as a key');
    assertEq(s.getItem(t), 'as a key', escape(t));
  });
});

test('other argument counts are refused', function () {
  var s = sys.localStorage;
  assertThrows(function () { s.getItem(); }, 'Invalid number of arguments');
  assertThrows(function () { s.setItem('only a key'); }, 'Invalid number of arguments');
  assertThrows(function () { s.removeItem('a', 'b'); }, 'Invalid number of arguments');
  assertEq(s.getItem('only a key'), '');
});
