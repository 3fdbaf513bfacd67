#!/usr/bin/env python3
"""Memory warnings in the client, headless: SIGUSR1 runs the director's purge
of its cached data (the bitmap-font configurations, the unused textures, the
file utilities' cached paths), once per memory.warning_interval_seconds; the
memory-pressure trigger is registered where the kernel offers one, and a log
line says which file or why none; nothing but a pressure file takes it (a
plain file, a link to one, a FIFO, /dev/zero stay as they were), and a
bundle's settings cannot name the file.

Usage: memory_warning_run.py --velmo VELMO memory-warning
"""
import os
import signal
import stat

from client_support import NO_FRAME_LIMIT, Cases, Client, check, headless_env, run_client, write_files, write_png

CASES = Cases("client.")
STEPS = ["CCLabelBMFont::purgeCachedData", "CCTextureCache::removeUnusedTextures", "CCFileUtils::purgeCachedEntries"]
PURGE = "memory warning (SIGUSR1): the director purges its cached data"
IGNORED = "memory warning (SIGUSR1) ignored"

MAIN_JS = """
cc.TextureCache.getInstance().addImage('probe.png');
log('memory: ready');
"""


def kernel_trigger_file():
    """The file a trigger of this process registers on, as the client looks
    it up (the cgroup's memory.pressure, else the kernel's), or None."""
    candidates = []
    try:
        group = next(l[3:].strip() for l in open("/proc/self/cgroup") if l.startswith("0::"))
        for line in open("/proc/self/mountinfo"):
            before, _, after = line.partition(" - ")
            if after.split()[:1] == ["cgroup2"]:
                root, mount = before.split()[3:5]
                if root == "/" or group.startswith(root):
                    relative = group if root == "/" else group[len(root):]
                    candidates.append(mount + ("" if relative == "/" else relative) + "/memory.pressure")
                break
    except (OSError, StopIteration):
        pass
    candidates.append("/proc/pressure/memory")
    for path in candidates:
        try:
            fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)
        except OSError:
            continue
        try:
            os.write(fd, b"some 150000 2000000\0")
            return path
        except OSError:
            pass
        finally:
            os.close(fd)
    return None


