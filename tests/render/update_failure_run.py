#!/usr/bin/env python3
"""Updates that cannot be installed, as a player meets them: each row runs the
client in a window under Xvfb (320x240) against a loopback update server
offering version B to a bundle of version A, clicks the confirm dialog's
button, meets the failure, and then checks that the failure dialog is shown
(its log line, and its button's colour read off the screen where it stands),
that one line names the package's URL, its version and why, that the
dialog's button starts a new check, and that once the cause is mended that
check installs B and boots it (B's main.js ends the game: exit code 0).

  damaged     the server serves a package whose entry fails its checksum;
              mended by serving a whole one. The bundle has no dialog
              pictures: the drawn stand-ins are clicked.
  disk-full   the download directory on a 1.5 MiB tmpfs, a package of 2 MiB:
              the partial download is gone at once; mended by making room
              (the tmpfs remounted larger).
  read-only   the download directory on a tmpfs remounted read-only
              (mount -o remount,ro) from 0.3 s after the confirm click, while
              the package arrives slowly: the kernel refuses that remount
              while a file on it is open for writing, so it is tried with the
              client held still (SIGSTOP) until no file is (the package is
              in; its unpacking has begun); mended by remounting it
              read-write.
The download directory is a mount of its own in these two, so the unpacker
stages inside it.
  stale       headless, no update: a start after a staging directory and a
              temporary file of ended processes were planted (beside stores
              written by a first run) removes both and keeps every store
              whole, while what a second running client holds (a helper
              holding the flocks of its temporary file and its staging
              directory's lock) is left alone, and so are links named like
              them.

The tmpfs rows mount inside a mount namespace of their own: `unshare --mount`
as root, else `unshare --user --map-root-user --mount`; a row fails, never
skips, when neither works. The mounts and remounts are mount(2) calls, those
that `mount -t tmpfs` and `mount -o remount,ro` make (mount(8) hands a
remount back the options it read, which a user namespace cannot take).

Usage: update_failure_run.py --velmo VELMO damaged|disk-full|read-only|stale
"""
import ctypes
import os
import random
import re
import signal
import subprocess
import sys
import time

from client_support import (SKIP_CODE, Cases, DialogClient, UpdateServer, Xvfb, check, fail, failed, headless_env,
                            run_client, skip, until, write_files, write_png)

CASES = Cases("client.update-fail-")
INSIDE = "VELMO_UPDATE_FAILURE_NAMESPACE"

STORAGE = "存储空间不足，请清理后重试"
DAMAGED = "更新文件无法安装，请稍后重试"
UPDATED_MAIN = "log('updated: version B booted');\ncc.Director.getInstance().end();\n"
VERSION_B = {"name": "version.velmo", "data": "B\n"}
# The dialogs' pictures of the rows that have them, and the colours their
# buttons show.
PICTURES = {"update_ui/ui_message_bg.png": (522, 300, (60, 60, 60)),
            "update_ui/ui_select_btn.png": (160, 60, (0, 200, 0)),
            "update_ui/ui_retry_btn.png": (160, 60, (200, 0, 0))}
