// cc.Node from a game script's point of view: subclasses in both styles keep
// their identity and their native across moving collections.

test('an ES class subclass keeps its prototype and its native', function () {
  class Hero extends cc.Node {
    constructor() { super(); this.hp = 3; }
    hit() { this.hp--; return this; }
  }
  var world = new cc.Node();
  var hero = new Hero();
  hero.setTag(42);
  world.addChild(hero);
  gc();
  var found = world.getChildByTag(42);
  assert(found === hero, 'same script object');
  assert(found instanceof Hero && found.hit().hp === 2);
  assert(hero.getParent() === world);
});

test('a prototype-chain subclass gets its native from ctor', function () {
  var Enemy = function () { this.ctor(); this.kind = 'enemy'; };
  Enemy.prototype = Object.create(cc.Node.prototype);
  var e = new Enemy();
  e.setPosition(3, 4);
  gc();
  assertEq(e.getPositionX(), 3);
  assertEq(e.getPositionY(), 4);
  var parent = cc.Node.create();
  parent.addChild(e, 2);
  assert(parent.getChildren()[0] === e);
  assertEq(e.getZOrder(), 2);
});

test('wrong-class this and arguments are refused', function () {
  var n = new cc.Node();
  assertThrows(function () { cc.Node.prototype.addChild.call({}, n); }, 'Invalid Native Object');
  assertThrows(function () { n.addChild({}); }, 'Invalid Native Object');
  assertThrows(function () { n.addChild(n, 'front'); }, 'wrong number of arguments');
  assertEq(n.getChildrenCount(), 0);
});
