// Functions a class inherits reach the native of whatever object they are
// called on, in any mix of classes and across moving collections; an object
// of a class the function does not belong to is refused, also right after
// calls on objects that it does belong to.

var viewReady = openView(32, 32);

test('the view is there', function () { assert(viewReady, 'a headless GL view'); });

test('an inherited setter reaches each object of an interleaved run', function () {
  var nodes = [cc.Node.create(), cc.Sprite.create(), cc.Layer.create(), cc.Sprite.create(),
               cc.LayerColor.create(), cc.Scene.create(), cc.Sprite.create()];
  for (var round = 0; round < 3; round++) {
    nodes.forEach(function (n, i) { n.setPosition(i + round, 10 * i - round); });
    gc();
    nodes.forEach(function (n, i) {
      assertEq(n.getPositionX() + ',' + n.getPositionY(), (i + round) + ',' + (10 * i - round),
               'object ' + i + ' in round ' + round);
    });
  }
});

test('a function refuses objects of other classes between ones it serves', function () {
  var sprite = cc.Sprite.create();
  var layer = cc.Layer.create();
  var texture = sprite.getTexture();
  var label = cc.LabelTTF.create('x', 'sans', 8);
  var refusals = [
    [cc.Node.prototype.setPosition, texture, [1, 2]],
    [cc.Sprite.prototype.setFlipX, layer, [true]],
    [cc.Sprite.prototype.setFlipX, cc.Node.create(), [true]],
  ];
  refusals.forEach(function (c, i) {
    c[0].apply(i === 0 ? sprite : label, c[2]); // served: a subclass of the function's class
    assertThrows(function () { c[0].apply(c[1], c[2]); }, 'Invalid Native Object', 'case ' + i);
    c[0].apply(i === 0 ? layer : label, c[2]);
  });
  assertEq(sprite.getPositionX() + ',' + layer.getPositionY(), '1,2');
  assert(label.isFlippedX(), 'the label took the flip');
});
