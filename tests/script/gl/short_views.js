// Script memory one byte (or one element) shorter than what a call reads
// or writes is refused with a script error and GL is left as it was; a view
// of exactly that size passes (the last row of pixels is not padded). The
// pixel sizes follow the pack and unpack alignment: 1, 2, 4 and 8.
// vertexAttribPointer needs a bound array buffer (an offset would otherwise
// be a client address), and drawElements takes its indices from the view
// only, so it is refused while an element buffer is bound.

var viewReady = openView(16, 16);

var TEXTURE_2D = 3553, RGB = 6407, RGBA = 6408, UNSIGNED_BYTE = 5121, UNSIGNED_SHORT = 5123,
    UNSIGNED_INT = 5125, FLOAT = 5126, FRAMEBUFFER = 36160, COLOR_ATTACHMENT0 = 36064,
    PACK_ALIGNMENT = 3333, UNPACK_ALIGNMENT = 3317, ARRAY_BUFFER = 34962, ELEMENT_ARRAY_BUFFER = 34963,
    STATIC_DRAW = 35044, TRIANGLES = 4, ETC1_RGB8 = 36196, VERTEX_ATTRIB_ARRAY_SIZE = 34339,
    CURRENT_VERTEX_ATTRIB = 34342;

function filled(n, value) { var a = new Uint8Array(n); a.fill(value); return a; }

// A 4 x 4 texture (RGBA unless said) behind a framebuffer, so its texels
// can be read.
function target(format) {
  format = format || RGBA;
  var t = gl._createTexture();
  gl._bindTexture(TEXTURE_2D, t);
  gl.pixelStorei(UNPACK_ALIGNMENT, 1);
  gl._texImage2D(TEXTURE_2D, 0, format, 4, 4, 0, format, UNSIGNED_BYTE, filled(64, 7));
  var f = gl._createFramebuffer();
  gl._bindFramebuffer(FRAMEBUFFER, f);
  gl.framebufferTexture2D(FRAMEBUFFER, COLOR_ATTACHMENT0, TEXTURE_2D, t, 0);
  assertEq(gl.checkFramebufferStatus(FRAMEBUFFER), 36053);
  return {texture: t, framebuffer: f};
}

function release(o) {
  gl._bindFramebuffer(FRAMEBUFFER, null);
  gl._deleteFramebuffer(o.framebuffer);
  gl._deleteTexture(o.texture);
}

function texels() {
  gl.pixelStorei(PACK_ALIGNMENT, 4);
  var out = new Uint8Array(64);
  gl.readPixels(0, 0, 4, 4, RGBA, UNSIGNED_BYTE, out);
  return Array.prototype.join.call(out, ',');
}

function refused(fn) { assertThrows(fn, 'View too short'); }

test('readPixels: the rows it writes at each pack alignment', function () {
  assert(viewReady, 'a headless GL view');
  var t = target();
  // 3 x 2 RGBA rows of 12 bytes; at 8 the first row pads to 16.
  [[1, 24], [2, 24], [4, 24], [8, 28]].forEach(function (c) {
    gl.pixelStorei(PACK_ALIGNMENT, c[0]);
    var exact = filled(c[1], 0xAB);
    gl.readPixels(0, 0, 3, 2, RGBA, UNSIGNED_BYTE, exact);
    assertEq(exact[c[1] - 1], 7, 'alignment ' + c[0] + ': the last byte written');
    var short = filled(c[1] - 1, 0xAB);
    refused(function () { gl.readPixels(0, 0, 3, 2, RGBA, UNSIGNED_BYTE, short); });
    assert(short.every(function (b) { return b === 0xAB; }), 'alignment ' + c[0] + ': nothing written');
  });
  // A view on a larger buffer counts only its own bytes.
  gl.pixelStorei(PACK_ALIGNMENT, 4);
  var backing = filled(64, 0xAB);
  refused(function () { gl.readPixels(0, 0, 4, 4, RGBA, UNSIGNED_BYTE, backing.subarray(1)); });
  assertEq(backing[63], 0xAB);
  gl.readPixels(0, 0, 0, 0, RGBA, UNSIGNED_BYTE, new Uint8Array(0)); // nothing to write
  assertEq(gl.getError(), 0);
  release(t);
});

