// cc.LabelTTF and cc.LabelBMFont: creators by count, font definitions as
// plain objects both ways, the optional update flags, the bitmap-font
// label's optional arguments, its update flag and its glyph sprites.

var viewReady = openView(64, 64);
var font = 'DejaVu Sans';

function s(v) { return v.width + 'x' + v.height; }
function rgb(c) { return [c.r, c.g, c.b].join(','); }

test('TrueType creators by count and their alignments', function () {
  assert(viewReady, 'a headless GL view');
  var empty = cc.LabelTTF.create();
  assertEq(empty.getString(), null, 'empty text');
  assertEq(empty.getFontName(), 'Helvetica');
  assertEq(empty.getFontSize(), 12);
  var three = cc.LabelTTF.create('Hi', font, 20);
  assert(three instanceof cc.LabelTTF && three instanceof cc.Sprite);
  assertEq(three.getString(), 'Hi');
  assertEq(three.getHorizontalAlignment(), 1, 'create centres');
  var inited = new cc.LabelTTF();
  assertEq(inited.initWithString('Hi', font, 20), true);
  assertEq(inited.getHorizontalAlignment(), 0, 'initWithString aligns left');
  var six = cc.LabelTTF.create('Hi', font, 20, {width: 40, height: 30}, 2, 1);
  assertEq(s(six.getDimensions()), '40x30');
  assertEq(six.getVerticalAlignment(), 1);
  assertEq(cc.LabelTTF.create('Hi', font, 20, {width: 40, height: 30}, 2).getVerticalAlignment(), 0);
  var plain = [
    function () { cc.LabelTTF.create('Hi'); },
    function () { cc.LabelTTF.create('Hi', font); },
    function () { cc.LabelTTF.create('Hi', font, 20, {width: 1, height: 1}); },
    function () { cc.LabelTTF.create('Hi', null, 20); },
    function () { inited.initWithString('Hi', font, 20, {width: 1, height: 1}); },
    function () { cc.LabelTTF.createWithFontDefinition('Hi'); },
  ];
  plain.forEach(function (fn, i) {
    var e = assertThrows(fn, 'wrong number of arguments');
    assertEq(String(e.message), 'wrong number of arguments', 'case ' + i);
  });
  assertThrows(function () { new cc.LabelTTF(1); }, 'wrong number of arguments: 1, was expecting 0');
});

