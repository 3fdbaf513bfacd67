// cc.RenderTexture as scripts reach it: the overloaded creators and
// drawing forms where every failure is the plain count message, the clear
// settings, the sprite, saving, newCCImage's null, one made by new and never
// initialised, and a draw node drawn into it showing through its sprite.

var viewReady = openView(64, 64);

function rgb(p) { return p ? [p.r, p.g, p.b].join(',') : 'none'; }

function plain(fn) {
  var e = assertThrows(fn, 'wrong number of arguments');
  assertEq(String(e.message), 'wrong number of arguments');
}

test('creators and overloaded forms', function () {
  assert(viewReady, 'a headless GL view');
  var rt = cc.RenderTexture.create(32, 32);
  assert(rt instanceof cc.RenderTexture && rt instanceof cc.Node);
  assert(cc.RenderTexture.create(8, 8, 0) instanceof cc.RenderTexture);
  assert(cc.RenderTexture.create(8, 8, 0, 0x88F0) instanceof cc.RenderTexture);
  plain(function () { cc.RenderTexture.create(1); });
  plain(function () { cc.RenderTexture.create(1, 2, 0, 0, 5); });
  plain(function () { cc.RenderTexture.create(NaN, 2); });
  assertEq(cc.RenderTexture.create(0, 8), null);
  assertEq(cc.RenderTexture.create(-1, 8), null);
  assertEq(cc.RenderTexture.create(100000, 8), null);
  assertThrows(function () { cc.RenderTexture.create(8, 8, 3); },
               'only RGB and RGBA formats are valid for a render texture');
  plain(function () { rt.beginWithClear(1, 0, 0); });
  plain(function () { rt.beginWithClear(1, 0, 0, 1, 0, 0, 0); });
  plain(function () { rt.beginWithClear(1, 0, 0, 1, 0.5, 'x'); });
  rt.beginWithClear(1, 0, 0, 1, 0.5);
  rt.endToLua();
  plain(function () { rt.initWithWidthAndHeight(8, 8); });
  plain(function () { rt.saveToFile(); });
  assertThrows(function () { rt.newCCImage(1, 2); }, 'wrong number of arguments: 2, was expecting 0');
  assertEq(rt.newCCImage(), null);
  assertEq(rt.newCCImage(false), null);
  gc();
});

test('clear settings, sprite and life-cycle notices', function () {
  var rt = cc.RenderTexture.create(16, 16);
  rt.setClearStencil(2.7);
  assertEq(rt.getClearStencil(), 2);
  rt.setClearDepth(0.5);
  assertEq(rt.getClearDepth(), 0.5);
  rt.setClearFlags(0xFFFFFFFF);
  assertEq(rt.getClearFlags(), 0xFFFFFFFF);
  rt.setClearColor({r: 0.5, g: 0.25, b: 1, a: 1});
  var c1 = rt.getClearColor();
  var c2 = rt.getClearColor();
  assert(c1 !== c2, 'a new object on every call');
  assertEq(c1.g, 0.25);
  c1.g = 0.75;
  assertEq(rt.getClearColor().g, 0.25);
  assertEq(rt.isAutoDraw(), false);
  rt.setAutoDraw(true);
  assertEq(rt.isAutoDraw(), true);
  var sprite = rt.getSprite();
  assert(sprite instanceof cc.Sprite && rt.getSprite() === sprite);
  assertEq(sprite.getScaleY(), -1);
  assertThrows(function () { rt.setSprite(null); }, 'Error processing arguments');
  rt.listenToBackground(cc.Node.create());
  rt.listenToForeground(cc.Node.create());
  assertThrows(function () { rt.listenToBackground(); }, 'wrong number of arguments: 0, was expecting 1');
  rt.begin();
  rt.clearStencil(1);
  rt.end();
  rt.clear(0, 0, 0, 0);
  rt.clearDepth(1);
});

test('saving', function () {
  var rt = cc.RenderTexture.create(8, 8);
  rt.clear(1, 0, 0, 1);
  var fu = cc.FileUtils.getInstance();
  var path = '/tmp/velmo-render-texture-' + Date.now() + '.png';
  assertEq(rt.saveToFile(path), true);
  assertEq(fu.isFileExist(path), true);
  assertThrows(function () { rt.saveToFile('never.png', 5); }, 'the image can only be saved as JPG or PNG format');
  assertEq(rt.saveToFile('/nonexistent-dir/x/y.png'), false);
});

test('made by new and never initialised', function () {
  assertThrows(function () { new cc.RenderTexture(1); }, 'wrong number of arguments: 1, was expecting 0');
  var rt = new cc.RenderTexture();
  var message = 'The render texture is not initialised';
  assertThrows(function () { rt.begin(); }, message);
  assertThrows(function () { rt.clear(1, 0, 0, 1); }, message);
  assertThrows(function () { rt.beginWithClear(1, 0, 0, 1); }, message);
  assertThrows(function () { rt.end(); }, message);
  assertThrows(function () { rt.saveToFile('/tmp/velmo-never.png'); }, message);
  assertEq(cc.FileUtils.getInstance().isFileExist('/tmp/velmo-never.png'), false);
  assertEq(rt.newCCImage(), null);
  rt.setAutoDraw(true);
  runningScene().addChild(rt);
  runFrames(2);
  rt.removeFromParent();
  var later = new cc.RenderTexture();
  assertEq(later.initWithWidthAndHeight(8, 8, 0), true);
  later.clear(0, 1, 0, 1);
});

test('a draw node drawn into the render texture shows through its sprite', function () {
  var scene = cc.Scene.create();
  var rt = cc.RenderTexture.create(64, 64);
  rt.setPosition(32, 32);
  scene.addChild(rt);
  var dot = cc.DrawNode.create();
  dot.drawDot({x: 16, y: 48}, 6, {r: 1, g: 0, b: 0, a: 1});
  rt.beginWithClear(0, 0, 1, 1);
  dot.visit();
  rt.end();
  var director = cc.Director.getInstance();
  director.setDisplayStats(false);
  director.setProjection(0);
  director.replaceScene(scene);
  runFrames(3);
  assertEq(rgb(framePixel(16, 48)), '255,0,0', 'the dot, upright');
  assertEq(rgb(framePixel(16, 16)), '0,0,255', 'the clear colour below it');
  assertEq(rgb(framePixel(48, 48)), '0,0,255');
});
