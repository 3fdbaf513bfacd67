// Scripts and the engine share one GL context. The engine keeps program,
// textures, blend function and its attribute arrays in its state cache and
// draws sprites from client memory, so what a script's gl calls leave bound
// (in a GL node's draw or in a schedule callback) must not reach the next
// sprite: each case leaves one kind of state behind, and the sprite after it
// draws as it does alone. The other way round, attribute arrays the engine
// left enabled, pointing at its client memory, are off when a script draws,
// unless the script pointed them into a buffer of its own.

var viewReady = openView(32, 32);

var VERTEX_SHADER = 35633, FRAGMENT_SHADER = 35632, ARRAY_BUFFER = 34962, ELEMENT_ARRAY_BUFFER = 34963,
    STATIC_DRAW = 35044, FLOAT = 5126, TEXTURE_2D = 3553, RGBA = 6408, UNSIGNED_BYTE = 5121,
    TEXTURE0 = 33984, TEXTURE1 = 33985, BLEND = 3042, ZERO = 0, ONE = 1, TRIANGLE_STRIP = 5,
    ARRAY_BUFFER_BINDING = 34964, ELEMENT_ARRAY_BUFFER_BINDING = 34965, CURRENT_PROGRAM = 35725,
    ATTRIB_ENABLED = 34338, ATTRIB_BUFFER_BINDING = 34975, ATTRIB_SIZE = 34339;

function rgba(p) { return p ? [p.r, p.g, p.b, p.a].join(',') : 'none'; }

// A program that paints everything magenta from attribute 0.
function magentaProgram() {
  var p = gl._createProgram();
  [[VERTEX_SHADER, 'attribute vec2 a_position; void main() { gl_Position = vec4(a_position, 0.0, 1.0); }'],
   [FRAGMENT_SHADER, 'precision mediump float; void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }']]
    .forEach(function (s) {
      var shader = gl._createShader(s[0]);
      gl._shaderSource(shader, s[1]);
      gl._compileShader(shader);
      gl._attachShader(p, shader);
      gl._deleteShader(shader);
    });
  gl._bindAttribLocation(p, 0, 'a_position');
  gl._linkProgram(p);
  assertEq(gl._getProgramParameter(p, 35714), 1, gl._getProgramInfoLog(p));
  return p;
}

var magenta = null, yellow = null, quad = null, indices = null;

function setUp() {
  magenta = magentaProgram();
  yellow = gl._createTexture();
  gl._bindTexture(TEXTURE_2D, yellow);
  gl._texImage2D(TEXTURE_2D, 0, RGBA, 1, 1, 0, RGBA, UNSIGNED_BYTE, new Uint8Array([255, 255, 0, 255]));
  // The whole view, bottom-right corner only: little of the sprite covered.
  quad = gl._createBuffer();
  gl._bindBuffer(ARRAY_BUFFER, quad);
  gl.bufferData(ARRAY_BUFFER, new Float32Array([0.9, -1, 1, -1, 0.9, -0.9, 1, -0.9]), STATIC_DRAW);
  indices = gl._createBuffer();
  gl._bindBuffer(ELEMENT_ARRAY_BUFFER, indices);
  gl.bufferData(ELEMENT_ARRAY_BUFFER, new Uint16Array([3, 3, 3, 3]), STATIC_DRAW);
  gl._bindBuffer(ELEMENT_ARRAY_BUFFER, null);
  gl._bindBuffer(ARRAY_BUFFER, null);
  gl._bindTexture(TEXTURE_2D, null);
}

// What a script can leave behind, one kind a case.
var leftovers = [
  ['program', function () { gl._useProgram(magenta); }],
  ['texture', function () { gl.activeTexture(TEXTURE0); gl._bindTexture(TEXTURE_2D, yellow); }],
  ['texture on another unit', function () { gl.activeTexture(TEXTURE1); gl._bindTexture(TEXTURE_2D, yellow); }],
  ['blend function', function () { gl.blendFunc(ZERO, ONE); }],
  ['blending off', function () { gl.disable(BLEND); }],
  ['array buffer', function () { gl._bindBuffer(ARRAY_BUFFER, quad); }],
  ['element buffer', function () { gl._bindBuffer(ELEMENT_ARRAY_BUFFER, indices); }],
  ['attribute pointed into a buffer', function () {
    gl._bindBuffer(ARRAY_BUFFER, quad);
    gl.vertexAttribPointer(0, 2, FLOAT, false, 0, 0);
    gl.enableVertexAttribArray(0);
  }],
  ['all of them, after a draw', function () {
    gl._useProgram(magenta);
    gl._bindBuffer(ARRAY_BUFFER, quad);
    gl.vertexAttribPointer(0, 2, FLOAT, false, 0, 0);
    gl.enableVertexAttribArray(0);
    gl.drawArrays(TRIANGLE_STRIP, 0, 4);
    gl.activeTexture(TEXTURE1);
    gl._bindTexture(TEXTURE_2D, yellow);
    gl.blendFunc(ZERO, ONE);
    gl._bindBuffer(ELEMENT_ARRAY_BUFFER, indices);
  }],
];

