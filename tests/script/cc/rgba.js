// Colour and opacity of cc.NodeRGBA and cc.LayerRGBA, one table of cases
// run on both: byte narrowing, colour records, displayed values, cascading
// to children and init.

openView(64, 48);

var classes = [
  ['NodeRGBA', function () { return new cc.NodeRGBA(); }],
  ['LayerRGBA', function () { return new cc.LayerRGBA(); }],
];

function rgb(c) { return c.r + ',' + c.g + ',' + c.b; }

test('a new object is complete without init: opacity 255, white, no cascading', function () {
  classes.forEach(function (k) {
    var n = k[1]();
    assertEq(n.getOpacity(), 255, k[0]);
    assertEq(n.getDisplayedOpacity(), 255, k[0]);
    assertEq(rgb(n.getColor()), '255,255,255', k[0]);
    assertEq(n.isCascadeOpacityEnabled(), false, k[0]);
    assertEq(n.isCascadeColorEnabled(), false, k[0]);
  });
  assertThrows(function () { new cc.NodeRGBA(1); }, 'wrong number of arguments: 1, was expecting 0');
  assertThrows(function () { cc.NodeRGBA.create(1); }, 'wrong number of arguments');
  assert(cc.NodeRGBA.create() instanceof cc.NodeRGBA && cc.NodeRGBA.create() instanceof cc.Node);
  assertEq(Object.keys(cc.NodeRGBA.prototype).length, 16);
});

test('opacity and colour conversions', function () {
  var opacities = [[128, 128], [256, 0], [300, 44], [-1, 255], [12.9, 12], ['7', 7], [null, 0]];
  var colours = [
    [{r: 255, g: 0, b: 0}, '255,0,0'],
    [{r: 300}, '44,0,0'],
    [{r: -1, g: 256, b: 1.5}, '255,0,1'],
    [{r: '3', g: true, b: null}, '3,1,0'],
  ];
  classes.forEach(function (k) {
    var n = k[1]();
    opacities.forEach(function (o) {
      n.setOpacity(o[0]);
      assertEq(n.getOpacity(), o[1], k[0] + ' opacity ' + o[0]);
    });
    colours.forEach(function (c) {
      n.setColor(c[0]);
      assertEq(rgb(n.getColor()), c[1], k[0] + ' colour ' + JSON.stringify(c[0]));
    });
    assert(n.getColor() !== n.getColor(), 'fresh records');
    var fails = [
      function () { n.setOpacity('x'); },
      function () { n.setOpacity(undefined); },
      function () { n.setColor(255); },
      function () { n.setColor(null); },
      function () { n.updateDisplayedOpacity({}); },
    ];
    fails.forEach(function (f) { assertThrows(f, 'Error processing arguments'); });
    assertThrows(function () { n.setColor(); }, 'wrong number of arguments: 0, was expecting 1');
    assertThrows(function () { n.setOpacity({valueOf: function () { throw new Error('boom'); }}); }, 'boom');
  });
  assertThrows(function () { cc.NodeRGBA.prototype.getOpacity.call(new cc.Node()); }, 'Invalid Native Object');
  assertThrows(function () { cc.LayerRGBA.prototype.getOpacity.call(new cc.NodeRGBA()); }, 'Invalid Native Object');
});

test('displayed values and cascading', function () {
  classes.forEach(function (k) {
    var parent = k[1](), child = k[1]();
    parent.addChild(child);
    child.setOpacity(200);
    assertEq(child.getDisplayedOpacity(), 200, k[0] + ' without cascading the own value shows');
    child.updateDisplayedOpacity(128);
    assertEq(child.getDisplayedOpacity(), 100, k[0] + ' 200 * 128 / 255');
    parent.setCascadeOpacityEnabled(true);
    parent.setOpacity(51);
    assertEq(child.getDisplayedOpacity(), 40, k[0] + ' 200 * 51 / 255');
    assertEq(child.getOpacity(), 200, k[0] + ' the own value stays');
    parent.setCascadeColorEnabled(true);
    child.setColor({r: 200, g: 100, b: 0});
    parent.setColor({r: 128, g: 255, b: 255});
    assertEq(rgb(child.getDisplayedColor()), '100,100,0', k[0]);
    parent.setOpacityModifyRGB(true);
    assertEq(parent.isOpacityModifyRGB(), false, k[0] + ' no meaning at this level');
  });
});

test('init resets colour, opacity and cascading', function () {
  classes.forEach(function (k) {
    var n = k[1]();
    n.setColor({r: 1, g: 2, b: 3});
    n.setOpacity(9);
    n.setCascadeColorEnabled(true);
    assertEq(n.init(), true, k[0]);
    assertEq(rgb(n.getColor()), '255,255,255', k[0]);
    assertEq(n.getOpacity(), 255, k[0]);
    assertEq(n.isCascadeColorEnabled(), false, k[0]);
  });
  assert(cc.NodeRGBA.prototype.init !== cc.Node.prototype.init, 'the generated init stays on cc.NodeRGBA');
});
