"""Windows: a private Xvfb display, with xdotool to find the client's window,
click, drag, type and press keys, ImageMagick to grab it, and a window's
close as a window manager asks for it; the client in a small window whose
dialogs' buttons are clicked once drawn (DialogClient); the python3 that
speaks D-Bus."""
import ctypes
import functools
import os
import re
import select
import shutil
import subprocess
import sys
import time

from .pictures import near, read_png
from .report import check
from .runs import WindowClient, until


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


def window_name(window, env, properties=("_NET_WM_NAME", "WM_NAME")):
    """The window's name as a window manager shows it: the first of the
    properties it has (by default its _NET_WM_NAME, UTF-8, else its
    WM_NAME); None when it has none."""
    out = subprocess.run(["xprop", "-id", window, "-notype", *properties], capture_output=True,
                         env=dict(env, LC_ALL="C.UTF-8"), timeout=30).stdout.decode("utf-8", "replace")
    for line in out.splitlines():
        _, sep, value = line.partition(" = ")
        if sep and len(value) >= 2 and value[0] == value[-1] == '"':
            return value[1:-1]
    return None


def window_tools():
    return bool(shutil.which("Xvfb") and shutil.which("xdotool"))


class Xvfb:
    """A display of the test's own, 1280x800, gone when the block ends. The
    server picks a free display number itself (-displayfd), so displays
    started at once never race for one."""

    def __enter__(self):
        read, write = os.pipe()
        try:
            # -noreset: a desktop's server does not start afresh when its
            # last client goes, and a reset while the client connects
            # refuses it (the harness's own short-lived xdotool and xprop
            # are clients).
            self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24",
                                             "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.close(write)
        # The number comes once the server takes connections; nothing (the
        # end of the pipe) when it failed to start.
        number = b""
        with os.fdopen(read, "rb") as reported:
            while not number.endswith(b"\n") and select.select([reported], [], [], 30)[0]:
                piece = os.read(reported.fileno(), 16)
                if not piece:
                    break
                number += piece
        if not number.strip().isdigit():
            self.process.kill()
            self.process.wait()
            raise RuntimeError(f"Xvfb reported no display: {number!r}")
        self.display = ":" + number.strip().decode()
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()

    def env(self, **extra):
        env = dict(os.environ, DISPLAY=self.display, **extra)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def find_window(self, title, env):
        """The id of the visible window whose name matches title (a regular
        expression, as xdotool's search takes it), waiting for it up to a
        minute; None."""
        deadline = time.monotonic() + 60
        while True:
            ids = self.windows(title, env)
            if ids or time.monotonic() > deadline:
                return ids[0] if ids else None
            time.sleep(0.2)

    def windows(self, name, env):
        """The ids of the visible windows whose name matches the regular
        expression name, now. The name is the window manager's: _NET_WM_NAME,
        else WM_NAME; xdotool's own name search reads only a WM_NAME of a
        Latin-1 type, which a client in a UTF-8 locale does not write."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", ""], capture_output=True,
                               text=True, env=env, timeout=30)
        return [w for w in found.stdout.split() if re.search(name, window_name(w, env) or "")]

    def click(self, window, x, y, env):
        """A left click at window coordinates (origin top-left)."""
        subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"], env=env,
                       timeout=30)

    def drag(self, window, start, end, env, steps=6):
        """A press at start, moves in steps to end and the release there
        (window coordinates, origin top-left), so what is dragged sees moves
        between the press and the release."""
        def at(x, y):
            return ["mousemove", "--window", window, str(x), str(y)]
        moves = at(*start) + ["mousedown", "1"]
        for n in range(1, steps + 1):
            moves += at(start[0] + (end[0] - start[0]) * n // steps, start[1] + (end[1] - start[1]) * n // steps)
        subprocess.run(["xdotool"] + moves + ["mouseup", "1"], env=env, timeout=30)

    def type(self, window, text, env):
        """Types text into the window, a key each 50 ms."""
        subprocess.run(["xdotool", "type", "--window", window, "--delay", "50", text], env=env, timeout=30)

    def key(self, window, key, env):
        """Presses and releases the key named (xdotool's name: Return)."""
        subprocess.run(["xdotool", "key", "--window", window, key], env=env, timeout=30)

    def grab(self, window, path, env):
        """The window's pixels as the X server holds them, written to path by
        ImageMagick's import: their rows of (r, g, b), top first, or None."""
        r = subprocess.run(["import", "-window", window, "-depth", "8", "PNG24:" + path], env=env,
                           capture_output=True, timeout=30)
        return read_png(path)[2] if r.returncode == 0 and os.path.exists(path) else None

    def pixel(self, window, x, y, env):
        """The (r, g, b) of the window (or "root", the screen) at x, y (origin
        top-left) as the X server holds it, read by ImageMagick's import;
        None."""
        out = subprocess.run(["import", "-window", window, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                             capture_output=True, text=True, env=env, timeout=30).stdout
        # "0,0: (200,30,60)  #C81E3C  srgb(200,30,60)"
        for line in out.splitlines():
            if line.startswith("0,0:"):
                return tuple(int(float(v)) for v in line.split("(")[1].split(")")[0].split(",")[:3])
        return None


class DialogClient(WindowClient):
    """The client in a window of the Xvfb at size (320x240 unless given),
    whose window is grabbed to tmp/grab.png to read its pixels. At 320x240
    the update scene's dialogs without their pictures have their drawn
    button at STANDIN_BUTTON (the dialog at the middle, its plain panel 130
    points high, the button 50 points above its bottom, the layer scaled by
    320 / 640), a point of it off its caption, in STANDIN_FACE. extra is
    added to the display's environment."""

    STANDIN_BUTTON = (125, 120 + (130 - 50) // 2)
    STANDIN_FACE = (51, 107, 199)

    def __init__(self, xvfb, tmp, args, title, size=(320, 240), extra=None):
        super().__init__(xvfb, title, ["--size", "%dx%d" % size] + args, extra)
        self.size = size
        self.shot = os.path.join(tmp, "grab.png")

    def pixel(self, at):
        if not self.running():
            return None
        rows = self.xvfb.grab(self.window, self.shot, self.env)
        return rows[at[1]][at[0]] if rows and (len(rows[0]), len(rows)) == tuple(self.size) else None

    def click_when_shown(self, at, colour, what):
        """Clicks at once the button is drawn there in its colour (read off
        the screen); whether it was."""
        drawn = lambda: near(self.pixel(at), colour, 12)  # noqa: E731
        shown = until(lambda: not self.running() or drawn(), 30, 0.1) and drawn()
        check(shown, f"{what}: no button of {colour} at {at}: {self.pixel(at)}; {self.output()[-1500:]}")
        if shown:
            self.xvfb.click(self.window, at[0], at[1], self.env)
        return shown


@functools.lru_cache(maxsize=None)
def dbus_python():
    """A python3 that imports dbus and gi (Debian's python3-dbus and
    python3-gi), for the notification server, or None."""
    for candidate in ("/usr/bin/python3", sys.executable):
        if subprocess.run([candidate, "-c", "import dbus, gi"], capture_output=True).returncode == 0:
            return candidate
    return None
