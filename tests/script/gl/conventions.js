// The calling pattern every gl function follows: exactly its count of
// arguments whatever its declared length, the conversion words (enum, int,
// float, bool, name, views and element data), numbers for results, and no
// GL call when anything fails. GL's own state is read back beside gl
// (glInteger, glIntegers, glFloats, glBufferParameter).

var viewReady = openView(32, 32);

var TEXTURE_2D = 3553, TEXTURE_BINDING_2D = 32873, ACTIVE_TEXTURE = 34016, ARRAY_BUFFER = 34962,
    STATIC_DRAW = 35044, BUFFER_SIZE = 34660, COLOR_CLEAR_VALUE = 3106, COLOR_WRITEMASK = 3107,
    DEPTH_WRITEMASK = 2930, BLEND = 3042, INVALID_ENUM = 1280, INVALID_VALUE = 1281;

function clearErrors() { while (gl.getError() !== 0) {} }

test('gl holds the 127 functions and nothing else, each fixed on a fresh object', function () {
  assert(viewReady, 'a headless GL view');
  var names = Object.getOwnPropertyNames(gl);
  assertEq(names.length, 127);
  names.forEach(function (name) {
    assertEq(typeof gl[name], 'function', name);
    var d = Object.getOwnPropertyDescriptor(gl, name);
    assert(d.enumerable && !d.writable && !d.configurable, name + ' is enumerable, read-only and permanent');
  });
  assertEq(names.filter(function (n) { return n[0] === '_'; }).length, 36);
  assertEq(gl.TEXTURE_2D, undefined, 'no constants');
  var d = Object.getOwnPropertyDescriptor(global, 'gl');
  assert(d.enumerable && d.writable && d.configurable, 'gl is an ordinary property of the global object');
});

test('the count is exact: more arguments fail as fewer do, the declared length plays no part', function () {
  var cases = [
    [function () { gl._bindTexture(TEXTURE_2D); }, 2],
    [function () { gl._bindTexture(TEXTURE_2D, 5, 0); }, 2],
    [function () { gl.bufferData(ARRAY_BUFFER, new Float32Array(1), STATIC_DRAW, 0); }, 4],
    [function () { gl._createTexture(1); }, 2],
    [function () { gl._createBuffer(0); }, 2],
    [function () { gl._getActiveAttrib(1, 0, 0); }, 7],
    [function () { gl.uniformMatrix4fv(0, 1, false, new Float32Array(16)); }, 4],
    [function () { gl.getSupportedExtensions(1); }, 0],
    [function () { gl.getError(0); }, 0],
  ];
  cases.forEach(function (c, i) {
    assertThrows(c[0], 'Invalid number of arguments');
  });
  assertEq(gl._bindTexture.length, 2);
  assertEq(gl.bufferData.length, 4);
  assertEq(gl._createTexture.length, 2);
  assertEq(gl._getActiveAttrib.length, 7);
  assertThrows(function () { gl.getTexParameter(TEXTURE_2D); }, 'JSB_glGetTexParameterfv: Invalid number of arguments');
  assertThrows(function () { gl._getUniform(1); }, 'JSB_glGetUniformfv: Invalid number of arguments');
});

test('a name of null binds 0, undefined fails and leaves the binding', function () {
  var t = gl._createTexture();
  assertEq(typeof t, 'number');
  gl._bindTexture(TEXTURE_2D, t);
  assertEq(glInteger(TEXTURE_BINDING_2D), t);
  assertThrows(function () { gl._bindTexture(TEXTURE_2D, undefined); }, 'Error processing arguments');
  assertThrows(function () { gl._bindTexture(TEXTURE_2D, NaN); }, 'Error processing arguments');
  assertThrows(function () { gl._bindTexture(TEXTURE_2D, 'x'); }, 'Error processing arguments');
  assertEq(glInteger(TEXTURE_BINDING_2D), t);
  gl._bindTexture(TEXTURE_2D, null);
  assertEq(glInteger(TEXTURE_BINDING_2D), 0);
  gl._deleteTexture(t);
});