test('texture uploads: the rows they read at each unpack alignment', function () {
  var t = target(RGB);
  // 3 x 2 RGB rows of 9 bytes: padded to 9, 10, 12 and 16.
  [[1, 18], [2, 19], [4, 21], [8, 25]].forEach(function (c) {
    gl.pixelStorei(UNPACK_ALIGNMENT, c[0]);
    var before = texels();
    refused(function () { gl._texSubImage2D(TEXTURE_2D, 0, 0, 0, 3, 2, RGB, UNSIGNED_BYTE, filled(c[1] - 1, 200)); });
    assertEq(texels(), before, 'alignment ' + c[0] + ': the texture is untouched');
    gl._texSubImage2D(TEXTURE_2D, 0, 0, 0, 3, 2, RGB, UNSIGNED_BYTE, filled(c[1], 100 + c[0]));
    assertEq(gl.getError(), 0);
    assert(texels() !== before, 'alignment ' + c[0] + ': the exact view was uploaded');
  });
  gl.pixelStorei(UNPACK_ALIGNMENT, 4);
  var before = texels();
  refused(function () { gl._texImage2D(TEXTURE_2D, 0, RGB, 4, 4, 0, RGB, UNSIGNED_BYTE, filled(47, 1)); });
  refused(function () { gl._texImage2D(TEXTURE_2D, 0, RGBA, 4, 4, 0, RGBA, UNSIGNED_BYTE, filled(63, 1)); });
  refused(function () { gl._texImage2D(TEXTURE_2D, 0, RGBA, 2, 2, 0, RGBA, FLOAT, new Float32Array(15)); });
  refused(function () { gl._texImage2D(TEXTURE_2D, 0, RGBA, 1, 1, 0, 99999, UNSIGNED_BYTE, filled(15, 1)); });
  assertEq(texels(), before, 'the texture keeps its size and texels');
  assertEq(gl.getError(), 0, 'no call reached GL');
  release(t);
});

test('compressed uploads read imageSize bytes, which the view must hold', function () {
  var t = gl._createTexture();
  gl._bindTexture(TEXTURE_2D, t);
  // One 4 x 4 ETC1 block is 8 bytes; GL checks imageSize against the size.
  refused(function () { gl.compressedTexImage2D(TEXTURE_2D, 0, ETC1_RGB8, 4, 4, 0, 9, new Uint8Array(8)); });
  assertEq(gl.getError(), 0, 'refused before GL, which would have raised its own error');
  gl.compressedTexImage2D(TEXTURE_2D, 0, ETC1_RGB8, 4, 4, 0, 8, new Uint8Array(8));
  assertEq(gl.getError(), 0);
  refused(function () { gl.compressedTexSubImage2D(TEXTURE_2D, 0, 0, 0, 4, 4, ETC1_RGB8, 8, new Uint8Array(7)); });
  assertEq(gl.getError(), 0);
  gl._deleteTexture(t);
});

test('uniform vectors and matrices, and vertex attribute values', function () {
  var vs = gl._createShader(35633), fs = gl._createShader(35632);
  gl._shaderSource(vs, 'uniform vec3 u_v[2]; uniform mat3 u_m; uniform ivec2 u_i;\n' +
                       'void main() { gl_Position = vec4(u_m * u_v[1] + vec3(u_i.x), 1.0); }');
  gl._shaderSource(fs, 'precision mediump float; void main() { gl_FragColor = vec4(1.0); }');
  gl._compileShader(vs);
  gl._compileShader(fs);
  var p = gl._createProgram();
  gl._attachShader(p, vs);
  gl._attachShader(p, fs);
  gl._linkProgram(p);
  gl._useProgram(p);
  var v = gl._getUniformLocation(p, 'u_v'), m = gl._getUniformLocation(p, 'u_m'),
      iv = gl._getUniformLocation(p, 'u_i');
  gl.uniform3fv(v, 2, [1, 2, 3, 4, 5, 6]);
  gl.uniformMatrix3fv(m, false, [1, 0, 0, 0, 1, 0, 0, 0, 1]);
  gl.uniform2iv(iv, 1, new Int32Array([8, 9]));
  assertEq(gl.getError(), 0);
  var data = 'Data too short';
  assertThrows(function () { gl.uniform3fv(v, 2, new Float32Array(5)); }, data);
  assertThrows(function () { gl.uniform3fv(v, 2, [9, 9, 9, 9, 9]); }, data);
  assertThrows(function () { gl.uniformMatrix3fv(m, false, new Float32Array(8)); }, data);
  assertThrows(function () { gl.uniform2iv(iv, 1, [7]); }, data);
  assertThrows(function () { gl.uniform1fv(v, 1, []); }, data);
  assertEq(Array.prototype.join.call(gl._getUniform(p, gl._getUniformLocation(p, 'u_v[1]')), ','), '4,5,6');
  assertEq(Array.prototype.join.call(gl._getUniform(p, m), ','), '1,0,0,0,1,0,0,0,1');
  assertEq(Array.prototype.join.call(gl._getUniform(p, iv), ','), '8,9');
  gl.uniform3fv(v, 0, []); // a count of 0 reads nothing
  assertEq(gl.getError(), 0);

  gl.vertexAttrib4fv(5, new Float32Array([5, 6, 7, 8]));
  assertThrows(function () { gl.vertexAttrib4fv(5, [1, 2, 3]); }, data);
  assertThrows(function () { gl.vertexAttrib2fv(5, new Float32Array(1)); }, data);
  assertEq(glVertexAttrib(5, CURRENT_VERTEX_ATTRIB), 5, 'the value stays');
  gl.vertexAttrib1fv(5, [3]);
  assertEq(glVertexAttrib(5, CURRENT_VERTEX_ATTRIB), 3);
  gl._useProgram(null);
  gl._deleteProgram(p);
  gl._deleteShader(vs);
  gl._deleteShader(fs);
});

