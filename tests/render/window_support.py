"""What the client-run tests share: the client's PNG frames read back, a
private Xvfb display with xdotool to find the client's window and click it,
the scene whose touches a game's main.js logs, a core package scrambled as
the shell reads it, a window's close as a window manager asks for it, the
loopback update server, the end of a client that may hang, and the python3
that runs the notification server.

    with Xvfb() as x:
        env = x.env(VELMO_VIEW__TITLE=title)
        window = x.find_window(title, env)
        x.click(window, 100, 200, env)
        close_window(env["DISPLAY"], int(window))
"""
import ctypes
import json
import os
import shutil
import struct
import subprocess
import sys
import threading
import time
import urllib.request
import zlib



class UpdateServer:
    """tests/peers/update_server.py on 127.0.0.1 over its scenario file, and
    the settings file (settings) that points the client's update check at
    it; stop() ends it."""

    def __init__(self, scenario, settings):
        peers = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "peers")
        self.peer = subprocess.Popen([sys.executable, "-u", os.path.join(peers, "update_server.py"), scenario],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.port = int(self.peer.stdout.readline())
        self.settings = settings
        with open(settings, "w") as f:
            f.write(f'update.version_host = "http://127.0.0.1:{self.port}"\n'
                    f'update.base_url = "http://127.0.0.1:{self.port}/"\n')

    def requests(self, prefix=""):
        """The requests the server logged whose "METHOD path" starts with
        prefix."""
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/_log", timeout=5) as answer:
            lines = [json.loads(l) for l in answer.read().decode().splitlines()]
        return [r for r in lines if (r["method"] + " " + r["path"]).startswith(prefix)]

    def stop(self):
        self.peer.kill()
        self.peer.wait()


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


def near(pixel, colour, tolerance=6):
    """Whether each channel of pixel is within tolerance of colour's."""
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def read_png(path, alpha=False):
    """Decodes an 8-bit, non-interlaced RGB or RGBA PNG into (width, height,
    rows of (r, g, b)), rows top first; with alpha, an RGBA file's rows hold
    (r, g, b, a)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG kind"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = prev[i]
            corner = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        kept = channels if alpha else 3
        rows.append([tuple(line[x * channels:x * channels + kept]) for x in range(width)])
        prev = line
    return width, height, rows


def write_png(path, width, height, rgb):
    """Writes a solid RGB PNG."""
    write_rgb_png(path, width, height, [[rgb] * width for _ in range(height)])


def write_rgb_png(path, width, height, pixels):
    """Writes an RGB PNG of rows of (r, g, b), rows top first."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def until(condition, seconds=60, interval=0.05):
    """Polls condition until it holds or the seconds pass; its last answer."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(interval)
    return condition()


def wait_or_kill(process, seconds):
    """Waits up to seconds for the process to end, and kills it past that:
    whether it ended by itself."""
    try:
        process.wait(timeout=seconds)
        return True
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return False


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def close_window(display_name, window):
    """Asks the window to close as a window manager does: the client message
    WM_PROTOCOLS with WM_DELETE_WINDOW."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        return False
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    sent = x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    return sent != 0


def dbus_python():
    """A python3 that imports dbus and gi (Debian's python3-dbus and
    python3-gi), for the notification server, or None."""
    for candidate in ("/usr/bin/python3", sys.executable):
        if subprocess.run([candidate, "-c", "import dbus, gi"], capture_output=True).returncode == 0:
            return candidate
    return None


def start_windowed(velmo, bundle, writable, size, env):
    """The client on the bundle in a window of size ("WxH") until it is
    ended, its standard output and error read into a list of lines as they
    come: the process, the list and the reading thread."""
    p = subprocess.Popen([velmo, "--resources", bundle, "--writable", writable, "--size", size, "--frames",
                          "100000000"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(iter(p.stdout.readline, "")), daemon=True)
    reader.start()
    return p, lines, reader


def window_tools():
    return bool(shutil.which("Xvfb") and shutil.which("xdotool"))


class Xvfb:
    """A display of the test's own, 1280x800, gone when the block ends."""

    def __enter__(self):
        self.display = None
        for n in range(120 + os.getpid() % 100, 500):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                self.display = f":{n}"
                break
        self.process = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(f"/tmp/.X11-unix/X{self.display[1:]}"):
                break
            time.sleep(0.025)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()

    def env(self, **extra):
        env = dict(os.environ, DISPLAY=self.display, **extra)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def find_window(self, title, env):
        """The id of the visible window titled title, waiting for it; None."""
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title],
                               capture_output=True, text=True, env=env, timeout=60)
        ids = found.stdout.split()
        return ids[0] if ids else None

    def click(self, window, x, y, env):
        """A left click at window coordinates (origin top-left)."""
        subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"], env=env,
                       timeout=30)