test('font definitions: defaults, keys read, and the definition given back', function () {
  var def = cc.LabelTTF.createWithFontDefinition('a', {}).getTextDefinition();
  assertEq(def.fontName, 'Arial');
  assertEq(def.fontSize, 32);
  assertEq(def.fontAlignmentH, 0);
  assertEq(def.fontAlignmentV, 0);
  assertEq(s(def.fontDimensions), '0x0');
  assertEq(rgb(def.fontFillColor), '255,255,255');
  assertEq(def.shadowEnabled, false);
  assertEq(def.strokeEnabled, false);
  assertEq('shadowOffset' in def || 'strokeColor' in def, false, 'no keys of what is off');

  var shadow = cc.LabelTTF.createWithFontDefinition('a', {shadowEnabled: true}).getTextDefinition();
  assertEq(s(shadow.shadowOffset) + ' ' + shadow.shadowBlur + ' ' + shadow.shadowOpacity, '5x5 1 1');
  var stroke = cc.LabelTTF.createWithFontDefinition('a', {strokeEnabled: 1}).getTextDefinition();
  assertEq(rgb(stroke.strokeColor) + ' ' + stroke.strokeSize, '0,0,255 1');
  var odd = cc.LabelTTF.createWithFontDefinition('a', {
    fontName: 5, fontSize: 12.7, fontFillColor: {r: 300, g: -1, b: 7}}).getTextDefinition();
  assertEq(odd.fontName, 'Arial');
  assertEq(odd.fontSize, 12);
  assertEq(rgb(odd.fontFillColor), '44,255,7');

  var given = {fontName: font, fontSize: 18, fontAlignmentH: 1, fontAlignmentV: 2,
               fontDimensions: {width: 50, height: 20}, fontFillColor: {r: 10, g: 20, b: 30},
               shadowEnabled: true, shadowOffset: {width: 2, height: 3}, shadowBlur: 0.5, shadowOpacity: 0.25,
               strokeEnabled: true, strokeColor: {r: 1, g: 2, b: 3}, strokeSize: 2};
  var label = cc.LabelTTF.createWithFontDefinition('round trip', given);
  var back = label.getTextDefinition();
  assertEq(JSON.stringify(back, Object.keys(given).concat(['r', 'g', 'b', 'width', 'height']).sort()),
           JSON.stringify(given, Object.keys(given).concat(['r', 'g', 'b', 'width', 'height']).sort()));
  var other = new cc.LabelTTF();
  assertEq(other.initWithStringAndTextDefinition('again', back), true);
  assertEq(JSON.stringify(other.getTextDefinition()), JSON.stringify(back));
  other.setTextDefinition({fontName: font, fontSize: 9});
  assertEq(other.getFontSize(), 9);

  assertThrows(function () { cc.LabelTTF.createWithFontDefinition('a', null); }, 'Not a valid JS object');
  var failing = [{fontFillColor: null}, {shadowEnabled: true, shadowOffset: null},
                 {strokeEnabled: true, strokeColor: null}];
  failing.forEach(function (d, i) {
    assertThrows(function () { cc.LabelTTF.createWithFontDefinition('a', d); }, 'Error processing arguments',
                 'definition ' + i);
  });
  assert(cc.LabelTTF.createWithFontDefinition('a', {shadowOffset: null}), 'not read while the shadow is off');
  // Alignments outside the enumerations leave the defaults.
  var wild = cc.LabelTTF.createWithFontDefinition('a', {fontAlignmentH: 7, fontAlignmentV: -1}).getTextDefinition();
  assertEq(wild.fontAlignmentH + ',' + wild.fontAlignmentV, '0,0');
  assertThrows(function () { other.setHorizontalAlignment(3); }, 'Error processing arguments');
  assertThrows(function () { cc.LabelBMFont.create('A', 'res/blocks.fnt', 10, -1); }, 'wrong number of arguments');
  assertThrows(function () { other.initWithStringAndTextDefinition('x'); },
               'wrong number of arguments: 1, was expecting 2');
});

test('the optional update flags name the smaller count', function () {
  var label = cc.LabelTTF.create('Hi', font, 20);
  label.enableShadow({width: 1, height: 1}, 0.5, 2);
  assertEq(label.getTextDefinition().shadowEnabled, true);
  label.disableShadow(false);
  label.disableShadow();
  assertEq(label.getTextDefinition().shadowEnabled, false);
  label.enableStroke({r: 0, g: 0, b: 0}, 1, false);
  label.disableStroke();
  label.setFontFillColor({r: 0, g: 255, b: 0});
  assertEq(rgb(label.getTextDefinition().fontFillColor), '0,255,0');
  var counts = [
    [function () { label.enableShadow({width: 1, height: 1}, 1); }, '2, was expecting 3'],
    [function () { label.enableShadow({width: 1, height: 1}, 1, 1, true, 5); }, '5, was expecting 3'],
    [function () { label.setFontFillColor(); }, '0, was expecting 1'],
    [function () { label.enableStroke({r: 0, g: 0, b: 0}); }, '1, was expecting 2'],
    [function () { label.disableShadow(true, 1); }, '2, was expecting 0'],
  ];
  counts.forEach(function (c) { assertThrows(c[0], 'wrong number of arguments: ' + c[1]); });
  assertThrows(function () { label.enableShadow(5, 1, 1); }, 'Error processing arguments');
  label.setString('Longer text');
  assert(label.getContentSize().width > 0);
  assertEq(label.getTexture() instanceof cc.Texture2D, true);
});

