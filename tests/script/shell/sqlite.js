// sqlite over databases made with the sqlcipher tool: the game (1) and
// configuration (3) databases, the hero data (2) before and after initData,
// an unknown number, and failing SQL reaching the script as catchable errors
// with the wrapper's texts.

var passphrase = 'Tq7Vw2Lm9Xc4Rb8Nz1Kp6Hy3Df5Gs0Ja7Ue2Oi9Wt4Qr8Yb1Mn6Lc3Xv5Zk0Pa';
var parts = ['ab3De7G', 'h1Jk5Mn', 'pQ9rSt2'];
setEnv('VELMO_DATABASE__PASSPHRASE', passphrase);
parts.forEach(function (p, i) { setEnv('VELMO_HERO__KEY_PART' + (i + 1) + '__SECRET', p); });

function python(code, arg) {
  var r = runTool(['python3', '-c', code, arg]);
  assertEq(r.status, 0, code);
  return r.out.trim();
}
function upperMd5(text) {
  return python('import hashlib,sys; print(hashlib.md5(sys.argv[1].encode()).hexdigest().upper())', text);
}
function sqlcipher(file, key, sql) {
  var r = runTool(['sqlcipher', '-bail', file], "PRAGMA key = '" + key + "';\n" + sql + '\n');
  assertEq(r.status, 0, 'sqlcipher ' + sql);
}
function listing() { return runTool(['ls', '-a', writablePath()]).out; }

var dir = writablePath();
sqlcipher(dir + 'game_enc.db', passphrase, "CREATE TABLE t(a INTEGER, b TEXT); INSERT INTO t VALUES(1, 'one');");
sqlcipher(dir + 'config_enc.db', passphrase, "CREATE TABLE c(k TEXT, v TEXT); INSERT INTO c VALUES('name', 'a b c');");

test('an unknown number runs nothing and opens no file', function () {
  var before = listing();
  assertEq(sqlite.query(4, 'SELECT 1'), undefined);
  assertEq(sqlite.update(0, 'DELETE FROM t'), undefined);
  assertEq(listing(), before);
});

test('the hero data before initData', function () {
  assertEq(sqlite.query(2, 'SELECT * FROM hero'), '[]');
  assertEq(sqlite.update(2, 'DELETE FROM hero'), 0);
});

test('the game and configuration databases', function () {
  assertEq(sqlite.query(1, 'SELECT * FROM t'), '[{"a":1,"b":"one"}]');
  assertEq(sqlite.update(1, "INSERT INTO t VALUES(2, 'two'); INSERT INTO t VALUES(3, 'three')"), 1);
  assertEq(JSON.parse(sqlite.query(1, 'SELECT count(*) AS n FROM t'))[0].n, 3);
  assertEq(sqlite.query(3, 'SELECT v FROM c'), '[{"v":"a b c"}]');
  assertEq(sqlite.update(3, "UPDATE c SET v = 'x'"), 1);
});

test('the hero data after initData, keyed with K, values in valid JSON', function () {
  var key = upperMd5(parts.join(''));
  var name = upperMd5('HERO_DATA_1_2_3');
  sqlcipher(dir + name, key, "CREATE TABLE hero(v TEXT, n INTEGER); INSERT INTO hero VALUES('a\"b\\q', 5);");
  assertEq(sqlite.initData(1, 2, 3), undefined);
  var json = sqlite.query(2, 'SELECT * FROM hero');
  assertEq(json, '[{"v":"a\\"b\\\\q","n":5}]');
  assertEq(JSON.parse(json)[0].v, 'a"b\\q');
  assertEq(sqlite.update(2, "INSERT INTO hero VALUES('z', 1)"), 1);
  // Extreme numbers name their file as Python does.
  sqlite.initData(-2147483648, 2147483647, 0);
  assert(listing().indexOf(upperMd5('HERO_DATA_-2147483648_2147483647_0')) >= 0, listing());
  assertEq(sqlite.query(2, 'SELECT 1 AS one'), '[{"one":1}]');
});

test('failing SQL is a catchable error with the wrapper text', function () {
  var cases = [
    [function () { sqlite.query(1, 'SELECT * FROM missing'); }, 'SQLITE_ERROR[1]: '],
    [function () { sqlite.update(1, 'DELETE FROM missing'); }, 'SQLITE_ERROR[1]: no such table: missing'],
    [function () { sqlite.update(3, 'NOT SQL'); }, 'SQLITE_ERROR[1]: near "NOT": syntax error'],
    [function () { sqlite.query(2, 'SELECT * FROM t'); }, 'SQLITE_ERROR[1]: '],
  ];
  cases.forEach(function (c, i) {
    var message = null;
    try { c[0](); } catch (e) { message = String(e.message !== undefined ? e.message : e); }
    assertEq(message, c[1], 'case ' + i);
  });
  // The database goes on working after a failure.
  assertEq(JSON.parse(sqlite.query(1, 'SELECT count(*) AS n FROM t'))[0].n, 3);
});

test('counts and conversions', function () {
  assertThrows(function () { sqlite.query(1); }, 'Invalid number of arguments');
  assertThrows(function () { sqlite.initData(1, 2); }, 'Invalid number of arguments');
  assertThrows(function () { sqlite.query('x', 'SELECT 1'); }, 'Error processing arguments');
});
