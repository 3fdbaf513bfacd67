// The helper's other commands as the scripts reach them through
// util.command: payments end in the channel's alert, the finishing commands
// reply once to the pending command, device data, and notifications on the
// frame clock.

var replies = [];
function VCppCallUtilCallback(text) { replies.push(JSON.parse(text)); }

// The record file as text (readBytes gives one character a byte).
function records() {
  return decodeURIComponent(escape(readBytes(writablePath() + 'platform-services.jsonl') || ''));
}

test('a payment asks the channel and its result becomes the alert', function () {
  setEnv('VELMO_CHANNEL__FAKE__PAY_RESULT', '1');
  util.command(JSON.stringify({func: 'showPay', money: 6, type: 1, payUser: 'p', targetUserId: 't',
                               serverUid: 's'}));
  stepDirector(2);
  var r = records();
  assert(r.indexOf('{"service":"channel","call":"pay","amount":"6.00","product":"60元宝","extra":"p_t_s"}') >= 0, r);
  assert(r.indexOf('{"service":"alert","call":"show","title":"提示信息","message":"支付未完成","cancel":"确定"}') >= 0, r);
  assertEq(replies.length, 0);
  util.command('{"func":"onPayFinished"}');
  util.command('{"func":"onPayFinished"}');
  stepDirector(1);
  assertEq(replies.length, 1);
  assertEq(replies[0].func, 'showPay');
  assertEq(replies[0].data, '1');
});

test('onWxFinished reports the command code, 0 without one', function () {
  replies = [];
  util.command('{"func":"wxSendLink","title":"t","url":"http://x.example/"}');
  util.command('{"func":"onWxFinished","code":4}');
  util.command('{"func":"wxSendLink","title":"u"}');
  util.command('{"func":"onWxFinished"}');
  util.command('{"func":"onWxFinished","code":9}');
  stepDirector(1);
  assertEq(JSON.stringify(replies.map(function (r) { return [r.title, r.data, r.code]; })),
           '[["t","1",4],["u","1",0]]');
});

test('getAdInfo replies mac, ios and the all-zero ifa from 6.0 on, an empty one below', function () {
  replies = [];
  setEnv('VELMO_DEVICE__SYSTEM_VERSION', '7');
  util.command('{"func":"getAdInfo"}');
  stepDirector(1);
  assertEq(replies[0].data.ios, '7.000000');
  assertEq(replies[0].data.ifa, '00000000-0000-0000-0000-000000000000');
  assertEq(typeof replies[0].data.mac, 'string');
  setEnv('VELMO_DEVICE__SYSTEM_VERSION', '5.1');
  util.command('{"func":"getAdInfo"}');
  stepDirector(1);
  assertEq(replies[1].data.ios, '5.100000');
  assertEq(replies[1].data.ifa, '');
  setEnv('VELMO_DEVICE__SYSTEM_VERSION', '7');
});

test('a notification fires after its delay and clearNotification cancels the rest', function () {
  util.command('{"func":"addNotification","msg":"soon","delay":1}');
  util.command('{"func":"addNotification","msg":"later","delay":3}');
  stepDirector(30); // 30/32 s
  assert(records().indexOf('"call":"fire","msg":"soon"') < 0, 'not yet');
  stepDirector(4);
  assert(records().indexOf('"call":"fire","msg":"soon"') >= 0, 'fired');
  util.command('{"func":"clearNotification"}');
  stepDirector(128);
  assert(records().indexOf('"msg":"later","badge"') < 0, 'cancelled');
});
