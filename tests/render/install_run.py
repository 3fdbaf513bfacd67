#!/usr/bin/env python3
"""The install a studio ships: `cmake --install` of this tree into a
temporary prefix, which is then moved elsewhere before anything of it runs.

- The layout, as the tree's GNUInstallDirs set it: bin/velmo and
  bin/velmo_script_check, the modules in <libdir>/velmo/ (lib/velmo/ by
  default; the test tree takes a packager's lib/x86_64-linux-gnu, so the
  client's compiled-in path to its modules is held where it is deepest),
  share/applications/velmo.desktop and an icon under share/icons/; the entry's StartupWMClass is the X11 class of the installed
  client's window (read under Xvfb), so a dock joins the two.
- ldd of the programs and the modules names nothing under the build tree and
  nothing missing.
- The moved client, headless, on a bundle that plays an AAC effect, a movie
  and opens a web page: exit 0, no sanitizer report, the effect heard
  (OpenAL Soft's wave output holds its tone), the movie's picture in the
  screenshot, the page's record; the media module is the moved prefix's (the
  dynamic loader's trace); the installed script checker passes the bundle.
- The same client with "module.directory" (the environment) naming a
  directory whose media module is of another API version: one line refuses
  the module, the effect and the movie are refused, no entry of the module
  runs, exit 0. The bundle's velmo.settings cannot name that directory: the
  key is ignored with one line and the installed modules are used.

Usage: install_run.py --cmake CMAKE --build-tree BUILD_TREE install
"""
import glob
import os
import shutil
import signal
import subprocess

from client_support import (Cases, WindowClient, Xvfb, build, check, headless_env, middle, near, read_shot,
                            sanitizer_reports, wave_device, wave_samples, window_tools)

CASES = Cases("client.")


def cached(tree, name):
    """A value of the tree's CMakeCache.txt."""
    with open(os.path.join(tree, "CMakeCache.txt")) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            if key.split(":")[0] == name:
                return value
    raise SystemExit(f"FAIL: the tree's cache has no {name}")


HEADLESS_PAGE = "web view: no window to show the page over (headless): it is only recorded"
MOVIE_COLOUR = (240, 20, 20)
FRAMES = 200
# The run ends itself (see MAIN_JS); the frame limit only keeps a broken one
# from running for ever.
FRAMES_GUARD = 200000

MAIN_JS = """
var director = cc.Director.getInstance();
var size = director.getWinSize();
var scene = cc.Scene.create();
scene.addChild(cc.LayerColor.create({r: 40, g: 120, b: 60, a: 255}, size.width, size.height));
var layer = cc.Layer.create();
scene.addChild(layer);
var effect = 0, movie = false;
layer.schedule(function () {
    if (!effect) {
        effect = Date.now();
        cc.AudioEngine.getInstance().playEffect('e.m4a', false);
        log('scene: effect');
    }
    // Headless frames run unpaced while the sound plays in real time: the
    // game ends once it has run its frames and its effect has had the time
    // to be heard, however loaded the machine is.
    if (director.getTotalFrames() >= %(frames)d && Date.now() - effect >= 1500) {
        director.end();
        return;
    }
    if (!movie && director.getTotalFrames() >= 20) {
        movie = true;
        util.playMovie('m.mp4');
        util.showWebView('http://127.0.0.1:9/page');
        log('scene: movie and page');
    }
}, 0);
director.replaceScene(scene);
""" % {"frames": FRAMES}


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args, "-fflags", "+bitexact",
                    "-map_metadata", "-1"], check=True, timeout=100)


def make_bundle(tmp):
    bundle = os.path.join(tmp, "bundle")
    os.makedirs(bundle)
    with open(os.path.join(bundle, "main.js"), "w") as f:
        f.write(MAIN_JS)
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=880:sample_rate=44100:duration=1", "-c:a", "aac", "-b:a", "64k",
           os.path.join(bundle, "e.m4a"))
    colour = "0x%02x%02x%02x" % MOVIE_COLOUR
    # Long enough to be still showing when the game ends itself, at any pace.
    ffmpeg("-f", "lavfi", "-i", f"color=c={colour}:s=160x90:r=4:d=120", "-c:v", "mpeg4", "-q:v", "2", "-pix_fmt",
           "yuv420p", os.path.join(bundle, "m.mp4"))
    return bundle


