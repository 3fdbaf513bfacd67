// cc.Texture2D: textures from text in the three initWithString forms, sizes
// in points and pixels, the count-chosen bitsPerPixelForFormat, the refused
// arguments, filtering parameters and the class's settings.

var viewReady = openView(64, 48);
var director = cc.Director.getInstance();

test('a new texture has nothing until an initialiser runs', function () {
  assert(viewReady, 'a headless view');
  var t = new cc.Texture2D();
  assertEq(t.getName(), 0);
  assertEq(t.getPixelsWide(), 0);
  assertEq(t.getPixelsHigh(), 0);
  assertEq(t.hasMipmaps(), false);
  assertEq(t.getShaderProgram(), null);
  assertThrows(function () { new cc.Texture2D(1); }, 'wrong number of arguments: 1, was expecting 0');
  assertEq(t.initWithPVRFile('none.pvr'), false);
  assertEq(t.initWithETCFile('none.pkm'), false);
  assertEq(t.getName(), 0, 'still no GL texture');
  assertThrows(function () { t.initWithImage(new cc.Node()); }, 'Invalid Native Object');
  assertThrows(function () { t.initWithImage(null); }, 'Error processing arguments');
  assertEq(Object.keys(cc.Texture2D.prototype).length, 27, '25 rows, ctor and setTexParameters');
});

test('text textures in the three forms', function () {
  var t = new cc.Texture2D();
  assertEq(t.initWithString('Hi', 'Arial', 24), true);
  assert(t.getName() > 0, 'a GL texture');
  var points = t.getContentSize(), pixels = t.getContentSizeInPixels();
  assertEq(pixels.width, points.width);
  assert(t.getPixelsWide() >= pixels.width && t.getPixelsHigh() >= pixels.height);
  assert(t.getShaderProgram() instanceof cc.GLProgram, 'a texture has its program');

  director.setContentScaleFactor(2);
  var hd = new cc.Texture2D();
  assertEq(hd.initWithString('Hi', 'Arial', 24), true);
  var hdPoints = hd.getContentSize(), hdPixels = hd.getContentSizeInPixels();
  director.setContentScaleFactor(1);
  assertEq(hdPixels.width, hdPoints.width * 2, 'pixels are points times the scale factor');
  assertEq(hdPixels.height, hdPoints.height * 2);

  var boxed = new cc.Texture2D();
  assertEq(boxed.initWithString('Hi', 'Arial', 12, {width: 50, height: 20}, 1, 0), true);
  assertEq(boxed.getContentSize().width, 50, 'the dimensions given');
  assertEq(boxed.getContentSize().height, 20);

  var defined = new cc.Texture2D();
  assertEq(defined.initWithString('Hi', {fontName: 'Arial', fontSize: 20}), true);
  assert(defined.getContentSize().height > 0);
  var small = new cc.Texture2D();
  small.initWithString('Hi', {fontName: 'Arial', fontSize: 10});
  assert(small.getContentSize().height < defined.getContentSize().height, 'the definition\'s size is used');

  var plain = 'wrong number of arguments';
  var refused = [
    function () { t.initWithString('Hi', 'Arial', 24, {width: 1, height: 1}); },
    function () { t.initWithString('Hi'); },
    function () { t.initWithString(undefined, 'Arial', 24); },
    function () { t.initWithString('Hi', null); },
    function () { t.initWithString('Hi', 'Arial', 12, 5, 1, 0); },
  ];
  refused.forEach(function (f, i) {
    var e = assertThrows(f, plain);
    assertEq(e.message, plain, 'no counts, row ' + i);
  });
});

