// cc.SpriteBatchNode: creators by count, the batch's own removeChild and
// removeAllChildren, descendants in atlas order, and the bookkeeping rows,
// which take only sprites the batch can account for.

var viewReady = openView(64, 64);

function quad() { return cc.Sprite.create('res/quad.png'); }

test('creators pick the overload by count; a missing image gives null', function () {
  assert(viewReady, 'a headless GL view');
  assert(cc.SpriteBatchNode.create('res/quad.png') instanceof cc.SpriteBatchNode);
  assert(cc.SpriteBatchNode.create('res/quad.png', 50) instanceof cc.SpriteBatchNode);
  assertEq(cc.SpriteBatchNode.create('res/missing.png'), null);
  var texture = quad().getTexture();
  assert(cc.SpriteBatchNode.createWithTexture(texture).getTexture() === texture);
  var plain = [
    function () { cc.SpriteBatchNode.create(); },
    function () { cc.SpriteBatchNode.create(null); },
    function () { cc.SpriteBatchNode.create('res/quad.png', 'many'); },
    function () { cc.SpriteBatchNode.createWithTexture(texture, 'many'); },
    function () { new cc.SpriteBatchNode().init('res/quad.png'); },
  ];
  plain.forEach(function (fn, i) {
    var e = assertThrows(fn, 'wrong number of arguments');
    assertEq(String(e.message), 'wrong number of arguments', 'case ' + i);
  });
  assertThrows(function () { cc.SpriteBatchNode.createWithTexture({}); }, 'Invalid Native Object');
  assertThrows(function () { new cc.SpriteBatchNode(1); }, 'wrong number of arguments: 1, was expecting 0');
  var b = new cc.SpriteBatchNode();
  assertEq(b.init('res/quad.png', 10), true);
  assertEq(new cc.SpriteBatchNode().init(), true);
});

test('descendants come in atlas order as the sprites\' own objects', function () {
  var fresh = new cc.SpriteBatchNode();
  assertEq(JSON.stringify(fresh.getDescendants()), '[]');
  assertEq(fresh.getTextureAtlas(), null);
  var batch = cc.SpriteBatchNode.create('res/quad.png');
  var a = quad();
  var b = quad();
  batch.addChild(a, 2);
  batch.addChild(b, 1);
  batch.sortAllChildren();
  var d = batch.getDescendants();
  assertEq(d.length, 2);
  assert(d[0] === b && d[1] === a, 'z order decides the atlas order');
  assertEq(batch.getTextureAtlas(), null, 'atlases have no script class');
  assertEq(batch.lowestAtlasIndexInChild(b), 0);
  assertEq(batch.highestAtlasIndexInChild(a), 1);
  assertEq(batch.atlasIndexForChild(a, 2), 1);
});

test('the batch\'s own removal rows', function () {
  var batch = cc.SpriteBatchNode.create('res/quad.png');
  var a = quad();
  batch.addChild(a);
  assertThrows(function () { batch.removeAllChildren(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { batch.removeChild(a); }, 'wrong number of arguments: 1, was expecting 2');
  assertThrows(function () { batch.removeChildAtIndex(5, true); }, 'Invalid index');
  batch.removeChildAtIndex(0, true);
  assertEq(batch.getDescendants().length, 0);
  assertEq(a.getBatchNode(), null);
  batch.addChild(a);
  batch.removeAllChildren(false);
  assertEq(batch.getChildrenCount(), 0);
});

test('bookkeeping rows refuse sprites the batch cannot account for', function () {
  var batch = cc.SpriteBatchNode.create('res/quad.png');
  var other = cc.SpriteBatchNode.create('res/quad.png');
  var inOther = quad();
  other.addChild(inOther);
  var loose = quad();
  var withNode = quad();
  withNode.addChild(new cc.Node());
  var refused = [
    function () { batch.appendChild(inOther); },
    function () { batch.appendChild(withNode); },
    function () { new cc.SpriteBatchNode().appendChild(loose); },
    function () { batch.insertChild(loose, 1000000); },
    function () { batch.insertChild(inOther, 0); },
    function () { batch.removeSpriteFromAtlas(inOther); },
    function () { batch.highestAtlasIndexInChild(loose); },
    function () { batch.lowestAtlasIndexInChild(inOther); },
    function () { batch.rebuildIndexInOrder(loose, 0); },
    function () { batch.atlasIndexForChild(loose, 0); },
    function () { batch.atlasIndexForChild(inOther, 0); },
  ];
  refused.forEach(function (fn, i) { assertThrows(fn, 'Error processing arguments', 'case ' + i); });
  assertEq(batch.getDescendants().length, 0);
  assertEq(loose.getBatchNode(), null);
  assert(inOther.getBatchNode() === other);
  assertThrows(function () { batch.appendChild(null); }, 'Error processing arguments');
  assertThrows(function () { batch.appendChild({}); }, 'Invalid Native Object');
  assertThrows(function () { batch.appendChild(new cc.Node()); }, 'Invalid Native Object');

  batch.appendChild(loose);
  assert(loose.getBatchNode() === batch);
  var second = quad();
  batch.insertChild(second, 0);
  var d = batch.getDescendants();
  assert(d[0] === second && d[1] === loose);
  assertEq(batch.rebuildIndexInOrder(loose, 3), 4);
  assertEq(loose.getAtlasIndex(), 3);
  batch.removeSpriteFromAtlas(loose);
  assertEq(loose.getBatchNode(), null);
});

test('a sprite that outlives its batch node is unbatched', function () {
  var sprite = quad();
  sprite.retain();
  var batch = cc.SpriteBatchNode.create('res/quad.png');
  batch.addChild(sprite);
  assert(sprite.getBatchNode() === batch);
  var frames = 0;
  waitFor(function () { return ++frames > 1; });
  assertEq(sprite.getBatchNode(), null);
  // Unbatched, it no longer writes into the batch's atlas.
  assertThrows(function () { sprite.updateTransform(); }, 'only valid when');
  sprite.release();
});

test('a batch node made without init draws nothing and takes no children', function () {
  var b = new cc.SpriteBatchNode();
  assertEq(b.getTexture(), null);
  b.setTexture(quad().getTexture());
  assertEq(b.getTexture(), null);
  b.increaseAtlasCapacity();
  b.visit();
  b.removeAllChildren(true);
  assertThrows(function () { b.addChild(quad()); }, 'not initialised');
  assertEq(b.getChildrenCount(), 0);
});