test('enum saturates: negatives give 0, 2^32 and more 4294967295; name keeps the bits', function () {
  var t = gl._createTexture();
  gl._bindTexture(TEXTURE_2D, t);
  gl._bindTexture(TEXTURE_2D, -1);
  assertEq(glInteger(TEXTURE_BINDING_2D), 0, 'enum -1 binds 0');
  gl._bindTexture(TEXTURE_2D, 4294967296 * 2);
  assertEq(glInteger(TEXTURE_BINDING_2D), -1, 'bound the name 4294967295');
  clearErrors();
  // name: -1 is 4294967295, which is what is bound, so deleting it unbinds.
  gl._deleteTexture(-1);
  assertEq(glInteger(TEXTURE_BINDING_2D), 0);
  // enum: _deleteShader(-1) passes 0, which GL ignores without an error.
  gl._deleteShader(-1);
  assertEq(gl.getError(), 0);
  gl._deleteShader(4294967295);
  assertEq(gl.getError(), INVALID_VALUE, 'a name that is no shader');
  gl._deleteTexture(t);
  assertEq(gl.getError(), 0);
});

test('numbers convert through ToNumber, results are numbers', function () {
  gl.activeTexture(33985);
  gl.activeTexture('33984');
  assertEq(glInteger(ACTIVE_TEXTURE), 33984);
  gl.clearColor(0.5, 0.25, 0, 1);
  assertEq(glFloats(COLOR_CLEAR_VALUE).join(','), '0.5,0.25,0,1');
  gl.clearColor(0.1, 0.2, 0.3, 0.4);
  var c = glFloats(COLOR_CLEAR_VALUE);
  assertEq(c[0], Math.fround(0.1), 'rounded to the nearest float');
  assertEq(c[3], Math.fround(0.4));
  gl.colorMask(true, false, 1, 0);
  assertEq(glIntegers(COLOR_WRITEMASK).join(','), '1,0,1,0');
  gl.colorMask(0.5, 257, '1', null);
  assertEq(glIntegers(COLOR_WRITEMASK).join(','), '0,1,1,0', 'bool is the low 8 bits of the truncated value');
  gl.colorMask(1, 1, 1, 1);
  gl.depthMask(1);
  assertEq(glInteger(DEPTH_WRITEMASK), 1);
  gl.depthMask(256);
  assertEq(glInteger(DEPTH_WRITEMASK), 0);
  var t = gl._createTexture();
  assertEq(gl.isTexture(t), 0, 'a name never bound is no texture yet');
  gl._bindTexture(TEXTURE_2D, t);
  assertEq(gl.isTexture(t), 1);
  assertEq(typeof gl.isEnabled(BLEND), 'number');
  gl._deleteTexture(t);
  var p = gl._createProgram(), q = gl._createProgram();
  assert(p > 0 && q > 0 && p !== q, 'two programs, two names');
  gl._deleteProgram(p);
  gl._deleteProgram(q);
  assertEq(gl.checkFramebufferStatus(36160), 36053, 'the view is complete');
});

test('a float that is NaN fails and GL keeps its value', function () {
  gl.clearColor(0.5, 0.25, 0, 1);
  assertThrows(function () { gl.clearColor(NaN, 0, 0, 0); }, 'Error processing arguments');
  assertThrows(function () { gl.clearColor(0, 0, 0, undefined); }, 'Error processing arguments');
  assertEq(glFloats(COLOR_CLEAR_VALUE).join(','), '0.5,0.25,0,1');
  gl.lineWidth(Infinity); // infinities pass to GL, which records its own error
  clearErrors();
});