test('bitmap-font creators by count and the optional initWithString arguments', function () {
  var label = cc.LabelBMFont.create('AB', 'res/blocks.fnt');
  assert(label instanceof cc.LabelBMFont && label instanceof cc.SpriteBatchNode);
  assertEq(label.getString(), 'AB');
  assertEq(s(label.getContentSize()), '12x8');
  assertEq(label.getFntFile(), 'res/blocks.fnt');
  assertEq(label.getConfiguration(), null, 'configurations have no script class');
  var empty = cc.LabelBMFont.create();
  assertEq(empty.getString(), null);
  assertEq(empty.getConfiguration(), null);
  assert(cc.LabelBMFont.create('A', 'res/blocks.fnt', 100) instanceof cc.LabelBMFont);
  assert(cc.LabelBMFont.create('A', 'res/blocks.fnt', 100, 1) instanceof cc.LabelBMFont);
  assert(cc.LabelBMFont.create('A', 'res/blocks.fnt', 100, 1, {x: 0, y: 0}) instanceof cc.LabelBMFont);
  [function () { cc.LabelBMFont.create('A'); },
   function () { cc.LabelBMFont.create('A', 'res/blocks.fnt', 1, 0, {x: 0, y: 0}, 6); },
   function () { cc.LabelBMFont.purgeCachedData(1); }].forEach(function (fn) {
    var e = assertThrows(fn, 'wrong number of arguments');
    assertEq(String(e.message), 'wrong number of arguments');
  });
  [2, 3, 4, 5].forEach(function (n) {
    var args = ['AB', 'res/blocks.fnt', -1, 0, {x: 0, y: 0}].slice(0, n);
    var l = new cc.LabelBMFont();
    assertEq(l.initWithString.apply(l, args), true, n + ' arguments');
    assertEq(l.getString(), 'AB');
  });
  assertThrows(function () { new cc.LabelBMFont().initWithString('A'); },
               'wrong number of arguments: 1, was expecting 2');
  assertThrows(function () { new cc.LabelBMFont().initWithString('A', 'res/blocks.fnt', 1, 0, {x: 0, y: 0}, 6); },
               'wrong number of arguments: 6, was expecting 2');
  assertThrows(function () { new cc.LabelBMFont().initWithString('A', 'res/blocks.fnt', 1, 0, 5); },
               'Error processing arguments');
  cc.LabelBMFont.purgeCachedData();
});

test('bitmap-font text, update flag, bytes, cascades and glyph sprites', function () {
  var label = cc.LabelBMFont.create('AB', 'res/blocks.fnt');
  label.setString('BA', false);
  assertEq(label.getString(), 'AB', 'without update the text stays');
  label.setString('BA');
  assertEq(label.getString(), 'BA');
  label.setCString('A');
  assertEq(label.getString(), 'A');
  assertThrows(function () { label.setString(); }, 'wrong number of arguments');
  assertThrows(function () { label.setString('A', true, 1); }, 'wrong number of arguments');
  label.setOpacity(300);
  assertEq(label.getOpacity(), 44);
  label.setString('AB');
  var glyphs = label.getChildren();
  assertEq(glyphs.length, 2);
  assert(glyphs[0] instanceof cc.Sprite, 'glyphs are sprites');
  assert(glyphs[0].getBatchNode() === label, 'a glyph\'s batch node is the label\'s object');
  label.setCascadeColorEnabled(true);
  assertEq(label.isCascadeColorEnabled(), false);
  label.setCascadeOpacityEnabled(true);
  assertEq(label.isCascadeOpacityEnabled(), false);
  label.setColor({r: 255, g: 0, b: 0});
  assertEq(rgb(label.getColor()), '255,0,0');
  assertEq(rgb(glyphs[1].getDisplayedColor()), '255,0,0', 'the colour reaches the glyphs');
  assertThrows(function () { label.setColor(5); }, 'Error processing arguments');
});
