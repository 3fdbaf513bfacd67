// Menus and menu items from scripts: the generated rows, the creators with
// their callbacks, and a script-built menu answering touches sent through
// the director's touch dispatcher. The view is 64 x 48; touches are in view
// coordinates (y down), so view (x, y) is (x, 48 - y) in the scene.

var viewReady = openView(64, 48);
var director = cc.Director.getInstance();

function runScene(nodes) {
  var scene = cc.Scene.create();
  nodes.forEach(function (n) { scene.addChild(n); });
  if (director.getRunningScene()) {
    director.replaceScene(scene);
  } else {
    director.runWithScene(scene);
  }
  director.mainLoop();
  assert(director.getRunningScene() === scene);
  return scene;
}

// A menu at the scene's origin holding one 20 x 20 item centred at (20, 20):
// it covers the scene square (10, 10) to (30, 30).
function menuWithItem(callback, target) {
  var item = target === undefined ? cc.MenuItem.create(callback) : cc.MenuItem.create(callback, target);
  item.setContentSize(20, 20);
  item.setPosition(20, 20);
  var menu = cc.Menu.create(item);
  menu.setPosition(0, 0);
  runScene([menu]);
  return {menu: menu, item: item};
}

function tap(press, release) {
  touches('began', [[1, press[0], 48 - press[1]]]);
  if (release[0] !== press[0] || release[1] !== press[1]) {
    touches('moved', [[1, release[0], 48 - release[1]]]);
  }
  touches('ended', [[1, release[0], 48 - release[1]]]);
}

test('an item callback fires on a press and release inside it, and only then', function () {
  assert(viewReady, 'a headless view');
  var cases = [
    // press, release (scene coordinates), enabled, calls
    [[20, 20], [20, 20], true, 1],
    [[11, 29], [12, 28], true, 1],
    [[40, 20], [40, 20], true, 0],
    [[20, 20], [45, 40], true, 0],
    [[5, 5], [20, 20], true, 0],
    [[20, 20], [20, 20], false, 0],
  ];
  cases.forEach(function (c, i) {
    var calls = [];
    var built = menuWithItem(function (sender) { calls.push([this, sender]); });
    built.item.setEnabled(c[2]);
    tap(c[0], c[1]);
    assertEq(calls.length, c[3], 'case ' + i);
    if (c[3]) {
      assert(calls[0][1] === built.item, 'the item is the argument');
      assert(calls[0][0] === built.item, 'without a target the item is this');
    }
  });
});

test('a target is the callback\'s this, and setCallback replaces the callback only', function () {
  var target = {name: 'target'};
  var log = [];
  var built = menuWithItem(function () { log.push('first ' + this.name); }, target);
  tap([20, 20], [20, 20]);
  built.item.setCallback(function () { log.push('second ' + this.name); });
  tap([20, 20], [20, 20]);
  assertEq(log.join(', '), 'first target, second target');
  assertThrows(function () { built.item.setCallback(undefined); }, 'The callback function is undefined.');
  assertThrows(function () { built.item.setCallback(); }, 'wrong number of arguments: 0, was expecting 1 or 2');
  assertThrows(function () { cc.MenuItem.prototype.setCallback.call(new cc.Node(), function () {}); },
               'Invalid Native Object');
  // activate by hand runs the callback too.
  built.item.activate();
  assertEq(log.length, 3);
});

