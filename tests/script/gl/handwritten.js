// The hand-written gl functions: names made and deleted one at a time,
// parameters, logs and source read back, active variables as objects, the
// attached shaders and extensions as arrays, texture parameters, and
// uniform values found by their location (GL numbers locations its own way,
// so an array declared first puts every later location off its index).

var viewReady = openView(16, 16);

var VERTEX_SHADER = 35633, FRAGMENT_SHADER = 35632, TEXTURE_2D = 3553, INVALID_VALUE = 1281,
    FLOAT_MAT4 = 35676, FLOAT_VEC2 = 35664, TEXTURE_MIN_FILTER = 10241, LINEAR = 9729;

function clearErrors() { while (gl.getError() !== 0) {} }

function program(vs, fs) {
  var p = gl._createProgram();
  [[VERTEX_SHADER, vs], [FRAGMENT_SHADER, fs]].forEach(function (s) {
    var shader = gl._createShader(s[0]);
    gl._shaderSource(shader, s[1]);
    gl._compileShader(shader);
    assertEq(gl._getShaderInfoLog(shader), '', 'compiles: ' + s[1]);
    gl._attachShader(p, shader);
    gl._deleteShader(shader);
  });
  gl._linkProgram(p);
  assertEq(gl._getProgramParameter(p, 35714), 1, gl._getProgramInfoLog(p));
  return p;
}

var PLAIN_FS = 'precision mediump float; void main() { gl_FragColor = vec4(1.0); }';

test('creating and deleting, one name a call', function () {
  assert(viewReady, 'a headless GL view');
  var made = [gl._createBuffer(), gl._createBuffer(), gl._createTexture(), gl._createRenderbuffer(),
              gl._createFramebuffer()];
  made.forEach(function (n) { assertEq(typeof n, 'number'); assert(n > 0); });
  assert(made[0] !== made[1], 'a new buffer each call');
  gl._bindRenderbuffer(36161, made[3]);
  gl._bindFramebuffer(36160, made[4]);
  assertEq(gl.isRenderbuffer(made[3]), 1);
  assertEq(gl.isFramebuffer(made[4]), 1);
  gl._bindFramebuffer(36160, null);
  gl._bindRenderbuffer(36161, null);
  gl._deleteBuffer(made[0]);
  gl._deleteBuffer(made[1]);
  gl._deleteTexture(made[2]);
  gl._deleteRenderbuffer(made[3]);
  gl._deleteFramebuffer(made[4]);
  assertEq(gl.isRenderbuffer(made[3]), 0);
  assertEq(gl.isFramebuffer(made[4]), 0);
  gl._deleteBuffer(made[0]); // twice: GL ignores it
  assertEq(gl.getError(), 0);
});

test('the longest uniform name sizes the buffer, with or without attributes', function () {
  var longName = 'u_aTransformMatrixWithAVeryLongName';
  var p = program('uniform mat4 ' + longName + '; void main() { gl_Position = ' + longName +
                  ' * vec4(0.0, 0.0, 0.0, 1.0); }', PLAIN_FS);
  var u = gl._getActiveUniform(p, 0);
  assertEq(Object.keys(u).join(','), 'size,type,name');
  assertEq(u.size, 1);
  assertEq(u.type, FLOAT_MAT4);
  assertEq(u.name, longName);
  var d = Object.getOwnPropertyDescriptor(u, 'name');
  assert(d.enumerable && d.writable && !d.configurable, 'enumerable and permanent, not read-only');

  var q = program('attribute vec4 a; uniform mat4 ' + longName + '; void main() { gl_Position = ' + longName +
                  ' * a; }', PLAIN_FS);
  assertEq(gl._getActiveUniform(q, 0).name, longName, 'attribute names are shorter');
  var a = gl._getActiveAttrib(q, 0);
  assertEq([a.size, a.type, a.name].join(','), '1,35666,a');
  gl._deleteProgram(p);
  gl._deleteProgram(q);
});

test('an active attribute past the last: -1, -1 and "", then GL\'s error', function () {
  var p = program('attribute vec4 a; void main() { gl_Position = a; }', PLAIN_FS);
  clearErrors();
  var a = gl._getActiveAttrib(p, 99);
  assertEq([a.size, a.type, a.name].join(','), '-1,-1,');
  assertEq(gl.getError(), INVALID_VALUE);
  var u = gl._getActiveUniform(p, 99);
  assertEq([u.size, u.type, u.name].join(','), '-1,-1,');
  assertEq(gl.getError(), INVALID_VALUE);
  gl._deleteProgram(p);
});