def loud_seconds(path):
    """Seconds of the wave output's first channel louder than 3 %."""
    try:
        rate, samples = wave_samples(path)
    except OSError:
        return 0
    return sum(1 for s in samples if abs(s) > 0.03) / rate if rate else 0


def run_installed(client, bundle, tmp, name, **extra):
    """A headless run of at least FRAMES frames and the effect's time, its
    sound written to a wave file:
    (exit code, output, screenshot path, wave path, loader trace files)."""
    wav, device = wave_device(tmp, name)
    trace = os.path.join(tmp, name + "-ld")
    env = headless_env(dict(device, LD_DEBUG="files", LD_DEBUG_OUTPUT=trace, **extra))
    shot = os.path.join(tmp, name + ".png")
    writable = os.path.join(tmp, name + "-w")
    r = subprocess.run([client, "--resources", bundle, "--writable", writable, "--headless", "--frames",
                        str(FRAMES_GUARD), "--size", "320x240", "--screenshot", shot], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True, timeout=200, env=env)
    check("scene: effect" in r.stdout, f"{name}: the game did not play its effect: {r.stdout[-2000:]}")
    reports = sanitizer_reports(r.stdout)
    check(not reports, f"{name}: sanitizer report ({', '.join(reports)}): {r.stdout[-3000:]}")
    check(r.returncode == 0, f"{name}: exit {r.returncode}: {r.stdout[-3000:]}")
    loaded = []
    for path in glob.glob(trace + ".*"):
        with open(path, errors="replace") as f:
            loaded += [line.split("file=", 1)[1].split()[0] for line in f if "file=" in line]
    return r.stdout, shot, wav, writable, loaded


def middle_of(shot, name):
    """The pixel at the middle of a run's screenshot, or None (noted)."""
    rows = read_shot(shot, name)
    return middle(rows) if rows else None


def window_class(client, bundle, tmp):
    """The WM_CLASS of the installed client's window under Xvfb (res_name,
    res_class), or None."""
    with Xvfb() as x:
        run = WindowClient(x, "velmo install test", ["--resources", bundle, "--writable", os.path.join(tmp, "x-w")],
                           {"ALSOFT_DRIVERS": "null"}, program=client)
        try:
            if not run.window:
                return None
            out = subprocess.run(["xprop", "-id", run.window, "WM_CLASS"], capture_output=True, text=True,
                                 env=run.env, timeout=30).stdout
        finally:
            run.signal(signal.SIGTERM)
            run.end(60)
        # WM_CLASS(STRING) = "velmo", "velmo"
        parts = [p.strip().strip('"') for p in out.split("=", 1)[-1].split(",")]
        return tuple(parts) if len(parts) == 2 else None