test('the menu can be driven by hand and refuses what it cannot take', function () {
  var fired = 0;
  var built = menuWithItem(function () { ++fired; });
  var touch = new cc.Touch();
  touch.setTouchInfo(7, 20, 48 - 20);
  assertEq(built.menu.ccTouchBegan(touch, touch), true, 'any paired object stands for the event');
  built.menu.ccTouchEnded(touch, touch);
  assertEq(fired, 1);
  var rows = [
    [function () { built.menu.ccTouchBegan(touch, 5); }, 'Error processing arguments'],
    // Not tracking a touch: a script error, not a stopped program.
    [function () { built.menu.ccTouchEnded(touch, touch); }, 'invalid state'],
    [function () { built.menu.addChild(new cc.Node()); }, 'Invalid Native Object'],
    [function () { built.menu.addChild({}); }, 'Invalid Native Object'],
    [function () { built.menu.addChild(built.item, 'front'); }, 'wrong number of arguments'],
    [function () { built.menu.addChild(null); }, 'wrong number of arguments'],
    [function () { built.menu.addChild(); }, 'wrong number of arguments'],
    [function () { built.menu.removeChild(built.item); }, 'wrong number of arguments: 1, was expecting 2'],
    [function () { cc.Menu.create(new cc.Node()); }, 'Invalid Native Object'],
  ];
  rows.forEach(function (r, i) { assertThrows(r[0], r[1], 'row ' + i); });
  assertEq(fired, 1);
  var other = cc.MenuItem.create(function () {});
  built.menu.addChild(other, 5, 9);
  assert(built.menu.getChildByTag(9) === other);
  assertEq(other.getZOrder(), 5);
  built.menu.removeChild(other, true);
  assertEq(built.menu.getChildByTag(9), null);
  assertEq(built.menu.isOpacityModifyRGB(), false);
  built.menu.setOpacityModifyRGB(true);
  assertEq(built.menu.isOpacityModifyRGB(), false);
});

test('items made by the script constructors start disabled and empty', function () {
  var item = new cc.MenuItem();
  assertEq(item.isEnabled(), false);
  assertEq(item.isSelected(), false);
  assertEq(item.getScriptTapHandler(), 0);
  item.registerScriptTapHandler(2.9);
  assertEq(item.getScriptTapHandler(), 2);
  item.unregisterScriptTapHandler();
  assertEq(item.getScriptTapHandler(), 0);
  item.setEnabled('yes');
  assertEq(item.isEnabled(), true);
  var rows = [
    [function () { new cc.MenuItem(1); }, 'wrong number of arguments: 1, was expecting 0'],
    [function () { item.setEnabled(); }, 'wrong number of arguments: 0, was expecting 1'],
    [function () { item.registerScriptTapHandler(function () {}); }, 'Error processing arguments'],
    [function () { new cc.MenuItemToggle().initWithItem(null); }, 'Error processing arguments'],
  ];
  rows.forEach(function (r, i) { assertThrows(r[0], r[1], 'row ' + i); });
  assertEq(new cc.MenuItemLabel().getLabel(), null);
  var image = new cc.MenuItemImage();
  assertEq(image.init(), true);
  assertEq(image.getNormalImage(), null);
  var menu = new cc.Menu();
  assertEq(menu.init(), true);
  assertEq(menu.isEnabled(), true);
  // An atlas-font item works through its parents' rows, and its ctor is theirs.
  assert(!cc.MenuItemAtlasFont.prototype.hasOwnProperty('ctor'));
  assertEq(typeof new cc.MenuItemAtlasFont().setString, 'function');
});

test('a toggle keeps its items, and one without items answers instead of crashing', function () {
  var a = cc.MenuItem.create(function () {});
  var b = cc.MenuItem.create(function () {});
  var toggle = new cc.MenuItemToggle();
  assertEq(toggle.selectedItem(), null);
  toggle.selected();
  toggle.addSubItem(a);
  assert(toggle.selectedItem() === a, 'the first sub-item makes the list');
  var made = cc.MenuItemToggle._create(a, b);
  assertEq(made.getSelectedIndex(), 0);
  assert(made.selectedItem() === a);
  made.setSelectedIndex(1);
  assert(made.selectedItem() === b);
  made.setSelectedIndex(5);
  assertEq(made.getSelectedIndex(), 1, 'an index past the items is ignored');
  var c = cc.MenuItem.create(function () {});
  var t = new cc.MenuItemToggle();
  assertEq(t.initWithItem(c), true);
  assert(t.selectedItem() === c, 'the very object passed');
  assertThrows(function () { cc.MenuItemToggle._create(); }, 'wrong number of arguments');
  assertThrows(function () { cc.MenuItemToggle._create(a, new cc.Node()); }, 'Invalid Native Object');
});

