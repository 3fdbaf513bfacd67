// cc.GLProgram: compiling and linking from source texts, uniform lookups,
// the argument checks of the uniform setters (the array setters refuse a
// list shorter than their count asks for), the hand-written creators and
// rows, and a program's life with the frame.

var viewReady = openView(64, 48);
function frame() { cc.Director.getInstance().mainLoop(); }

var VERTEX = 'attribute vec4 a_position;\n' +
             'uniform ivec2 u_pair; uniform ivec3 u_three; uniform ivec4 u_four; uniform mat4 u_matrix;\n' +
             'uniform vec4 u_tint;\n' +
             'void main() {\n' +
             '  vec4 shift = vec4(float(u_pair.x + u_three.y + u_four.z), 0.0, 0.0, 0.0);\n' +
             '  gl_Position = u_matrix * a_position + shift + u_tint;\n' +
             '}\n';
var FRAGMENT = 'void main() { gl_FragColor = vec4(1.0, 0.5, 0.25, 1.0); }\n';

function linked() {
  var p = new cc.GLProgram();
  assertEq(p.initWithString(VERTEX, FRAGMENT), true);
  p.addAttribute('a_position', 0);
  assertEq(p.link(), true);
  p.updateUniforms();
  return p;
}

test('a program compiles, links and finds its uniforms', function () {
  assert(viewReady, 'a headless view');
  var p = linked();
  p.use();
  p.setUniformsForBuiltins();
  assertEq(p.getVertexShaderLog(), null, 'no log text gives null, not ""');
  assert(p.getUniformLocationForName('u_pair') >= 0);
  assertEq(p.getUniformLocationForName('CC_MVPMatrix'), -1, 'declared but unused');
  assertEq(p.getUniformLocationForName('nothing'), -1);
  var name = p.getProgram();
  assert(typeof name === 'number' && name > 0);
  assertThrows(function () { p.getProgram(1); }, 'wrong number of arguments: 1, was expecting 0');
  p.reset();
});

test('a shader that does not compile gives false and a log', function () {
  var p = new cc.GLProgram();
  assertEq(p.initWithString(VERTEX, 'void main() { gl_FragColor = nope; }'), false);
  var log = p.getFragmentShaderLog();
  assert(typeof log === 'string' && log.length > 0, 'the compiler\'s message');
  var made = cc.GLProgram.createWithString(VERTEX, 'broken');
  assert(made instanceof cc.GLProgram, 'the object is returned all the same');
  var missing = cc.GLProgram.create('missing.vsh', 'missing.fsh');
  assert(missing instanceof cc.GLProgram);
  assertEq(missing.getProgram(), 0, 'nothing was made for missing files');
  assert(cc.GLProgram.createWithString(VERTEX, FRAGMENT).getProgram() > 0);
  assertThrows(function () { cc.GLProgram.create('a'); }, 'wrong number of arguments: 1, was expecting 2');
});

test('counts and conversions of the generated rows', function () {
  var p = linked();
  var loc = p.getUniformLocationForName('u_four');
  var errors = [
    [function () { new cc.GLProgram(1); }, 'wrong number of arguments: 1, was expecting 0'],
    [function () { p.initWithString(VERTEX); }, 'wrong number of arguments: 1, was expecting 2'],
    [function () { p.initWithString(VERTEX, undefined); }, 'Error processing arguments'],
    [function () { p.setUniformLocationI32(loc); }, 'wrong number of arguments: 1, was expecting 2'],
    [function () { p.setUniformLocationWith4i(loc, 1, 2, 3); }, 'wrong number of arguments: 4, was expecting 5'],
    [function () { p.setUniformLocationWith2i(loc, 'x', 1); }, 'Error processing arguments'],
    [function () { p.addAttribute({}, 1); }, 'Error processing arguments'],
    [function () { cc.GLProgram.prototype.use.call(new cc.Node()); }, 'Invalid Native Object'],
  ];
  errors.forEach(function (e) { assertThrows(e[0], e[1]); });
  p.use();
  p.setUniformLocationWith4i(loc, 1, 2, 3, 4);
});