# Where a dialog's button with its picture stands in the 320x240 window
# (top-left origin): the dialog at the middle, the button 50 points above
# its background's bottom, the layer scaled by 320 / 640. A point of it off
# its caption. Without pictures the drawn one is DialogClient's.
SIZE = (320, 240)
PICTURE_BUTTON = (135, 120 + (150 - 50) // 2)
STANDIN_BUTTON = DialogClient.STANDIN_BUTTON
STANDIN_FACE = DialogClient.STANDIN_FACE


def random_text(count, seed):
    rnd = random.Random(seed)
    return "".join(rnd.choice("abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(count))


LIBC = ctypes.CDLL(None, use_errno=True)
MS_RDONLY, MS_REMOUNT, MNT_DETACH = 1, 32, 2


def mount(target, options, remount=False, read_only=False):
    """A tmpfs at target with options, or (remount) target's options and
    read-only flag changed; (done, the error)."""
    flags = (MS_REMOUNT if remount else 0) | (MS_RDONLY if read_only else 0)
    done = LIBC.mount(None if remount else b"tmpfs", target.encode(), None if remount else b"tmpfs", flags,
                      options.encode() if options else None) == 0
    return done, "" if done else os.strerror(ctypes.get_errno())


def writers_on(pid, directory):
    """Whether the process has a file below directory open for writing."""
    fds = f"/proc/{pid}/fd"
    for fd in os.listdir(fds):
        try:
            target = os.readlink(os.path.join(fds, fd))
            with open(f"/proc/{pid}/fdinfo/{fd}") as f:
                flags = int(re.search(r"^flags:\s*(\d+)", f.read(), re.MULTILINE).group(1), 8)
        except (OSError, AttributeError):
            continue
        if target.startswith(directory + "/") and flags & (os.O_WRONLY | os.O_RDWR):
            return True
    return False


def remount_read_only(p, directory, temp, size):
    """From now on: once the package's file is whole, stops the client again
    and again until it has no file below directory open for writing, and
    then remounts the file system read-only while it stands still. Whether
    the remount was made."""
    check(until(lambda: os.path.exists(temp) and os.path.getsize(temp) >= size, 60, 0.001),
          "the package never reached its size")
    for _ in range(20000):
        os.kill(p.pid, signal.SIGSTOP)
        os.waitpid(p.pid, os.WUNTRACED)
        try:
            if not writers_on(p.pid, directory) and mount(directory, None, remount=True, read_only=True)[0]:
                return True
        finally:
            os.kill(p.pid, signal.SIGCONT)
    return False


def failure_row(tmp, row):
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": "log('bundle: booted');\n", "version.velmo": "A\n"})
    if row["pictures"]:
        for name, (width, height, colour) in PICTURES.items():
            os.makedirs(os.path.dirname(os.path.join(bundle, name)), exist_ok=True)
            write_png(os.path.join(bundle, name), width, height, colour)
    confirm_at, confirm_colour = (PICTURE_BUTTON, PICTURES["update_ui/ui_select_btn.png"][2]) if row["pictures"] \
        else (STANDIN_BUTTON, STANDIN_FACE)
    retry_at, retry_colour = (PICTURE_BUTTON, PICTURES["update_ui/ui_retry_btn.png"][2]) if row["pictures"] \
        else (STANDIN_BUTTON, STANDIN_FACE)
    writable = os.path.join(tmp, "w")
    downloads = disk = os.path.join(writable, "tmpdir")
    temp = os.path.join(downloads, "update-temp-package.zip")
    server = UpdateServer(tmp)
    try:
        good = server.package("good", [{"name": "main.js", "data": UPDATED_MAIN}] + row.get("extra", list)() +
                              [VERSION_B])
        size = os.path.getsize(good)
        if "tmpfs" in row:
            os.makedirs(disk)
            made, error = mount(disk, "size=" + row["tmpfs"] + ",mode=0700")
            check(made, f"no tmpfs could be mounted at {disk}: {error}")
            if not made:
                return
        server.offer(row["served"](server, good))
        with Xvfb() as xvfb:
            client = DialogClient(xvfb, tmp, ["--resources", bundle, "--writable", writable, "--settings",
                                  server.settings], f"velmo-update-{row['name']}-{os.getpid()}")
            try:
                confirm = 'update: the confirm dialog ("发现新资源啦") waits for its button'
                check(client.wait_for(confirm), f"no confirm dialog: {client.output()[-2000:]}")
                if not client.click_when_shown(confirm_at, confirm_colour, "the confirm dialog"):
                    return
                clicked = time.monotonic()
                if "during" in row:
                    row["during"](client.process, disk, temp, size, clicked)
                dialog = f'update: the failure dialog ("{row["message"]}") waits for its button'
                check(client.wait_for(dialog), f"no failure dialog: {client.output()[-3000:]}")
                why = re.escape(f"update: the package http://127.0.0.1:{server.port}/B/package.zip (version B) "
                                f"cannot be installed: ") + row["reason"]
                found = re.findall(why, client.output(), re.MULTILINE)
                check(len(found) == 1, f"wanted one line /{why}/, found {found}: {client.output()[-3000:]}")
                check(client.count("update: the failure dialog") == 1 and client.count("network dialog") == 0,
                      f"not one failure dialog alone: {client.output()[-2000:]}")
                if "after" in row:
                    row["after"](downloads, disk)
                row["mend"](server, disk, good)
                checks = len(server.requests("GET /TarvinixVersion/"))
                if not client.click_when_shown(retry_at, retry_colour, "the failure dialog"):
                    return
                check(client.wait_for(confirm, times=2), f"the button started no new check: {client.output()[-2000:]}")
                check(len(server.requests("GET /TarvinixVersion/")) > checks, "the server saw no new check")
                if client.click_when_shown(confirm_at, confirm_colour, "the second confirm dialog"):
                    check(client.wait_for("updated: version B booted"),
                          f"the update did not boot: {client.output()[-3000:]}")
            finally:
                if not client.end():
                    check(False, "the client did not end by itself")
        output = client.output()
        check(client.code == 0, f"exit {client.code}: {output[-3000:]}")
        check(output.count("sure callback") == 3, f"the buttons answered {output.count('sure callback')} times")
        check("bundle: booted" not in output, "the bundle's own version booted")
        version = os.path.join(downloads, "version.velmo")
        check(os.path.exists(version) and open(version).read() == "B\n", "version B is not installed")
        left = [n for n in os.listdir(writable) + os.listdir(downloads) if ".staging-" in n]
        check(not left, f"staging directories left: {left}")
        check(not os.path.exists(temp), "the package's file is left after the install")
    finally:
        server.stop()
        if "tmpfs" in row:
            LIBC.umount2(disk.encode(), MNT_DETACH)


def served_damaged(server, good):
    damaged = server.package("damaged", [{"name": "main.js", "data": UPDATED_MAIN},
                                         {"name": "res/level.txt", "data": "THE-LEVEL-DATA-" * 20, "corrupt": True},
                                         VERSION_B])
    return {"file": damaged}


def partial_gone(downloads, disk):
    check(not os.path.exists(os.path.join(downloads, "update-temp-package.zip")), "the partial download is left")
    st = os.statvfs(disk)
    check(st.f_bfree * st.f_frsize > 1024 * 1024, f"the disk is still full: {st.f_bfree * st.f_frsize} bytes free")


def stale_row(tmp, row):
    """Plants what ended processes left, and what a running client holds,
    beside the stores a first run wrote; a second run starts."""
    # The first run fills the stores: the local storage, the game database
    # and the user defaults (the download directory's wipe, once a bundle
    # version, is marked there: a lost mark would wipe the downloaded file
    # put in after it).
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": (
        "if (!sys.localStorage.getItem('kept')) {\n"
        "  sys.localStorage.setItem('kept', 'stored');\n"
        "  sqlite.update(1, 'CREATE TABLE kept (v TEXT)');\n"
        "  sqlite.update(1, \"INSERT INTO kept VALUES ('saved')\");\n"
        "}\n"
        "var downloaded = '';\n"
        "try { downloaded = cc.FileUtils.getInstance().getStringFromFile('res/kept.txt'); } catch (e) {}\n"
        "log('stores: ' + sys.localStorage.getItem('kept') + ' ' + sqlite.query(1, 'SELECT v FROM kept') +"
        " ' ' + downloaded);\n")})
    writable = os.path.join(tmp, "w")
    cache = os.path.join(tmp, "cache")
    outside = os.path.join(tmp, "outside")
    os.makedirs(outside)
    with open(os.path.join(outside, "sentinel"), "w") as f:
        f.write("keep")
    env = headless_env({"XDG_CACHE_HOME": cache, "VELMO_DATABASE__PASSPHRASE": "update-failure-test-passphrase"})
    args = ["--resources", bundle, "--writable", writable, "--headless", "--size", "%dx%d" % SIZE, "--frames", "10"]
    first = run_client(args, env)
    check(first.returncode == 0 and 'stores: stored [{"v":"saved"}] ' in first.stdout + first.stderr,
          f"the first run: exit {first.returncode}: {(first.stdout + first.stderr)[-2000:]}")
    os.makedirs(os.path.join(writable, "tmpdir", "res"))
    with open(os.path.join(writable, "tmpdir", "res", "kept.txt"), "w") as f:
        f.write("downloaded")
    stores = {}
    for base, _, names in os.walk(writable):
        for name in names:
            with open(os.path.join(base, name), "rb") as f:
                stores[os.path.join(base, name)] = f.read()

    # What ended processes left: a pid that no longer runs names them.
    ended = subprocess.Popen(["true"])
    ended.wait()
    stale_temp = os.path.join(writable, f"UserDefaults.plist.tmp{ended.pid}.0")
    stale_cache = os.path.join(cache, "velmo", f"script-builtins.bin.tmp{ended.pid}.0")
    stale_staging = os.path.join(writable, "tmpdir.staging-Ab3dE9")
    for path in (stale_temp, stale_cache):
        with open(path, "w") as f:
            f.write("<?xml half written")
    os.makedirs(os.path.join(stale_staging, "package", "res"))
    with open(os.path.join(stale_staging, "package", "res", "level.txt"), "w") as f:
        f.write("half unpacked")
    with open(os.path.join(stale_staging, "lock"), "w"):
        pass
    # What a second client, still running, holds: its temporary file and the
    # staging directory of its unpacking.
    held_temp = os.path.join(writable, "UserDefaults.plist.tmp999999.4")
    held_staging = os.path.join(writable, "tmpdir.staging-Held00")
    with open(held_temp, "w") as f:
        f.write("being written")
    os.makedirs(os.path.join(held_staging, "package"))
    with open(os.path.join(held_staging, "lock"), "w"):
        pass
    # Links named as they are, leading out of the writable directory.
    os.symlink(outside, os.path.join(writable, "tmpdir.staging-Link00"))
    os.symlink(os.path.join(outside, "sentinel"), os.path.join(writable, f"linked.plist.tmp{ended.pid}.0"))
    holder = subprocess.Popen([sys.executable, "-c", """
import fcntl, sys
files = [open(p) for p in sys.argv[1:]]
for f in files:
    fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
print("held", flush=True)
sys.stdin.read()
""", held_temp, os.path.join(held_staging, "lock")], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        check(holder.stdout.readline().strip() == "held", "the helper holds nothing")
        second = run_client(args, env)
    finally:
        holder.stdin.close()
        holder.wait()
    output = second.stdout + second.stderr
    check(second.returncode == 0, f"the second run: exit {second.returncode}: {output[-2000:]}")
    check('stores: stored [{"v":"saved"}] downloaded' in output,
          f"the stores were not read back: {output[-2000:]}")
    for path, why in [(stale_temp, "a temporary file that no write holds"),
                      (stale_staging, "a staging directory that no unpacking holds")]:
        check(not os.path.lexists(path), f"{path} is left")
        check(output.count(f"{path}: removed, {why}") == 1, f"no line naming {path}: {output[-2000:]}")
    check(not os.path.lexists(stale_cache), f"{stale_cache} is left")
    for path in (held_temp, os.path.join(held_staging, "lock"), os.path.join(writable, "tmpdir.staging-Link00"),
                 os.path.join(writable, f"linked.plist.tmp{ended.pid}.0"), os.path.join(outside, "sentinel")):
        check(os.path.lexists(path), f"{path} was removed")
    check(open(os.path.join(outside, "sentinel")).read() == "keep", "the file a link leads to changed")
    for path, data in stores.items():
        with open(path, "rb") as f:
            now = f.read()
        # The record of the platform services grows by the second run's.
        kept = now.startswith(data) if path.endswith("platform-services.jsonl") else now == data
        check(kept, f"the store {path} changed")


def remounted_read_only(p, disk, temp, size, clicked):
    time.sleep(max(0.0, clicked + 0.3 - time.monotonic()))
    check(remount_read_only(p, disk, temp, size), "the disk was never remounted read-only")


ROWS = [
    {"name": "damaged", "pictures": False, "served": served_damaged, "message": DAMAGED,
     "reason": re.escape("the entry res/level.txt is corrupt") + "$",
     "mend": lambda server, disk, good: server.offer({"file": good})},
    {"name": "disk-full", "pictures": True, "tmpfs": "1536k", "message": STORAGE,
     "extra": lambda: [{"name": "res/big.bin", "data": random_text(2 << 20, 7)}],
     "served": lambda server, good: {"file": good},
     "reason": r"cannot write /\S+/tmpdir/update-temp-package\.zip: No space left on device$",
     "after": partial_gone,
     "mend": lambda server, disk, good: check(mount(disk, "size=8m", remount=True)[0], "no room could be made")},
    # Many entries: the unpacking goes on well past the moment the package's
    # file is closed, so the remount finds the client in it.
    {"name": "read-only", "pictures": True, "tmpfs": "64m", "message": STORAGE,
     "extra": lambda: [{"name": "res/level%04d.txt" % i, "data": random_text(256, i)} for i in range(1500)],
     "served": lambda server, good: {"file": good, "mode": "slow", "delay": 0.25, "times": 1},
     "during": remounted_read_only,
     "reason": r".*: Read-only file system$",
     "mend": lambda server, disk, good: check(mount(disk, None, remount=True)[0], "the disk stays read-only")},
    {"name": "stale", "flow": stale_row},
]


def namespaced():
    """Runs this row again inside a mount namespace of its own; its exit
    code, or None when this process is to mount where it stands (root
    without unshare)."""
    if os.environ.get(INSIDE):
        return None
    unshare = ["unshare", "--mount", "--propagation", "private"] if os.geteuid() == 0 else \
        ["unshare", "--user", "--map-root-user", "--mount"]
    probe = subprocess.run(unshare + ["true"], capture_output=True, text=True)
    if probe.returncode != 0:
        if os.geteuid() == 0:
            return None
        fail(f"no tmpfs can be mounted: not root, and {' '.join(unshare)} fails: {probe.stderr.strip()}")
        return 1
    return subprocess.run(unshare + [sys.executable, os.path.abspath(__file__)] + sys.argv[1:],
                          env=dict(os.environ, **{INSIDE: "1"})).returncode


def run_row(tmp, row):
    if "tmpfs" in row:
        code = namespaced()
        if code is not None:
            # The row ran in a namespace of its own, which printed its
            # checks, or no namespace could be had (a failure noted).
            if code == SKIP_CODE:
                skip("the row run in its mount namespace was skipped")
            if not failed():
                check(code == 0, f"the row run in its mount namespace ended with exit code {code}")
            return
    row.get("flow", failure_row)(tmp, row)


for row in ROWS:
    CASES.add(row["name"], run_row, row)

if __name__ == "__main__":
    CASES.main()
