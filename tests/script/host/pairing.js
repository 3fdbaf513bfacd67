// Pairing seen from scripts: one script object per native, kept across
// collections that move objects, for objects only the pairing holds.

test('children keep their script objects across moving collections', function () {
  var parent = new cc.Node();
  var count = 3000;
  (function () {
    for (var i = 0; i < count; ++i) {
      var child = new cc.Node();
      child.setTag(i);
      child.mark = 'child ' + i;  // an expando property: only the same object has it
      parent.addChild(child);
    }
  })();
  gc();
  gc();
  var children = parent.getChildren();
  assertEq(children.length, count);
  for (var j = 0; j < count; ++j) {
    var c = children[j];
    assertEq(c.mark, 'child ' + j);
    assertEq(c.getTag(), j);
    assertEq(c.getParent(), parent);
    assert(parent.getChildByTag(j) === c, 'one script object per native');
  }
});
