"""Bundles a run starts on: files written below a directory, the opening of
a main.js whose scene a touch ends, and a scrambled core script."""
import os


def write_files(directory, files):
    """Writes files (name below directory -> text or bytes), making the
    directories they need; directory."""
    os.makedirs(directory, exist_ok=True)
    for name, content in files.items():
        path = os.path.join(directory, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content.encode() if isinstance(content, str) else content)
    return directory


def touch_scene(colour):
    """The opening of a main.js: a scene of one colour filling the window,
    whose first touch logs "scene: touch X,Y" and ends the client; the rest
    of the script follows it (director, size, scene and layer are its
    names)."""
    return """
var director = cc.Director.getInstance();
var size = director.getWinSize();
var scene = cc.Scene.create();
var layer = cc.LayerColor.create({r: %d, g: %d, b: %d, a: 255}, size.width, size.height);
scene.addChild(layer);
layer.setTouchEnabled(true);
layer.onTouchesBegan = function (touches) {
    var at = touches[0].getLocation();
    log('scene: touch ' + Math.round(at.x) + ',' + Math.round(at.y));
    director.end();
    return true;
};""" % tuple(colour)


def scrambled_core(script, key):
    """A core.velmo: the script and its spare last byte, XORed with the
    8-byte key (the bundle's velmo.settings names it as shell.core.key)."""
    data = (script + "\n").encode()
    return bytes(b ^ ord(key[i % len(key)]) for i, b in enumerate(data))
