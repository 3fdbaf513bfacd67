// cc.TextFieldTTF: the creators by count, the input text apart from what the
// label shows (placeholder, bullets), the delegate argument, the messages of
// each refusal, and attachWithIME opening the keyboard so typed text arrives.

var viewReady = openView(64, 64);
var font = 'DejaVu Sans';

function errorOf(fn) {
  try { fn(); } catch (e) { return String(e && e.message !== undefined ? e.message : e); }
  return null;
}
// What the label shows, measured: a plain label of the same text has the same size.
function showsLike(field, text) {
  var label = cc.LabelTTF.create(text, font, 20, {width: 0, height: 0}, 0);
  var a = field.getContentSize();
  var b = label.getContentSize();
  return a.width === b.width && a.height === b.height;
}

test('textFieldWithPlaceHolder by count', function () {
  assert(viewReady, 'a headless GL view');
  var three = cc.TextFieldTTF.textFieldWithPlaceHolder('Name', font, 20);
  assert(three instanceof cc.TextFieldTTF && three instanceof cc.LabelTTF);
  assertEq(three.getString(), null, 'empty input');
  assertEq(three.getPlaceHolder(), 'Name');
  assertEq(three.getCharCount(), 0);
  assert(showsLike(three, 'Name'), 'the placeholder is shown');
  assertEq(three.getHorizontalAlignment(), 0);

  var five = cc.TextFieldTTF.textFieldWithPlaceHolder('Name', {width: 120, height: 30}, 2, font, 20);
  assertEq(five.getString(), null);
  assertEq(five.getPlaceHolder(), 'Name');
  assertEq(five.getDimensions().width, 120);
  assertEq(five.getHorizontalAlignment(), 2);

  var wrong = [
    function () { cc.TextFieldTTF.textFieldWithPlaceHolder('Name', font, 20, 1); },
    function () { cc.TextFieldTTF.textFieldWithPlaceHolder('Name', font); },
    function () { cc.TextFieldTTF.textFieldWithPlaceHolder(); },
    // The five-argument form whose size does not convert.
    function () { cc.TextFieldTTF.textFieldWithPlaceHolder('Name', 7, 2, font, 20); },
  ];
  wrong.forEach(function (fn, i) { assertEq(errorOf(fn), 'wrong number of arguments', 'case ' + i); });
});

test('a constructed field, initWithPlaceHolder and the uninitialised state', function () {
  var field = new cc.TextFieldTTF();
  assertEq(field.getPlaceHolder(), null);
  assertEq(field.getCharCount(), 0);
  assertEq(field.isSecureTextEntry(), false);
  var grey = field.getColorSpaceHolder();
  assertEq([grey.r, grey.g, grey.b].join(','), '127,127,127');
  assertEq(field.getDelegate(), null);
  assertEq(field.initWithPlaceHolder('Seed', font, 20), true);
  assertEq(field.getString(), 'Seed', 'initialised directly, the placeholder is the input text');
  assertEq(field.getCharCount(), 4);
  var other = new cc.TextFieldTTF();
  assertEq(other.initWithPlaceHolder('Seed', {width: 80, height: 20}, 1, font, 20), true);
  assertEq(other.getHorizontalAlignment(), 1);
  assertEq(errorOf(function () { other.initWithPlaceHolder('Seed', font); }), 'wrong number of arguments');
  assertEq(errorOf(function () { other.initWithPlaceHolder('a', {width: 1, height: 1}, 1, font); }),
           'wrong number of arguments');
  assertEq(errorOf(function () { cc.TextFieldTTF.prototype.initWithPlaceHolder.call({}, 'a', font, 20); }),
           'Invalid Native Object');
  assertEq(errorOf(function () { cc.TextFieldTTF.prototype.getCharCount.call(cc.Node.create()); }),
           'Invalid Native Object');
  assertEq(errorOf(function () { new cc.TextFieldTTF(1); }), 'wrong number of arguments: 1, was expecting 0');
  field.ctor(1, 2, 3); // any count
});