test('the font item\'s defaults and its own font', function () {
  assertEq(cc.MenuItemFont.fontSize(), 32);
  assertEq(cc.MenuItemFont.fontName(), 'Marker Felt');
  var own = new cc.MenuItemFont();
  assertEq(own.fontSize(), 0);
  assertEq(own.fontName(), null);
  var early = cc.MenuItemFont.create('Go');
  assertEq(early.fontSize(), 32);
  cc.MenuItemFont.setFontSize(40);
  assertEq(cc.MenuItemFont.fontSize(), 40);
  assertEq(early.fontSize(), 32, 'an existing item keeps its size');
  assertEq(cc.MenuItemFont.create('Later').fontSize(), 40);
  cc.MenuItemFont.setFontSize(32);
  assertThrows(function () { cc.MenuItemFont.fontSize(1); }, 'wrong number of arguments');
  assertThrows(function () { cc.MenuItemFont.create(); }, 'wrong number of arguments: 0, was expecting 1 or 2 or 3');
  assertEq(cc.MenuItemFont.create(''), null);
});

test('creators bind callbacks by their argument forms', function () {
  var f = function () {};
  var target = {};
  var sprite = function () { var n = new cc.Node(); n.setContentSize(4, 4); return n; };
  var cases = [
    ['MenuItemSprite 3, function third', function () { return cc.MenuItemSprite.create(sprite(), sprite(), f); }],
    ['MenuItemSprite 4, node third', function () { return cc.MenuItemSprite.create(sprite(), sprite(), sprite(), f); }],
    ['MenuItemImage 3, function third', function () { return cc.MenuItemImage.create('files/sheet.png', 'files/sheet.png', f); }],
    ['MenuItemLabel 2', function () { return cc.MenuItemLabel.create(sprite(), f); }],
  ];
  cases.forEach(function (c) {
    var item = c[1]();
    assert(item instanceof cc.MenuItem, c[0]);
    assertEq(item.isEnabled(), true, c[0]);
  });
  var withDisabled = cc.MenuItemSprite.create(sprite(), sprite(), sprite(), f, target);
  assert(withDisabled.getDisabledImage() !== null);
  assertEq(cc.MenuItemSprite.create(sprite(), sprite()).getDisabledImage(), null);
  var rows = [
    [function () { cc.MenuItemSprite.create(sprite()); }, 'Invalid number of arguments. Expecting: 2 <= args <= 5'],
    [function () { cc.MenuItemSprite.create(sprite(), sprite(), 5); }, 'Invalid Native Object'],
    [function () { cc.MenuItemImage.create('a'); }, 'Invalid number of arguments. Expecting: 2 <= args <= 5'],
    [function () { cc.MenuItemLabel.create({}); }, 'Invalid Native Object'],
    [function () { cc.MenuItem.create(); }, 'wrong number of arguments'],
    [function () { cc.MenuItemAtlasFont.create('1', 'x', 4); }, 'wrong number of arguments'],
    [function () { cc.MenuItemAtlasFont.create('1', 'x', 4, 'h', 48); }, 'Error processing arguments'],
  ];
  rows.forEach(function (r, i) { assertThrows(r[0], r[1], 'row ' + i); });
});

test('menus align their items in rows and columns', function () {
  var items = [];
  for (var i = 0; i < 5; ++i) {
    var it = cc.MenuItem.create(function () {});
    it.setContentSize(10, 10);
    items.push(it);
  }
  var menu = cc.Menu.create.apply(null, items);
  menu.alignItemsInColumns(3, 2);
  // Two rows: the first three items share a y, the last two another.
  assertEq(items[0].getPositionY(), items[2].getPositionY());
  assertEq(items[3].getPositionY(), items[4].getPositionY());
  assert(items[0].getPositionY() > items[3].getPositionY(), 'the first row is on top');
  menu.alignItemsInRows(2, 3);
  assertEq(items[0].getPositionX(), items[1].getPositionX());
  assertEq(items[2].getPositionX(), items[4].getPositionX());
  assertThrows(function () { cc.Menu.prototype.alignItemsInRows.call({}, 1); }, 'Invalid Native Object');
  menu.alignItemsVerticallyWithPadding(12.5);
  assertEq(items[0].getPositionY() - items[1].getPositionY(), 22.5);
});