// The sprite's four quarters: red top-left, green top-right, blue
// bottom-left, white bottom-right.
var points = [[10, 22], [22, 22], [10, 10], [22, 10]];
function spritePixels() { return points.map(function (p) { return rgba(framePixel(p[0], p[1])); }).join(' '); }
var alone = '255,0,0,255 0,255,0,255 0,0,255,255 255,255,255,255';

function spriteScene() {
  var scene = cc.Scene.create();
  var sprite = cc.Sprite.create('../cc/res/quad.png');
  sprite.setPosition(16, 16);
  sprite.setScale(2);
  scene.addChild(sprite, 1);
  cc.Director.getInstance().runWithScene(scene);
  return scene;
}

var scene = null;

test('a sprite after a GL node draws as it does alone, whatever the node left bound', function () {
  assert(viewReady, 'a headless GL view');
  setUp();
  scene = spriteScene();
  runFrames(2);
  assertEq(spritePixels(), alone, 'the sprite alone');
  var node = new cc.GLNode();
  scene.addChild(node, 0); // drawn before the sprite
  var wrong = [];
  leftovers.forEach(function (c) {
    var drawn = 0;
    node.draw = function () { ++drawn; c[1](); };
    runFrames(2);
    assertEq(drawn, 2, c[0]);
    var seen = [spritePixels(), glInteger(ARRAY_BUFFER_BINDING), glInteger(ELEMENT_ARRAY_BUFFER_BINDING)].join(' ');
    if (seen !== alone + ' 0 0') wrong.push(c[0] + ': ' + seen);
  });
  assertEq(wrong.join('; '), '', 'every case draws the sprite alone, no buffer bound after it');
  node.draw = function () {};
  scene.removeChild(node);
  assertEq(gl.getError(), 0);
});

test('the same after a schedule callback', function () {
  var holder = cc.Node.create();
  scene.addChild(holder);
  var wrong = [];
  leftovers.forEach(function (c) {
    var called = 0;
    holder.schedule(function () { ++called; c[1](); });
    runFrames(2);
    holder.unscheduleAllCallbacks();
    assert(called >= 1, c[0] + ': the callback ran');
    if (spritePixels() !== alone) wrong.push(c[0] + ': ' + spritePixels());
  });
  assertEq(wrong.join('; '), '', 'every case draws the sprite alone');
  scene.removeChild(holder);
  assertEq(gl.getError(), 0);
});

test('a script drawing after sprites: engine attributes it did not point are off, its own stay', function () {
  var seen = null;
  var node = new cc.GLNode();
  node.draw = function () {
    gl._useProgram(magenta);
    gl._bindBuffer(ARRAY_BUFFER, quad);
    gl.vertexAttribPointer(0, 2, FLOAT, false, 0, 0);
    gl.enableVertexAttribArray(0);
    // The sprite before left attribute 1 (its colours) pointing at client
    // memory; enabling it without a pointer of the script's own would
    // draw from there.
    gl.enableVertexAttribArray(1);
    gl.enableVertexAttribArray(2);
    gl.drawArrays(TRIANGLE_STRIP, 0, 4);
    seen = [0, 1, 2].map(function (i) {
      return [glVertexAttrib(i, ATTRIB_ENABLED), glVertexAttrib(i, ATTRIB_BUFFER_BINDING) === quad ? 'quad' : 0,
              glVertexAttrib(i, ATTRIB_SIZE)].join(':');
    });
    gl.disableVertexAttribArray(0);
  };
  scene.addChild(node, 2); // after the sprite
  runFrames(2);
  assertEq(seen.join(' '), '1:quad:2 0:0:4 0:0:2', 'attribute 0 the script\'s, 1 and 2 off');
  assertEq(rgba(framePixel(31, 0)), '255,0,255,255', 'the script drew its corner');
  assertEq(spritePixels(), alone, 'and the sprite drew, each frame');
  scene.removeChild(node);
  runFrames(1);
  assertEq(spritePixels(), alone);
  assertEq(gl.getError(), 0);
});
