// A script draws with gl inside a GL node's draw: it compiles and links
// shaders, uploads a vertex buffer and a 2 x 2 texture, draws the left half
// of the view with drawArrays and the right half, textured, with a
// drawElements whose indices come from a Uint16Array; the presented frame
// and readPixels show the colours.

var viewReady = openView(32, 32);

var VERTEX_SHADER = 35633, FRAGMENT_SHADER = 35632, COMPILE_STATUS = 35713, LINK_STATUS = 35714,
    ARRAY_BUFFER = 34962, STATIC_DRAW = 35044, FLOAT = 5126, TEXTURE_2D = 3553, RGBA = 6408,
    UNSIGNED_BYTE = 5121, UNSIGNED_SHORT = 5123, TRIANGLES = 4, TRIANGLE_STRIP = 5, NEAREST = 9728,
    TEXTURE_MIN_FILTER = 10241, TEXTURE_MAG_FILTER = 10240, TEXTURE0 = 33984;

var VS = 'attribute vec2 a_position; attribute vec2 a_uv; varying vec2 v_uv;\n' +
         'void main() { gl_Position = vec4(a_position, 0.0, 1.0); v_uv = a_uv; }\n';
var FS = 'precision mediump float; varying vec2 v_uv; uniform sampler2D u_texture;\n' +
         'uniform vec4 u_colour; uniform float u_textured;\n' +
         'void main() { gl_FragColor = mix(u_colour, texture2D(u_texture, v_uv), u_textured); }\n';

function shader(type, text) {
  var s = gl._createShader(type);
  gl._shaderSource(s, text);
  gl._compileShader(s);
  return s;
}

function rgba(p) { return p ? [p.r, p.g, p.b, p.a].join(',') : 'none'; }

var drawing = null;

function setUp() {
  var vs = shader(VERTEX_SHADER, VS), fs = shader(FRAGMENT_SHADER, FS);
  var program = gl._createProgram();
  gl._attachShader(program, vs);
  gl._attachShader(program, fs);
  gl._bindAttribLocation(program, 0, 'a_position');
  gl._bindAttribLocation(program, 1, 'a_uv');
  gl._linkProgram(program);

  // Left half as a strip; right half as four corners drawn by index.
  var vertices = new Float32Array([
    -1, -1, 0, 0,   0, -1, 0, 0,   -1, 1, 0, 0,   0, 1, 0, 0,
     0, -1, 0, 0,   1, -1, 1, 0,    0, 1, 0, 1,   1, 1, 1, 1,
  ]);
  var buffer = gl._createBuffer();
  gl._bindBuffer(ARRAY_BUFFER, buffer);
  gl.bufferData(ARRAY_BUFFER, vertices, STATIC_DRAW);

  // Bottom row red, green; top row blue, white.
  var texture = gl._createTexture();
  gl.activeTexture(TEXTURE0);
  gl._bindTexture(TEXTURE_2D, texture);
  gl._texImage2D(TEXTURE_2D, 0, RGBA, 2, 2, 0, RGBA, UNSIGNED_BYTE, new Uint8Array([
    255, 0, 0, 255,   0, 255, 0, 255,
    0, 0, 255, 255,   255, 255, 255, 255,
  ]));
  gl.texParameteri(TEXTURE_2D, TEXTURE_MIN_FILTER, NEAREST);
  gl.texParameteri(TEXTURE_2D, TEXTURE_MAG_FILTER, NEAREST);
  return {vs: vs, fs: fs, program: program, buffer: buffer, texture: texture};
}

test('the info log is empty for a good shader only', function () {
  assert(viewReady, 'a headless GL view');
  var good = shader(VERTEX_SHADER, VS);
  assertEq(gl._getShaderParameter(good, COMPILE_STATUS), 1);
  assertEq(gl._getShaderInfoLog(good), '');
  assertEq(gl._getShaderSource(good), VS);
  var bad = shader(FRAGMENT_SHADER, 'void main() { gl_FragColor = nothing; }');
  assertEq(gl._getShaderParameter(bad, COMPILE_STATUS), 0);
  var log = gl._getShaderInfoLog(bad);
  assert(log.length > 0 && log.indexOf('nothing') >= 0, 'the log names the fault: ' + log);
  gl._deleteShader(good);
  gl._deleteShader(bad);
});

test('drawArrays and a Uint16Array drawElements draw in a GL node', function () {
  drawing = setUp();
  assertEq(gl._getProgramParameter(drawing.program, LINK_STATUS), 1);
  assertEq(gl._getProgramInfoLog(drawing.program), '');
  var attached = gl._getAttachedShaders(drawing.program);
  assertEq(attached.length, 2);
  assert(attached.indexOf(drawing.vs) >= 0 && attached.indexOf(drawing.fs) >= 0, 'both shaders attached');

  var read = new Uint8Array(8);
  var node = new cc.GLNode();
  node.draw = function () {
    var p = drawing.program;
    gl._useProgram(p);
    gl._bindBuffer(ARRAY_BUFFER, drawing.buffer);
    gl.enableVertexAttribArray(0);
    gl.enableVertexAttribArray(1);
    gl.vertexAttribPointer(0, 2, FLOAT, false, 16, 0);
    gl.vertexAttribPointer(1, 2, FLOAT, false, 16, 8);
    gl.activeTexture(TEXTURE0);
    gl._bindTexture(TEXTURE_2D, drawing.texture);
    gl.uniform1i(gl._getUniformLocation(p, 'u_texture'), 0);
    gl.uniform4f(gl._getUniformLocation(p, 'u_colour'), 1, 0.5, 0, 1);
    gl.uniform1f(gl._getUniformLocation(p, 'u_textured'), 0);
    gl.drawArrays(TRIANGLE_STRIP, 0, 4);
    gl.uniform1f(gl._getUniformLocation(p, 'u_textured'), 1);
    gl.drawElements(TRIANGLES, 6, UNSIGNED_SHORT, new Uint16Array([4, 5, 6, 6, 5, 7]));
    gl.readPixels(4, 4, 1, 1, RGBA, UNSIGNED_BYTE, read.subarray(0, 4));
    gl.readPixels(28, 28, 1, 1, RGBA, UNSIGNED_BYTE, read.subarray(4, 8));
    gl.disableVertexAttribArray(1);
  };
  var scene = cc.Scene.create();
  scene.addChild(node);
  cc.Director.getInstance().runWithScene(scene);
  runFrames(2);
  assertEq(gl.getError(), 0);

  assertEq(rgba(framePixel(8, 16)), '255,128,0,255', 'drawArrays: the uniform colour');
  assertEq(rgba(framePixel(20, 8)), '255,0,0,255', 'texel (0, 0)');
  assertEq(rgba(framePixel(28, 8)), '0,255,0,255', 'texel (1, 0)');
  assertEq(rgba(framePixel(20, 24)), '0,0,255,255', 'texel (0, 1)');
  assertEq(rgba(framePixel(28, 24)), '255,255,255,255', 'texel (1, 1)');
  assertEq(Array.prototype.join.call(read, ','), '255,128,0,255,255,255,255,255', 'readPixels');
});
