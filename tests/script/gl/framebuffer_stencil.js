// Stencil clipping in a framebuffer of the game's own: after a clipping
// node drawn on the view, a GL node binds a framebuffer the script made
// with a depth-stencil renderbuffer, a second clipping node draws into it,
// and a second GL node reads it back and binds the view's again. The view
// has no stencil bits and the game's framebuffer has 8: the gl rows that
// bind framebuffers tell the engine, which clips by the bits of the
// framebuffer bound, so the clip on the view is not clipped and the one in
// the game's framebuffer is.

var viewReady = openView(32, 32);

var FRAMEBUFFER = 36160, RENDERBUFFER = 36161, TEXTURE_2D = 3553, RGBA = 6408, UNSIGNED_BYTE = 5121,
    COLOR_ATTACHMENT0 = 36064, DEPTH_ATTACHMENT = 36096, STENCIL_ATTACHMENT = 36128, DEPTH24_STENCIL8 = 35056,
    COLOR_BUFFER_BIT = 16384, STENCIL_BUFFER_BIT = 1024, FRAMEBUFFER_COMPLETE = 36053, STENCIL_BITS = 3415;

// A framebuffer of 32 x 32 with a colour texture and 8 stencil bits.
function gameFramebuffer() {
  var texture = gl._createTexture();
  gl._bindTexture(TEXTURE_2D, texture);
  gl._texImage2D(TEXTURE_2D, 0, RGBA, 32, 32, 0, RGBA, UNSIGNED_BYTE, new Uint8Array(32 * 32 * 4));
  gl._bindTexture(TEXTURE_2D, null);
  var depthStencil = gl._createRenderbuffer();
  gl._bindRenderbuffer(RENDERBUFFER, depthStencil);
  gl.renderbufferStorage(RENDERBUFFER, DEPTH24_STENCIL8, 32, 32);
  gl._bindRenderbuffer(RENDERBUFFER, null);
  var framebuffer = gl._createFramebuffer();
  gl._bindFramebuffer(FRAMEBUFFER, framebuffer);
  gl.framebufferTexture2D(FRAMEBUFFER, COLOR_ATTACHMENT0, TEXTURE_2D, texture, 0);
  gl.framebufferRenderbuffer(FRAMEBUFFER, DEPTH_ATTACHMENT, RENDERBUFFER, depthStencil);
  gl.framebufferRenderbuffer(FRAMEBUFFER, STENCIL_ATTACHMENT, RENDERBUFFER, depthStencil);
  var status = gl.checkFramebufferStatus(FRAMEBUFFER);
  var bits = glInteger(STENCIL_BITS);
  gl._bindFramebuffer(FRAMEBUFFER, null);
  return {framebuffer: framebuffer, status: status, bits: bits};
}

// A red square over the whole view, clipped to a square of 16 (8 .. 24).
function clippedRed() {
  var stencil = cc.DrawNode.create();
  var white = {r: 1, g: 1, b: 1, a: 1};
  stencil.drawPoly([{x: 8, y: 8}, {x: 24, y: 8}, {x: 24, y: 24}, {x: 8, y: 24}], white, 0, white);
  var clip = cc.ClippingNode.create(stencil);
  clip.addChild(cc.LayerColor.create({r: 255, g: 0, b: 0, a: 255}, 32, 32));
  return clip;
}

function red(pixels, x, y) {
  var i = (y * 32 + x) * 4;
  return pixels[i] === 255 && pixels[i + 1] === 0 && pixels[i + 2] === 0;
}

test("a clip in the game's framebuffer clips by its stencil bits, and one on the view by the view's", function () {
  assert(viewReady, 'a headless GL view');
  assertEq(glInteger(STENCIL_BITS), 0, 'the view has no stencil bits');
  var game = gameFramebuffer();
  assertEq(game.status, FRAMEBUFFER_COMPLETE);
  assertEq(game.bits, 8);

  var read = new Uint8Array(32 * 32 * 4);
  var seen = [];
  var into = new cc.GLNode();
  into.draw = function () {
    gl._bindFramebuffer(FRAMEBUFFER, game.framebuffer);
    gl.clear(COLOR_BUFFER_BIT | STENCIL_BUFFER_BIT);
  };
  var back = new cc.GLNode();
  back.draw = function () {
    gl.readPixels(0, 0, 32, 32, RGBA, UNSIGNED_BYTE, read);
    seen.push(red(read, 2, 2) + ' ' + red(read, 16, 16));
    gl._bindFramebuffer(FRAMEBUFFER, null);
  };
  var scene = cc.Scene.create();
  scene.addChild(clippedRed());
  scene.addChild(into);
  scene.addChild(clippedRed());
  scene.addChild(back);
  cc.Director.getInstance().runWithScene(scene);
  // Each clip follows one drawn in the other framebuffer, in every frame.
  runFrames(3);
  assertEq(seen.join('; '), 'false true; false true; false true', "the game's framebuffer: clipped");
  var corner = framePixel(2, 2), middle = framePixel(16, 16);
  assertEq([corner.r, corner.g, middle.r, middle.g].join(','), '255,0,255,0', 'the view: unclipped');
  gl._deleteFramebuffer(game.framebuffer);
});