test('every conversion runs before the call fails', function () {
  var converted = [];
  function probe(v) { return {valueOf: function () { converted.push(v); return v; }}; }
  gl.clearColor(0.5, 0.25, 0, 1);
  assertThrows(function () { gl.clearColor(probe(1), NaN, probe(2), probe(3)); }, 'Error processing arguments');
  assertEq(converted.join(','), '1,2,3');
  assertEq(glFloats(COLOR_CLEAR_VALUE).join(','), '0.5,0.25,0,1');
  // What a conversion throws reaches the script, the first of them; the
  // later conversions still run.
  converted = [];
  function thrower(text) { return {valueOf: function () { throw new Error(text); }}; }
  assertThrows(function () { gl.clearColor(thrower('first'), probe(1), thrower('second'), 0); }, 'first');
  assertEq(converted.join(','), '1');
  assertThrows(function () { gl._bindTexture(TEXTURE_2D, thrower('name')); }, 'name');
  assertThrows(function () { gl.uniform1fv(thrower('location'), 1, null); }, 'location');
  assertEq(glFloats(COLOR_CLEAR_VALUE).join(','), '0.5,0.25,0,1');
});

test('getError gives GL\'s error once', function () {
  clearErrors();
  gl.enable(-1); // 0: no capability
  assertEq(gl.getError(), INVALID_ENUM);
  gl.enable(1);
  assertEq(gl.getError(), INVALID_ENUM);
  assertEq(gl.getError(), 0);
});

test('bufferData sizes the store from the view', function () {
  var b = gl._createBuffer();
  gl._bindBuffer(ARRAY_BUFFER, b);
  gl.bufferData(ARRAY_BUFFER, new Float32Array([1, 2, 3]), STATIC_DRAW);
  assertEq(glBufferParameter(ARRAY_BUFFER, BUFFER_SIZE), 12);
  gl.bufferData(ARRAY_BUFFER, new DataView(new ArrayBuffer(20), 4, 10), STATIC_DRAW);
  assertEq(glBufferParameter(ARRAY_BUFFER, BUFFER_SIZE), 10);
  gl.bufferSubData(ARRAY_BUFFER, 4, new Uint8Array(2));
  assertEq(gl.getError(), 0);
  gl.bufferSubData(ARRAY_BUFFER, 9, new Uint8Array(2));
  assertEq(gl.getError(), INVALID_VALUE, 'past the store: GL refuses');
  assertThrows(function () { gl.bufferData(ARRAY_BUFFER, null, STATIC_DRAW); }, 'Error converting value to object');
  assertThrows(function () { gl.bufferData(ARRAY_BUFFER, [1, 2], STATIC_DRAW); }, 'Not an ArrayBufferView object');
  assertThrows(function () { gl.bufferData(ARRAY_BUFFER, 5, STATIC_DRAW); }, 'Not an ArrayBufferView object');
  assertEq(glBufferParameter(ARRAY_BUFFER, BUFFER_SIZE), 10);
  gl._bindBuffer(ARRAY_BUFFER, null);
  gl._deleteBuffer(b);
});

test('element data: the one typed array kind in place, plain arrays copied, others refused', function () {
  assertThrows(function () { gl.uniform1fv(0, 1, new Float64Array(1)); },
               'TypedArray type different than expected type');
  assertThrows(function () { gl.uniform1iv(0, 1, new Uint32Array(1)); },
               'TypedArray type different than expected type');
  assertThrows(function () { gl.uniform1fv(0, 1, null); }, 'Error converting value to object');
  assertThrows(function () { gl.uniform1fv(0, 1, {length: 1}); }, 'Object shall be a TypedArray or Sequence');
  assertThrows(function () { gl.uniform1fv(0, 1, new DataView(new ArrayBuffer(4))); },
               'Object shall be a TypedArray or Sequence');
  clearErrors();
  gl.uniform1fv(-1, 1, [0.5]); // no program in use: GL's own error
  gl.uniform1iv(-1, 1, new Int32Array(1));
  clearErrors();
});

test('strings convert any value; views refuse null', function () {
  var p = gl._createProgram();
  gl._bindAttribLocation(p, 3, {toString: function () { return 'a_pos'; }});
  assertEq(gl.getError(), 0);
  assertEq(gl._getAttribLocation(p, 7), -1, 'a number made a string; unlinked: -1');
  clearErrors();
  assertThrows(function () { gl._texImage2D(TEXTURE_2D, 0, 6408, 1, 1, 0, 6408, 5121, null); },
               'Error converting value to object');
  assertEq(gl.getError(), 0, 'nothing reached GL');
  gl._deleteProgram(p);
});
