// The command dispatch and the channel login as the game's scripts see
// them through util: what is no command does nothing, commands reply after
// the issuing call has returned and in order, and the login screen's two
// replies carry the account server's answer, whose session getSession then
// returns.

var replies = [];
var onReply = null;
function VCppCallUtilCallback(text) {
  replies.push(JSON.parse(text));
  if (onReply) onReply(text);
}

var accountDir = writablePath() + 'account/';
setEnv('VELMO_ACCOUNT__BASE_URL', '127.0.0.1:' + accountServer() + '/TarvinixSDK');
setEnv('VELMO_CHANNEL__FAKE__TOKEN', 'T0K&EN=a b');
setEnv('VELMO_CHANNEL__FAKE__MEMBER_ID', 'm 1');

function serverRequests() {
  var text = readBytes(accountDir + 'requests.txt');
  if (!text) return [];
  var lines = text.split('\n');
  var values = [];
  for (var i = 1; i < lines.length; i += 2) values.push(JSON.parse(lines[i]));
  return values;
}

test('what is no command does nothing', function () {
  var deep = '';
  for (var i = 0; i < 100000; i++) deep += '[';
  var texts = ['', 'not json', '[]', '{}', '{"func":1}', '{"func":"dealloc"}', '{"func":"init"}',
               '{"func":"shared"}', '{"func":"replySdkResponse:"}', deep];
  texts.forEach(function (text) { util.command(text); });
  stepDirector(3);
  assertEq(replies.length, 0);
});

test('two commands of one call reply after it returns, in order', function () {
  replies = [];
  util.command('{"func":"replySdkResponse","n":1}');
  util.command(JSON.stringify({func: 'getAdInfo', n: 2}));
  assertEq(replies.length, 0, 'no reply inside the call');
  stepDirector(1);
  assertEq(replies.map(function (r) { return r.n; }).join(), '1,2');
  assertEq(replies[0].data, '0');
  assertEq(replies[0].func, 'replySdkResponse');
  assertEq(Object.keys(replies[1].data).sort().join(), 'ifa,ios,mac');
});

test('a command issued inside VCppCallUtilCallback runs later', function () {
  replies = [];
  var seen = -1;
  onReply = function () {
    onReply = null;
    util.command('{"func":"replySdkResponse","n":2}');
    seen = replies.length;
  };
  util.command('{"func":"replySdkResponse","n":1}');
  stepDirector(1);
  assertEq(seen, 1);
  assertEq(replies.length, 1);
  stepDirector(1);
  assertEq(replies.map(function (r) { return r.n; }).join(), '1,2');
});

test('getSession without a session opens the login screen', function () {
  writeBytes(accountDir + 'answer', '{"statusValue":1}');
  replies = [];
  assertEq(util.getSession(), '');
  assertEq(JSON.stringify(replies), '[{"data":"0"}]');
  assert(waitFor(function () { return serverRequests().length == 1; }), 'the login reached the server');
});

test('showSdk from util replies only data 0 and its login answer reaches no script', function () {
  writeBytes(accountDir + 'answer', '{"statusValue":0,"session":"S4"}');
  replies = [];
  assertEq(util.showSdk(), 1);
  assertEq(JSON.stringify(replies), '[{"data":"0"}]');
  // While there is no session, each getSession opens the login screen
  // again, which replies data 0 itself and logs in once more.
  var logins = 2;
  assert(waitFor(function () {
    if (util.getSession() == 'S4') return true;
    logins++;
    return false;
  }), 'the session arrived');
  replies.forEach(function (r) { assertEq(JSON.stringify(r), '{"data":"0"}'); });
  assertEq(replies.length, logins - 1);
  // Every login has been answered by the server (with S4) before the next case.
  assert(waitFor(function () { return serverRequests().length == logins; }), 'all logins served');
  var seen = serverRequests()[1];
  assertEq(JSON.stringify(seen.key), '["T0K&EN=a b"]');
  assertEq(JSON.stringify(seen.serverId), '["0"]');
});

test('showSdk as a command replies at once and again with the answer', function () {
  writeBytes(accountDir + 'answer', '{"statusValue":"0","session":"S9"}');
  replies = [];
  util.command('{"func":"showSdk","serverUid":"7","tag":"a"}');
  stepDirector(1);
  assertEq(JSON.stringify(replies[0]), '{"func":"showSdk","serverUid":"7","tag":"a","data":"0"}');
  // Answers to the earlier logins may still arrive: they carry S4.
  var answered = function () {
    return replies.filter(function (r) { return typeof r.data == 'object' && r.data.session == 'S9'; });
  };
  assert(waitFor(function () { return answered().length == 1; }), 'the second reply');
  replies.slice(1).forEach(function (r) {
    assertEq(r.tag, 'a');
    assert(r.data.session == 'S4' || r.data.session == 'S9', JSON.stringify(r));
  });
  assertEq(JSON.stringify(answered()[0].data), '{"statusValue":"0","session":"S9"}');
  var seen = serverRequests().pop();
  assertEq(JSON.stringify(seen), '{"key":["T0K&EN=a b"],"serverId":["7"],"user":["m 1"]}');
  assertEq(util.getSession(), 'S9');
  var records = readBytes(writablePath() + 'platform-services.jsonl');
  assert(records.indexOf('T0K') < 0, 'the token is in no record');
});