@CASES.case("install", timeout=600, needs=("cmake", "build_tree"))
def install(tmp):
    cmake, tree = build.cmake, os.path.realpath(build.build_tree)
    bindir, libdir = cached(tree, "CMAKE_INSTALL_BINDIR"), cached(tree, "CMAKE_INSTALL_LIBDIR")
    datadir = cached(tree, "CMAKE_INSTALL_DATADIR") or cached(tree, "CMAKE_INSTALL_DATAROOTDIR")
    staged = os.path.join(tmp, "staged")
    r = subprocess.run([cmake, "--install", tree, "--prefix", staged], capture_output=True, text=True, timeout=300)
    check(r.returncode == 0, f"cmake --install: exit {r.returncode}: {r.stdout[-2000:]}{r.stderr[-2000:]}")
    # Shipped elsewhere: nothing may depend on where it was installed.
    prefix = os.path.join(tmp, "shipped", "game")
    os.makedirs(os.path.dirname(prefix))
    os.rename(staged, prefix)
    client = os.path.join(prefix, bindir, "velmo")
    programs = [client, os.path.join(prefix, bindir, "velmo_script_check")]
    modules = [os.path.join(prefix, libdir, "velmo", m) for m in ("libvelmo_media.so", "libvelmo_webview.so")]
    desktop = os.path.join(prefix, datadir, "applications", "velmo.desktop")
    icon = os.path.join(prefix, datadir, "icons", "hicolor", "scalable", "apps", "velmo.svg")
    for path in programs + modules + [desktop, icon]:
        check(os.path.isfile(path), f"the install has no {os.path.relpath(path, prefix)}")
    installed = sorted(os.path.relpath(os.path.join(d, f), prefix) for d, _, fs in os.walk(prefix) for f in fs)
    check(len(installed) == 6, f"the install holds {installed}")
    entry = {}
    if os.path.isfile(desktop):
        with open(desktop) as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    check(entry.get("Type") == "Application" and entry.get("Exec") == "velmo" and entry.get("Icon") == "velmo",
          f"the desktop entry is {entry}")

    for path in programs + modules:
        if not os.path.isfile(path):
            continue
        name = os.path.relpath(path, prefix)
        ldd = subprocess.run(["ldd", path], capture_output=True, text=True, timeout=60).stdout
        check(tree not in ldd and "not found" not in ldd, f"ldd {name} names the build tree or a missing library:\n"
              f"{ldd}")

    bundle = make_bundle(tmp)
    if os.path.isfile(client):
        script_check = subprocess.run([programs[1], os.path.join(bundle, "main.js")], capture_output=True, text=True,
                                      timeout=60)
        check(script_check.returncode == 0, f"the installed script checker: exit {script_check.returncode}: "
              f"{script_check.stdout}{script_check.stderr}")

        out, shot, wav, writable, loaded = run_installed(client, bundle, tmp, "installed")
        check("scene: movie and page" in out, f"the game did not reach its movie: {out[-2000:]}")
        check("module " not in out and "cannot be decoded" not in out and "movie: m.mp4" not in out,
              f"a module, the effect or the movie was refused: {out[-3000:]}")
        media = [p for p in loaded if p.endswith("/libvelmo_media.so")]
        check(media and all(p.startswith(os.path.join(prefix, libdir, "velmo") + "/") for p in media),
              f"the media module was loaded from {media}, not from {prefix}/{libdir}/velmo")
        check(loud_seconds(wav) >= 0.1, f"the effect's tone is not in the sound output ({loud_seconds(wav)} s)")
        shown = middle_of(shot, "installed")
        check(near(shown, MOVIE_COLOUR, 30), f"the screenshot's middle is {shown}, not the movie's {MOVIE_COLOUR}")
        check(out.count(HEADLESS_PAGE) == 1, f"no headless page line: {out[-2000:]}")
        records_path = os.path.join(writable, "platform-services.jsonl")
        records = open(records_path).read() if os.path.exists(records_path) else ""
        check(records.count('{"service":"webview","call":"show","url":"http://127.0.0.1:9/page"}') == 1,
              f"the page's record: {records!r}")

        # A media module of another API version, named by the environment.
        other = os.path.join(tree, "tests", "other-version-modules")
        out, shot, wav, writable, loaded = run_installed(client, bundle, tmp, "other-version",
                                                         VELMO_MODULE__DIRECTORY=other)
        refused = [line for line in out.splitlines() if "module velmo_media:" in line]
        check(len(refused) == 1 and "is API version" in refused[0] and "the client needs" in refused[0],
              f"the module of another version was not refused with one line: {refused}: {out[-3000:]}")
        check("the module of another version was called" not in out, f"an entry of it ran: {out[-3000:]}")
        check("e.m4a cannot be decoded (no media decoder module" in out and
              "movie: m.mp4: the media decoder module is missing" in out,
              f"the effect and the movie were not refused: {out[-3000:]}")
        shown = middle_of(shot, "other-version")
        check(shown is not None and not near(shown, MOVIE_COLOUR, 30), "the refused movie was shown")

        # The bundle cannot name the modules directory.
        with open(os.path.join(bundle, "velmo.settings"), "w") as f:
            f.write(f"module.directory = {other}\n")
        out, shot, wav, writable, loaded = run_installed(client, bundle, tmp, "bundle-named")
        check(out.count("sets module.directory, which names a file of this machine outside the bundle; ignored") == 1,
              f"the bundle's module.directory was not ignored with one line: {out[-3000:]}")
        check("module " not in out and near(middle_of(shot, "bundle-named"), MOVIE_COLOUR, 30),
              f"the installed modules were not used: {out[-3000:]}")
        os.remove(os.path.join(bundle, "velmo.settings"))

        # The window's class, as a dock matches it to the entry.
        if window_tools() and shutil.which("xprop"):
            found = window_class(client, bundle, tmp)
            check(found is not None and found[1] == entry.get("StartupWMClass"),
                  f"the window's WM_CLASS is {found}, the entry's StartupWMClass {entry.get('StartupWMClass')}")
        else:
            print("SKIP: the window class (Xvfb, xdotool or xprop is not installed)")


if __name__ == "__main__":
    CASES.main()