test('pixel formats: bits per pixel by count, names, and the default format', function () {
  var t = new cc.Texture2D();
  t.initWithString('Hi', 'Arial', 16);
  var own = t.getPixelFormat();
  assertEq(t.bitsPerPixelForFormat(), t.bitsPerPixelForFormat(own));
  var bits = [[0, 32], [1, 32], [2, 16], [3, 8], [4, 8], [5, 16], [6, 16], [7, 16], [8, 4], [9, 2]];
  bits.forEach(function (b) { assertEq(t.bitsPerPixelForFormat(b[0]), b[1], 'format ' + b[0]); });
  var names = ['RGBA8888', 'RGB888', 'RGB565', 'A8', 'I8', 'AI88', 'RGBA4444', 'RGB5A1', 'PVRTC4', 'PVRTC2'];
  assertEq(t.stringForFormat(), names[own]);
  assertThrows(function () { t.bitsPerPixelForFormat(1, 2); }, 'wrong number of arguments');
  var e = assertThrows(function () { t.bitsPerPixelForFormat('x'); }, 'wrong number of arguments');
  assertEq(e.message, 'wrong number of arguments', 'a format that does not convert gives the plain message');

  var before = cc.Texture2D.getDefaultAlphaPixelFormat();
  cc.Texture2D.setDefaultAlphaPixelFormat(6);
  assertEq(cc.Texture2D.getDefaultAlphaPixelFormat(), 6);
  cc.Texture2D.setDefaultAlphaPixelFormat(before);
  assertThrows(function () { cc.Texture2D.setDefaultAlphaPixelFormat(); }, 'wrong number of arguments');
  assertThrows(function () { cc.Texture2D.setDefaultAlphaPixelFormat('x'); }, 'Error processing arguments');
  cc.Texture2D.PVRImagesHavePremultipliedAlpha(true);
  cc.Texture2D.PVRImagesHavePremultipliedAlpha(false);
  assertThrows(function () { cc.Texture2D.PVRImagesHavePremultipliedAlpha(); }, 'wrong number of arguments');
});

test('shader program, texture coordinates, parameters and mipmaps', function () {
  var t = new cc.Texture2D();
  t.initWithString('Hi', 'Arial', 16);
  var program = t.getShaderProgram();
  assertThrows(function () { t.setShaderProgram(null); }, 'Error processing arguments');
  assert(t.getShaderProgram() === program, 'unchanged');
  assertThrows(function () { t.setShaderProgram(new cc.Node()); }, 'Invalid Native Object');
  t.setMaxS(0.1);
  assertEq(t.getMaxS(), Math.fround(0.1));
  t.setMaxT('x');
  assert(isNaN(t.getMaxT()));
  t.setMaxT(1);
  t.drawAtPoint({x: 0, y: 0});
  t.drawInRect({x: 0, y: 0, width: 4, height: 4});
  t.setAliasTexParameters();
  t.setAntiAliasTexParameters();

  var LINEAR = 0x2601, CLAMP = 0x812F, REPEAT = 0x2901;
  t.setTexParameters(LINEAR, LINEAR, CLAMP, CLAMP);
  var d = Object.getOwnPropertyDescriptor(cc.Texture2D.prototype, 'setTexParameters');
  assert(d.enumerable && d.writable && !d.configurable && d.value.length === 4, 'enumerable and permanent');
  var errors = [
    [function () { t.setTexParameters(LINEAR, LINEAR, CLAMP); }, 'wrong number of arguments: 3, was expecting 4'],
    [function () { t.setTexParameters('x', LINEAR, CLAMP, CLAMP); }, 'Error processing arguments'],
    [function () { cc.Texture2D.prototype.setTexParameters.call({}, 1, 2, 3, 4); }, 'Invalid Native Object'],
  ];
  errors.forEach(function (e) { assertThrows(e[0], e[1]); });
  var npot = t.getPixelsWide() & (t.getPixelsWide() - 1);
  if (npot) {
    assertThrows(function () { t.setTexParameters(LINEAR, LINEAR, REPEAT, REPEAT); }, 'GL_CLAMP_TO_EDGE');
    assertThrows(function () { t.generateMipmap(); }, 'POT');
    assertEq(t.hasMipmaps(), false);
  }
});