test('each vector, matrix and attribute function refuses data one element short, typed or plain', function () {
  var data = 'Data too short';
  // [function, elements a call reads, integers?, the arguments before the data]
  var cases = [];
  [1, 2, 3, 4].forEach(function (n) {
    cases.push(['uniform' + n + 'fv', 2 * n, false, [-1, 2]]);
    cases.push(['uniform' + n + 'iv', 2 * n, true, [-1, 2]]);
    cases.push(['vertexAttrib' + n + 'fv', n, false, [6]]);
  });
  [[2, 4], [3, 9], [4, 16]].forEach(function (m) {
    cases.push(['uniformMatrix' + m[0] + 'fv', m[1], false, [-1, false]]);
  });
  gl.vertexAttrib4f(6, 2, 2, 2, 2);
  cases.forEach(function (c) {
    function call(elements) { return gl[c[0]].apply(gl, c[3].concat([elements])); }
    function typed(n) { var a = c[2] ? new Int32Array(n) : new Float32Array(n); a.fill(9); return a; }
    function plain(n) { return Array.prototype.slice.call(typed(n)); }
    assertThrows(function () { call(typed(c[1] - 1)); }, data);
    assertThrows(function () { call(plain(c[1] - 1)); }, data);
    assertEq(glVertexAttrib(6, CURRENT_VERTEX_ATTRIB), 2, c[0] + ': nothing reached GL');
    call(typed(c[1])); // exact: passes (to GL, which has no program in use for the uniforms)
    call(plain(c[1] + 3)); // longer: passes too
    if (c[0].indexOf('vertexAttrib') === 0) {
      assertEq(glVertexAttrib(6, CURRENT_VERTEX_ATTRIB), 9, c[0] + ': the exact data reached GL');
      gl.vertexAttrib4f(6, 2, 2, 2, 2);
    }
  });
  while (gl.getError() !== 0) {} // the uniforms' own: no program is in use
});

test('drawElements reads count indices of its type from the view, never with an element buffer bound', function () {
  refused(function () { gl.drawElements(TRIANGLES, 3, UNSIGNED_SHORT, new Uint16Array([0, 1])); });
  refused(function () { gl.drawElements(TRIANGLES, 3, UNSIGNED_SHORT, new Uint8Array(5)); });
  refused(function () { gl.drawElements(TRIANGLES, 3, UNSIGNED_INT, new Uint16Array(5)); });
  gl.drawElements(TRIANGLES, 3, UNSIGNED_BYTE, new Uint8Array(3)); // exact; nothing to draw with
  gl.drawElements(TRIANGLES, 0, UNSIGNED_SHORT, new Uint16Array(0));
  var e = gl._createBuffer();
  gl._bindBuffer(ELEMENT_ARRAY_BUFFER, e);
  gl.bufferData(ELEMENT_ARRAY_BUFFER, new Uint16Array([0, 1, 2]), STATIC_DRAW);
  assertThrows(function () { gl.drawElements(TRIANGLES, 3, UNSIGNED_SHORT, new Uint16Array([0, 1, 2])); },
               'An element buffer is bound');
  gl._bindBuffer(ELEMENT_ARRAY_BUFFER, null);
  gl._deleteBuffer(e);
  while (gl.getError() !== 0) {}
});

test('vertexAttribPointer takes an offset into the bound array buffer only', function () {
  var b = gl._createBuffer();
  gl._bindBuffer(ARRAY_BUFFER, b);
  gl.bufferData(ARRAY_BUFFER, new Float32Array(12), STATIC_DRAW);
  gl.vertexAttribPointer(4, 3, FLOAT, false, 12, 0);
  assertEq(glVertexAttrib(4, VERTEX_ATTRIB_ARRAY_SIZE), 3);
  gl._bindBuffer(ARRAY_BUFFER, null);
  assertThrows(function () { gl.vertexAttribPointer(4, 2, FLOAT, false, 8, 4096); },
               'No buffer is bound to the array-buffer target');
  assertEq(glVertexAttrib(4, VERTEX_ATTRIB_ARRAY_SIZE), 3, 'the pointer is untouched');
  gl._deleteBuffer(b);
  assertEq(gl.getError(), 0);
});
