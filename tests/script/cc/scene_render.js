// End to end: a script builds a scene of a colour layer, a sprite from a
// PNG, a TrueType label and a bitmap-font label, the director runs it, and
// the frame the view presented shows each of them where it was put.

var viewReady = openView(96, 64);
var background = {r: 0, g: 0, b: 96};

function rgb(p) { return p ? [p.r, p.g, p.b].join(',') : 'none'; }
var BG = rgb(background);

// The brightest pixel inside the box (x0 <= x < x1, y0 <= y < y1).
function brightest(x0, y0, x1, y1) {
  var best = -1;
  for (var y = y0; y < y1; ++y) {
    for (var x = x0; x < x1; ++x) {
      var p = framePixel(x, y);
      best = Math.max(best, Math.min(p.r, p.g, p.b));
    }
  }
  return best;
}

test('the scene a script builds is what the frame shows', function () {
  assert(viewReady, 'a headless GL view');
  var scene = cc.Scene.create();
  scene.addChild(cc.LayerColor.create({r: background.r, g: background.g, b: background.b, a: 255}, 96, 64));

  // The 8 x 8 picture at twice its size, covering 8..24 both ways.
  var sprite = cc.Sprite.create('res/quad.png');
  sprite.setPosition(16, 16);
  sprite.setScale(2);
  scene.addChild(sprite, 1);

  // White text with its box centred on (40, 44).
  var text = cc.LabelTTF.create('WM', 'DejaVu Sans', 16);
  text.setPosition(40, 44);
  scene.addChild(text, 1);

  // 'A' is a full block, 'B' a block with a clear left half; twice their
  // size from (60, 4): A over 60..72, B clear over 72..78, solid 78..84.
  var glyphs = cc.LabelBMFont.create('AB', 'res/blocks.fnt');
  glyphs.setAnchorPoint(0, 0);
  glyphs.setPosition(60, 4);
  glyphs.setScale(2);
  scene.addChild(glyphs, 1);

  var director = cc.Director.getInstance();
  director.setDisplayStats(false);
  director.setProjection(0);
  director.runWithScene(scene);
  runFrames(3);
  assert(director.getRunningScene() === scene, 'the scene runs');

  var expected = [
    [4, 4, BG, 'the layer'], [90, 60, BG, 'the layer, far corner'],
    [11, 11, '0,0,255', 'sprite, bottom-left quarter'], [11, 21, '255,0,0', 'sprite, top-left quarter'],
    [21, 21, '0,255,0', 'sprite, top-right quarter'], [21, 11, '255,255,255', 'sprite, bottom-right quarter'],
    [26, 16, BG, 'right of the sprite'],
    [66, 12, '255,255,255', 'glyph A'], [75, 12, BG, 'the clear half of B'],
    [81, 12, '255,255,255', 'the solid half of B'], [66, 22, BG, 'above the glyphs'],
  ];
  expected.forEach(function (e) { assertEq(rgb(framePixel(e[0], e[1])), e[2], e[3]); });

  var box = text.getBoundingBox();
  assert(box.width > 10 && box.height > 10, 'the label has a size');
  assert(brightest(Math.floor(box.x), Math.floor(box.y), Math.ceil(box.x + box.width),
                   Math.ceil(box.y + box.height)) > 200, 'the text has white ink in its box');
  assertEq(brightest(30, 56, 50, 64), background.r > 0 ? Math.min(background.r, background.g, background.b) : 0,
           'nothing drawn above the text');
});

test('nodes a script made without init draw nothing in a running scene', function () {
  var scene = cc.Scene.create();
  scene.addChild(cc.LayerColor.create({r: background.r, g: background.g, b: background.b, a: 255}, 96, 64));
  [new cc.Sprite(), new cc.LabelAtlas(), new cc.AtlasNode(), new cc.SpriteBatchNode(), new cc.LabelTTF(),
   new cc.LabelBMFont()].forEach(function (node) {
    node.setPosition(48, 32);
    scene.addChild(node, 1);
  });
  cc.Director.getInstance().replaceScene(scene);
  runFrames(3);
  assert(cc.Director.getInstance().getRunningScene() === scene);
  assertEq(rgb(framePixel(48, 32)), BG);
});