@CASES.case("memory-warning")
def memory_warning(tmp):
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": MAIN_JS})
    write_png(os.path.join(bundle, "probe.png"), 4, 4, (200, 10, 10))
    writable = os.path.join(tmp, "w")

    # Two signals, the second at once: inside a long interval it is dropped;
    # with no interval it purges again. The kernel's trigger is off here: on
    # a busy machine real memory pressure would purge too.
    missing = os.path.join(tmp, "missing")
    for interval, purges in [("3600", 1), ("0", 2)]:
        client = Client(["--resources", bundle, "--writable", writable, "--headless", "--frames", NO_FRAME_LIMIT],
                        headless_env({"VELMO_MEMORY__WARNING_INTERVAL_SECONDS": interval,
                                      "VELMO_MEMORY__PRESSURE__FILE": missing}))
        lines = client.lines
        ready = client.wait_for("memory: ready")
        check(ready, f"interval {interval}: the game never booted")
        if ready:
            client.signal(signal.SIGUSR1)
            check(client.wait_for(PURGE), f"interval {interval}: the first signal did not purge")
            client.signal(signal.SIGUSR1)
            served = client.wait_for(IGNORED) if purges == 1 else client.wait_for(PURGE, times=2)
            check(served, f"interval {interval}: the second signal was not served")
        client.signal(signal.SIGINT)
        client.end(60)
        out = client.output()
        check(client.code == 0, f"interval {interval}: exit {client.code}: {out[-2000:]}")
        check(out.count(PURGE) == purges, f"interval {interval}: {out.count(PURGE)} purges, not {purges}")
        check(out.count(IGNORED) == 2 - purges, f"interval {interval}: {out.count(IGNORED)} ignored signals")
        for step in STEPS:
            check(out.count("purging cached data: " + step) == purges,
                  f"interval {interval}: the step {step} ran {out.count('purging cached data: ' + step)} times")
        removed = [l for l in lines if "removing unused texture" in l and l.rstrip().endswith("/probe.png")]
        check(len(removed) == 1, f"interval {interval}: the unused texture was removed {len(removed)} times")

    # The memory-pressure trigger: registered where this process can
    # register one, on the same file.
    r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--frames", "3"])
    check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
    watched = [l for l in r.stdout.splitlines() if "memory pressure: " in l]
    expected = kernel_trigger_file()
    if expected:
        check(any(f"memory pressure: watching {expected} (150 ms stalled within 2000 ms)" in l for l in watched),
              f"the trigger on {expected} was not registered: {watched}")
    else:
        check(len(watched) == 1 and "no trigger registered (" in watched[0],
              f"no kernel trigger here, but the client logged {watched}")

    # A file that offers no trigger: the line says why.
    r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--frames", "3"],
                   headless_env({"VELMO_MEMORY__PRESSURE__FILE": missing}))
    check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
    check(f"memory pressure: no trigger registered ({missing}: No such file or directory)"
          in r.stdout, f"no reason logged: {r.stdout[-2000:]!r}")

    # Nothing but a pressure file takes the trigger: each of these, named by
    # the setting, is left byte for byte as it was, and the line says why.
    text = b"the user's own notes\nnot to be overwritten\n"
    plain = os.path.join(tmp, "notes.txt")
    with open(plain, "wb") as f:
        f.write(text)
    link = os.path.join(tmp, "memory.pressure")
    os.symlink(plain, link)
    fifo = os.path.join(tmp, "fifo")
    os.mkfifo(fifo)
    settings_file = os.path.join(tmp, "user.settings")
    with open(settings_file, "w") as f:
        f.write(f"memory.pressure.file = {link}\n")
    off_procfs = "not a pressure file (it lies on no procfs or cgroup2 file system)"
    for what, path, args, extra in [
        ("a plain file", plain, [], {"VELMO_MEMORY__PRESSURE__FILE": plain}),
        ("a link to it, named memory.pressure, from --settings", link, ["--settings", settings_file], {}),
        ("a FIFO", fifo, [], {"VELMO_MEMORY__PRESSURE__FILE": fifo}),
        ("/dev/zero", "/dev/zero", [], {"VELMO_MEMORY__PRESSURE__FILE": "/dev/zero"}),
    ]:
        r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--frames", "3"] + args,
                       headless_env(extra))
        check(r.returncode == 0, f"{what}: exit {r.returncode}: {r.stderr[-2000:]}")
        lines = [l for l in r.stdout.splitlines() if "memory pressure: " in l]
        check(lines == [f"Engine: memory pressure: no trigger registered ({path}: {off_procfs})"],
              f"{what}: {lines}")
        with open(plain, "rb") as f:
            check(f.read() == text, f"{what}: the user's file was changed")
    check(stat.S_ISFIFO(os.stat(fifo).st_mode), "the FIFO is gone")

    # The bundle's settings cannot name the file: the value is ignored with
    # one line, and the trigger is looked up as with none.
    with open(os.path.join(bundle, "velmo.settings"), "w") as f:
        f.write(f"memory.pressure.file = {plain}\n")
    r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--frames", "3"])
    os.remove(os.path.join(bundle, "velmo.settings"))
    check(r.returncode == 0, f"the bundle's value: exit {r.returncode}: {r.stderr[-2000:]}")
    ignored = [l for l in r.stdout.splitlines() if "sets memory.pressure.file" in l]
    check(len(ignored) == 1 and "ignored (only --settings or the environment set it)" in ignored[0],
          f"the bundle's value: {ignored}")
    check(plain not in "".join(l for l in r.stdout.splitlines() if "memory pressure: " in l),
          f"the bundle's value was used: {r.stdout[-2000:]}")
    with open(plain, "rb") as f:
        check(f.read() == text, "the bundle's value: the user's file was changed")


if __name__ == "__main__":
    CASES.main()
