// The hand-written registration: every row whose class is bound in this
// build stands on the class's own prototype or constructor, with its
// declared length and attributes (6 read-only and permanent, 5 enumerable
// and permanent, 4 permanent only). Rows of classes not bound yet are
// left out; they join the check as their classes land (a fifth entry
// names another class a row needs).

var ROWS = [
  ['P:Lens3D', 'setPosition', 1, 6], ['P:Ripple3D', 'setPosition', 1, 6], ['P:Twirl', 'setPosition', 1, 6],
  ['P:Node', 'retain', 0, 6], ['P:Node', 'release', 0, 6], ['P:GLProgram', 'retain', 0, 6],
  ['P:GLProgram', 'release', 0, 6], ['P:Node', 'clone', 1, 6], ['P:Node', 'onExit', 1, 5],
  ['P:Node', 'onEnter', 1, 5], ['P:Node', 'onEnterTransitionDidFinish', 0, 5],
  ['P:Node', 'onExitTransitionDidStart', 0, 5], ['P:Node', 'init', 0, 5], ['P:Node', 'schedule', 1, 6],
  ['P:Node', 'scheduleOnce', 1, 6], ['P:Node', 'scheduleUpdateWithPriority', 1, 6],
  ['P:Node', 'unscheduleUpdate', 0, 6], ['P:Node', 'scheduleUpdate', 0, 6], ['P:Node', 'unschedule', 1, 6],
  ['P:Node', 'unscheduleAllCallbacks', 0, 6], ['P:Node', 'setGrid', 1, 6, 'GridBase'], ['P:Node', 'setContentSize', 1, 6],
  ['P:Node', 'setAnchorPoint', 1, 6], ['P:GLProgram', 'setUniformLocationF32', 1, 6],
  ['P:GLProgram', 'getProgram', 1, 6], ['P:Scheduler', 'resumeTarget', 1, 6],
  ['P:Scheduler', 'pauseTarget', 1, 6], ['P:Scheduler', 'scheduleUpdateForTarget', 1, 6],
  ['P:Scheduler', 'unscheduleUpdateForTarget', 1, 6], ['P:Scheduler', 'scheduleCallbackForTarget', 1, 6],
  ['P:Scheduler', 'unscheduleCallbackForTarget', 1, 6],
  ['P:Scheduler', 'unscheduleAllCallbacksForTarget', 1, 6], ['P:Scheduler', 'unscheduleAllCallbacks', 1, 6],
  ['P:Scheduler', 'unscheduleAllCallbacksWithMinPriority', 1, 6], ['P:Scheduler', 'isTargetPaused', 1, 6],
  ['P:DrawNode', 'drawPoly', 4, 6], ['P:DrawNode', 'setBlendFunc', 2, 6],
  ['P:Texture2D', 'setTexParameters', 4, 5], ['P:Menu', 'alignItemsInRows', 1, 5],
  ['P:Menu', 'alignItemsInColumns', 1, 5], ['P:FileUtils', 'setSearchResolutionsOrder', 1, 4],
  ['P:FileUtils', 'setSearchPaths', 1, 4], ['P:FileUtils', 'getSearchPaths', 0, 4],
  ['P:FileUtils', 'getSearchResolutionsOrder', 0, 4], ['P:FileUtils', 'getStringFromFile', 1, 6],
  ['P:FileUtils', 'getByteArrayFromFile', 1, 6], ['C:BezierBy', 'create', 2, 6],
  ['C:BezierTo', 'create', 2, 6], ['C:CardinalSplineBy', 'create', 2, 6],
  ['C:CardinalSplineTo', 'create', 2, 6], ['C:CatmullRomBy', 'create', 2, 6],
  ['C:CatmullRomTo', 'create', 2, 6], ['P:Sprite', 'setBlendFunc', 2, 6],
  ['P:SpriteBatchNode', 'setBlendFunc', 2, 6], ['P:AtlasNode', 'setBlendFunc', 2, 6],
  ['P:ParticleBatchNode', 'setBlendFunc', 2, 6], ['P:LayerColor', 'setBlendFunc', 2, 6],
  ['P:ParticleSystem', 'setBlendFunc', 2, 6], ['P:Camera', 'getCenter', 0, 6], ['P:Camera', 'getUp', 0, 6],
  ['P:Camera', 'getEye', 0, 6], ['P:Action', 'clone', 1, 6], ['P:Action', 'retain', 0, 6],
  ['P:Action', 'release', 0, 6], ['P:Animation', 'clone', 1, 6], ['P:Animation', 'retain', 0, 6],
  ['P:Animation', 'release', 0, 6], ['P:SpriteFrame', 'retain', 0, 6], ['P:SpriteFrame', 'release', 0, 6],
  ['P:MenuItem', 'setCallback', 2, 6], ['P:TMXLayer', 'getTileFlagsAt', 2, 6],
  ['P:TMXLayer', 'getTiles', 0, 6], ['C:Menu', 'create', 0, 6], ['C:MenuItem', 'create', 1, 6],
  ['C:MenuItemSprite', 'create', 1, 6], ['C:MenuItemImage', 'create', 1, 6],
  ['C:MenuItemLabel', 'create', 1, 6], ['C:MenuItemAtlasFont', 'create', 1, 6],
  ['C:MenuItemFont', 'create', 1, 6], ['C:MenuItemToggle', '_create', 1, 6], ['C:Sequence', 'create', 0, 6],
  ['C:Spawn', 'create', 0, 6], ['C:Animation', 'create', 0, 6], ['C:LayerMultiplex', 'create', 0, 6],
  ['C:CallFunc', 'create', 1, 6], ['C:GLProgram', 'create', 1, 6], ['C:GLProgram', 'createWithString', 1, 6],
];

function describe(d) {
  return (d.enumerable ? 'e' : '-') + (d.writable ? 'w' : '-') + (d.configurable ? 'c' : '-');
}

var ATTRIBUTES = {6: '---', 5: 'ew-', 4: '-w-'};

test('every hand-written row of a bound class is in place', function () {
  var checked = 0;
  var problems = [];
  ROWS.forEach(function (r) {
    var cls = cc[r[0].slice(2)];
    // A class not bound in this build, or a row that needs another class.
    if (typeof cls !== 'function' || (r[4] && typeof cc[r[4]] !== 'function')) return;
    var target = r[0].charAt(0) === 'P' ? cls.prototype : cls;
    var d = Object.getOwnPropertyDescriptor(target, r[1]);
    ++checked;
    if (!d) {
      problems.push(r[0] + '.' + r[1] + ' missing');
    } else if (typeof d.value !== 'function' || d.value.length !== r[2] || describe(d) !== ATTRIBUTES[r[3]]) {
      problems.push(r[0] + '.' + r[1] + ' is ' + describe(d) + ' ' + (d.value && d.value.length));
    }
  });
  assertEq(problems.join('; '), '');
  assert(checked >= 20, 'only ' + checked + ' rows checked');
});

test('rows land on the object the table names, not on a relative', function () {
  assertEq(Object.getOwnPropertyDescriptor(cc.Scheduler.prototype, 'pauseTarget').value.length, 1);
  assertEq(Object.getOwnPropertyDescriptor(cc.FileUtils.prototype, 'getSearchPaths').value.length, 0);
  assertEq(cc.EGLView.prototype.hasOwnProperty('getSearchPaths'), false);
});