test('uniform values by location, after an array put locations off their indices', function () {
  var p = program(
    'uniform float u_array[4]; uniform vec2 u_vec2; uniform ivec3 u_ivec3; uniform mat4 u_mat4;\n' +
    'uniform vec2 u_pairs[2];\n' +
    'void main() { gl_Position = u_mat4 * vec4(u_array[0] + u_array[3] + u_vec2.x + u_pairs[1].y,\n' +
    '  float(u_ivec3.y), 0.0, 1.0); }',
    'precision mediump float; uniform sampler2D u_sampler;\n' +
    'void main() { gl_FragColor = texture2D(u_sampler, vec2(0.5)); }');
  gl._useProgram(p);
  var loc = function (name) { return gl._getUniformLocation(p, name); };
  gl.uniform1fv(loc('u_array'), 2, [0.5, 1]);
  gl.uniform1f(loc('u_array[3]'), 7.25);
  gl.uniform2f(loc('u_vec2'), 0.25, -3);
  gl.uniform3i(loc('u_ivec3'), 4, -5, 6);
  gl.uniform2fv(loc('u_pairs'), 2, new Float32Array([1, 2, 3, 4]));
  var m = new Float32Array(16);
  for (var i = 0; i < 16; ++i) m[i] = i + 0.5;
  gl.uniformMatrix4fv(loc('u_mat4'), false, m);
  assertEq(gl.getError(), 0);

  var v = gl._getUniform(p, loc('u_vec2'));
  assert(v instanceof Float32Array, 'vec2: a Float32Array');
  assertEq(Array.prototype.join.call(v, ','), '0.25,-3');
  var iv = gl._getUniform(p, loc('u_ivec3'));
  assert(iv instanceof Int32Array, 'ivec3: an Int32Array');
  assertEq(Array.prototype.join.call(iv, ','), '4,-5,6');
  var mat = gl._getUniform(p, loc('u_mat4'));
  assertEq(mat.length, 16);
  assertEq(Array.prototype.join.call(mat, ','), Array.prototype.join.call(m, ','));
  assertEq(Array.prototype.join.call(gl._getUniform(p, loc('u_array')), ','), '0.5');
  assertEq(Array.prototype.join.call(gl._getUniform(p, loc('u_array[1]')), ','), '1');
  assertEq(Array.prototype.join.call(gl._getUniform(p, loc('u_array[3]')), ','), '7.25');
  assertEq(Array.prototype.join.call(gl._getUniform(p, loc('u_pairs[1]')), ','), '3,4');
  assertThrows(function () { gl._getUniform(p, loc('u_sampler')); },
               'JSB_glGetUniformfv: Uniform Type not supported');
  assertThrows(function () { gl._getUniform(p, -1); }, 'JSB_glGetUniformfv: Uniform Type not supported');
  assertThrows(function () { gl._getUniform(p, undefined); }, 'JSB_glGetUniformfv: Error processing arguments');
  // The case that matters: GL's locations are not its active-uniform indices.
  var offIndex = 0;
  for (var k = 0; k < 6; ++k) {
    var u = gl._getActiveUniform(p, k);
    if (loc(u.name) !== k) ++offIndex;
    if (u.type === FLOAT_VEC2 && u.size === 1) {
      assertEq(gl._getUniform(p, loc(u.name)).length, 2, 'found by location, not by index ' + k);
    }
  }
  assert(offIndex > 0, 'some location differs from its index');
  gl._useProgram(null);
  gl._deleteProgram(p);
});

test('texture parameters come back as numbers', function () {
  var t = gl._createTexture();
  gl._bindTexture(TEXTURE_2D, t);
  assertEq(gl.getTexParameter(TEXTURE_2D, TEXTURE_MIN_FILTER), 9986, 'the default');
  gl.texParameteri(TEXTURE_2D, TEXTURE_MIN_FILTER, LINEAR);
  assertEq(gl.getTexParameter(TEXTURE_2D, TEXTURE_MIN_FILTER), LINEAR);
  assertThrows(function () { gl.getTexParameter(TEXTURE_2D, NaN); },
               'JSB_glGetTexParameterfv: Error processing arguments');
  // A parameter of four values fits too (GL writes all four).
  clearErrors();
  assertEq(gl.getTexParameter(TEXTURE_2D, 4100), 0);
  gl._bindTexture(TEXTURE_2D, null);
  gl._deleteTexture(t);
  clearErrors();
});

test('logs, source and shaders read back as script values', function () {
  var s = gl._createShader(VERTEX_SHADER);
  var source = '// Grüße, ½ and ☃\nvoid main() { gl_Position = vec4(0.0); }\n';
  gl._shaderSource(s, source);
  assertEq(gl._getShaderSource(s), source, 'UTF-8 both ways');
  assertEq(gl._getShaderSource(gl._createShader(FRAGMENT_SHADER)), '', 'no source');
  clearErrors();
  assertEq(gl._getProgramInfoLog(424242), '', 'no program: empty');
  assertEq(gl._getShaderParameter(424242, 35713), 0);
  assertEq(gl._getAttachedShaders(424242).length, 0);
  assertEq(gl.getError(), INVALID_VALUE);
  clearErrors();
  gl._deleteShader(s);
});

test('the extension list is GL\'s names, none empty', function () {
  var list = gl.getSupportedExtensions();
  assert(Array.isArray(list) && list.length > 5, 'an array of names');
  list.forEach(function (name) { assert(/^GL_\w+$/.test(name), JSON.stringify(name)); });
  assert(list.indexOf('GL_OES_element_index_uint') >= 0, 'Mesa offers 32-bit indices');
  assert(gl.getSupportedExtensions() !== list, 'a new array each call');
});