test('array setters take as many values as the count asks for, and no fewer', function () {
  var p = linked();
  p.use();
  var rows = [
    ['setUniformLocationWith2iv', 'u_pair', 2],
    ['setUniformLocationWith3iv', 'u_three', 3],
    ['setUniformLocationWith4iv', 'u_four', 4],
    ['setUniformLocationWithMatrix4fv', 'u_matrix', 16],
  ];
  function values(n) { var v = []; for (var i = 0; i < n; ++i) v.push(i + 1); return v; }
  rows.forEach(function (r) {
    var loc = p.getUniformLocationForName(r[1]);
    assert(loc >= 0, r[1]);
    p[r[0]](loc, values(r[2]), 1);
    p[r[0]](loc, r[2] === 16 ? new Float32Array(values(16)) : new Int32Array(values(r[2])), 1);
    p[r[0]](loc, values(r[2] + 3), 1);
    p[r[0]](loc, [], 0);
    var refused = [
      [values(r[2] - 1), 1],
      [values(r[2]), 2],
      [values(r[2]), 4294967295],
      ['1234567890123456', 1],
      [{length: 99, 0: 1}, 1],
      [values(r[2]), 'x'],
    ];
    if (r[2] !== 16) {
      // Integers refuse NaN; float matrices take it, as every float does.
      refused.push([values(r[2]).map(function () { return {}; }), 1]);
    }
    refused.forEach(function (f) {
      assertThrows(function () { p[r[0]](loc, f[0], f[1]); }, 'Error processing arguments');
    });
    assertThrows(function () { p[r[0]](loc, values(r[2])); }, 'wrong number of arguments: 2, was expecting 3');
  });
});

test('hand-written rows: float uniforms, retain and release, creators, vertex attributes', function () {
  var p = linked();
  p.use();
  var tint = p.getUniformLocationForName('u_tint');
  p.setUniformLocationF32(tint, 1);
  p.setUniformLocationF32(tint, 1, 2, 3, 4);
  assertEq(p.setUniformLocationF32(tint), undefined, 'other counts do nothing');
  assertEq(p.setUniformLocationF32(tint, 1, 2, 3, 4, 5), undefined);
  assertThrows(function () { p.setUniformLocationF32('x', 1); }, 'Error processing arguments');
  assertThrows(function () { cc.GLProgram.prototype.setUniformLocationF32.call({}, 1, 2); }, 'Invalid Native Object');
  var d = Object.getOwnPropertyDescriptor(cc.GLProgram.prototype, 'setUniformLocationF32');
  assert(!d.enumerable && !d.writable && d.value.length === 1);
  assertEq(cc.glEnableVertexAttribs(7), null);
  assertThrows(function () { cc.glEnableVertexAttribs(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { cc.glEnableVertexAttribs('x'); }, 'Error processing arguments');
  cc.glEnableVertexAttribs(0);
});

test('a program nobody holds goes with the frame; node and texture getters return it', function () {
  var loose = linked();
  var kept = linked();
  kept.retain();
  var node = new cc.Node();
  node.retain();
  node.setShaderProgram(linked());
  frame();
  assertThrows(function () { loose.use(); }, 'Invalid Native Object');
  kept.use();
  kept.release();
  var held = node.getShaderProgram();
  assert(held instanceof cc.GLProgram, 'a cc.GLProgram object');
  assert(node.getShaderProgram() === held, 'the same object each time');
  held.use();
  var layer = cc.LayerColor.create({r: 1, g: 2, b: 3, a: 4}, 2, 2);
  var own = layer.getShaderProgram();
  assert(own instanceof cc.GLProgram && own.getProgram() > 0, 'the engine\'s own program, shown as cc.GLProgram');
  node.release();
});