test('the input text, its characters and what is shown', function () {
  var field = cc.TextFieldTTF.textFieldWithPlaceHolder('Name', font, 20);
  field.setString('\u00e4\u00f6\u00fc'); // six bytes
  assertEq(field.getCharCount(), 3);
  assertEq(field.getString(), '\u00e4\u00f6\u00fc');
  assert(showsLike(field, '\u00e4\u00f6\u00fc'));
  field.setSecureTextEntry(true);
  assertEq(field.isSecureTextEntry(), true);
  assertEq(field.getString(), '\u00e4\u00f6\u00fc', 'the input, not the bullets');
  assertEq(field.getCharCount(), 3);
  assert(showsLike(field, '\u2022\u2022\u2022\u2022\u2022\u2022'), 'one bullet per byte');
  field.setSecureTextEntry(true);
  assert(showsLike(field, '\u2022\u2022\u2022\u2022\u2022\u2022'), 'the same mode again changes nothing');
  field.setSecureTextEntry(false);
  assert(showsLike(field, '\u00e4\u00f6\u00fc'));

  field.setString('');
  assertEq(field.getCharCount(), 0);
  assert(showsLike(field, 'Name'), 'the placeholder while empty');
  field.setPlaceHolder('Longer placeholder');
  assertEq(field.getPlaceHolder(), 'Longer placeholder');
  assert(showsLike(field, 'Longer placeholder'), 'shown at once');

  field.setColorSpaceHolder({r: 10, g: 20, b: 30});
  var c = field.getColorSpaceHolder();
  assertEq([c.r, c.g, c.b].join(','), '10,20,30');
  assertEq(errorOf(function () { field.setString(); }), 'wrong number of arguments: 0, was expecting 1');
});

test('the delegate argument', function () {
  var field = cc.TextFieldTTF.textFieldWithPlaceHolder('Name', font, 20);
  assertEq(field.getDelegate(), null);
  assertEq(errorOf(function () { field.setDelegate(null); }), 'Error processing arguments');
  assertEq(errorOf(function () { field.setDelegate(5); }), 'Error processing arguments');
  assertEq(errorOf(function () { field.setDelegate({}); }), 'Invalid Native Object');
  // A paired object that is no text-field delegate is refused, not called.
  assertEq(errorOf(function () { field.setDelegate(cc.Node.create()); }), 'Invalid Native Object');
  assertEq(errorOf(function () { field.setDelegate(field); }), 'Invalid Native Object');
  assertEq(errorOf(function () { field.setDelegate(); }), 'wrong number of arguments: 0, was expecting 1');
  assertEq(errorOf(function () { cc.TextFieldTTF.prototype.setDelegate.call({}, {}); }),
           'Invalid Native Object');
  assertEq(field.getDelegate(), null);
});

test('attachWithIME starts text input and typed text arrives', function () {
  var field = cc.TextFieldTTF.textFieldWithPlaceHolder('Name', font, 20);
  runningScene().addChild(field);
  assertEq(keyboardState().textInput, false, 'typing reaches nothing before');
  typeText('lost');
  assertEq(field.getString(), null);

  assertEq(field.attachWithIME(), true);
  assertEq(keyboardState().textInput, true);
  assertEq(keyboardState().shown, true);
  typeText('hi ');
  typeText('\u00e9');
  assertEq(field.getString(), 'hi \u00e9');
  assertEq(field.getCharCount(), 4);
  typeText('!\nafter');
  assertEq(field.getString(), 'hi \u00e9!', 'cut at the line end');
  assertEq(keyboardState().textInput, false, 'the line end detached it');
  assertEq(keyboardState().shown, false);
  assertEq(field.detachWithIME(), false, 'already detached');

  assertEq(field.attachWithIME(), true);
  assertEq(field.detachWithIME(), true);
  assertEq(keyboardState().textInput, false);
  field.removeFromParent();
});
