#!/usr/bin/env python3
"""Two clients of one game using sys.localStorage at once: what each
committed is kept, every read of a key the store holds gives its value, and
how long a frame stalls on the store.

Each try starts the release client twice on one game, headless: the second
--delay seconds after the first, both for --seconds. Every frame the game
writes a key of its own (a random name and the frame's number) with
setItem and measures, with Date.now(), how long the call took and how long
the frame was since the last one; at its end it logs both longest figures,
the 99th percentile of the calls, how many keys it wrote and how long after
its script's start its first write came back. After both end, the keys are
read back from "jsb.sqlite" with Python's sqlite3: every key a client wrote
must be there. The game shares its directory by --writable, or (--game-id)
by the bundle's app.game_id, as a second launch of an installed game does
(XDG_DATA_HOME is a directory of the run's own).

With --read the second client reads instead, every frame, one of the
KEYS keys "save:<n>" that the store held before either started (written
with Python's sqlite3, as an earlier version's file): a read that gives
anything but the key's value, or throws, is one without its value. Its
"call" figures are then the reads'.

With --every MS the writing game writes only on frames MS or more after its
last write (16 for a game that saves once a 60 Hz frame); by default it
writes on every frame, which headless runs make as fast as the store
allows: the most the two clients can press on each other. --alone runs one
client the same way first, for the figures without the other.

With --game-db the game writes its keys to the game database instead
(sqlite.update on "game_enc.db", keyed with a passphrase of the run's
own, as the shell's databases are), whose waits for the other client's
lock are bounded by database.busy_timeout_ms; a write that throws counts
as failed, and the keys are read back with the sqlcipher tool. Its "first"
figure is when the first write committed: the second client's first commit
waits for the first client's lock.

The table: per try and client, what it did (write or read) and how many
times, the keys missing (a writer's) or the reads without their value (a
reader's), the store's lines (any "Error in" or "not saved"), the longest
call, its 99th percentile, how many calls took over 16 ms (a 60 Hz
frame), the longest frame and the first write, in ms, with the load
average before and after. --baseline runs a second client
binary (a build of the base commit, say) in the same tries, each try one
binary after the other, their order swapped every try, for a before and
after. --dir puts the runs' directories elsewhere than the system's
temporary directory: on a tmpfs (/dev/shm) a commit costs no disk flush,
and what is left of a call is the wait for the other client's lock.

  python3 bench/storage/run.py                   # builds build/release first
  python3 bench/storage/run.py --no-build --read --every 16 --baseline /work/wt/base/build/release/proj.linux/velmo
  python3 bench/storage/run.py --no-build --game-db --baseline /work/wt/base/build/release/proj.linux/velmo
"""
import argparse
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import bench_support as bench  # noqa: E402

GAME_ID = "velmo-bench-storage"
PASSPHRASE = "bench-only-passphrase"

KEYS = 100

MAIN_JS = r"""
var store = sys.localStorage;
var me = 'c' + Math.floor(Math.random() * 1e9);
var seconds = %(ms)d, every = %(every)d, role = '%(role)s', keys = %(keys)d;
var done = 0, failed = 0, missing = 0, first = -1, start = Date.now(), last = -1, lastWrite = -1e9;
var longestFrame = 0, calls = [];
var ticker = cc.Node.create();
ticker.retain();
var director = cc.Director.getInstance();
director.getScheduler().scheduleCallbackForTarget(ticker, function () {
    var now = Date.now();
    // The first frame holds the boot's last work: it is not the store's.
    if (last >= 0 && now - last > longestFrame) longestFrame = now - last;
    last = now;
    if (now - start >= seconds) {
        calls.sort(function (a, b) { return a - b; });
        var p99 = calls.length ? calls[Math.min(calls.length - 1, Math.floor(calls.length * 0.99))] : 0;
        var over = calls.filter(function (c) { return c > 16; }).length;
        log('bench-store: ' + me + ' ' + role + ' ' + done + ' missing ' + missing + ' call ' +
            (calls.length ? calls[calls.length - 1] : 0) + ' p99 ' + p99 + ' over ' + over + ' frame ' +
            longestFrame + ' first ' + first);
        director.getScheduler().unscheduleAllCallbacksForTarget(ticker);
        director.end();
        return;
    }
    if (role === 'read') {
        var n = done %% keys, value = null;
        try {
            value = store.getItem('save:' + n);
        } catch (e) {
            if (failed++ === 0) log('bench-store: Error in getItem: ' + e);
        }
        if (value !== 'value ' + n) missing++;
        calls.push(Date.now() - now);
        done++;
        return;
    }
    if (now - lastWrite < every) return;
    lastWrite = now;
    var key = me + ':' + done, ok = true;
    if (%(game_db)s) {
        try {
            sqlite.update(1, "INSERT INTO data VALUES('" + key + "', '" + done + "')");
        } catch (e) {
            ok = false;
            if (failed++ === 0) log('bench-store: Error in sqlite.update: ' + e);
        }
    } else {
        store.setItem(key, String(done));
    }
    var end = Date.now();
    if (ok && first < 0) first = end - start;
    calls.push(end - now);
    done++;
}, 0);
"""
FIGURES = re.compile(r"bench-store: (c\d+) (write|read) (\d+) missing (\d+) call (\d+) p99 (\d+) over (\d+) "
                     r"frame (\d+) first (-?\d+)")
STORE_LINE = re.compile(r"Error in|Error initializing DB|not saved|sqlite: |without a write-ahead log")


def sqlcipher(file, sql):
    """What the sqlcipher tool prints for sql on the keyed file."""
    return subprocess.run(["sqlcipher", "-bail", file], input=f"PRAGMA key = '{PASSPHRASE}';\n{sql}\n",
                          capture_output=True, text=True, check=True).stdout


def start(velmo, bundle, writable, data_home, log):
    """The client, its output into the file log: a pipe read only at the
    end would fill up and hold a client that prints much."""
    args = [velmo, "--resources", bundle, "--headless", "--frames", "100000000"]
    if writable:
        args += ["--writable", writable]
    env = dict(os.environ, ALSOFT_DRIVERS="null", DBUS_SESSION_BUS_ADDRESS="disabled:", XDG_DATA_HOME=data_home)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    with open(log, "w") as out:
        return subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, env=env)


def one_try(velmo, work, args, clients):
    roles = ["write"] + ["read" if args.read else "write"] * (clients - 1)
    bundles = []
    for n, role in enumerate(roles):
        # One bundle per client: the same game (its id, its directory), its
        # own role.
        bundle = os.path.join(work, f"bundle-{n}")
        os.makedirs(bundle, exist_ok=True)
        with open(os.path.join(bundle, "main.js"), "w") as f:
            f.write(MAIN_JS % {"ms": int(args.seconds * 1000), "every": args.every, "role": role, "keys": KEYS,
                               "game_db": "true" if args.game_db else "false"})
        with open(os.path.join(bundle, "velmo.settings"), "w") as f:
            f.write(f'app.game_id = "{GAME_ID}"\n')
            if args.game_db:
                f.write(f'database.passphrase = "{PASSPHRASE}"\n')
        bundles.append(bundle)
    data_home = os.path.join(work, "data")
    writable = None if args.game_id else os.path.join(work, "writable")
    directory = os.path.join(data_home, "velmo", GAME_ID) if args.game_id else writable
    os.makedirs(directory, exist_ok=True)
    if args.game_db:
        # The working copies, so that neither client seeds them.
        for name, table in (("game_enc.db", "data(key TEXT PRIMARY KEY, value TEXT)"), ("config_enc.db", "c(k)")):
            sqlcipher(os.path.join(directory, name), f"CREATE TABLE {table};")
    # The keys a reader reads, in the store as an earlier version kept it.
    db = sqlite3.connect(os.path.join(directory, "jsb.sqlite"))
    db.execute("CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT)")
    db.executemany("INSERT INTO data VALUES (?, ?)", [(f"save:{n}", f"value {n}") for n in range(KEYS)])
    db.commit()
    db.close()
    logs = [os.path.join(work, f"client-{n}.log") for n in range(clients)]
    runs = [start(velmo, bundles[0], writable, data_home, logs[0])]
    for bundle, log in zip(bundles[1:], logs[1:]):
        time.sleep(args.delay)
        runs.append(start(velmo, bundle, writable, data_home, log))
    outputs = []
    for run, log in zip(runs, logs):
        try:
            code = run.wait(timeout=args.seconds + 120)
        except subprocess.TimeoutExpired:
            run.kill()
            run.wait()
            code = "timeout"
        with open(log, errors="replace") as f:
            outputs.append((f.read(), code))
    if args.game_db:
        keys = set(sqlcipher(os.path.join(directory, "game_enc.db"), "SELECT key FROM data;").split())
    else:
        db = sqlite3.connect(os.path.join(directory, "jsb.sqlite"))
        keys = {key for (key,) in db.execute("SELECT key FROM data")}
        db.close()
    rows = []
    for output, code in outputs:
        found = FIGURES.search(output)
        lines = [line for line in output.splitlines() if STORE_LINE.search(line)]
        if not found:
            rows.append({"code": code, "lines": lines, "tail": output.strip().splitlines()[-3:]})
            continue
        me, role, done = found.group(1), found.group(2), int(found.group(3))
        # A writer's keys missing from the file; a reader's reads without
        # their value.
        missing = int(found.group(4)) if role == "read" else sum(f"{me}:{n}" not in keys for n in range(done))
        rows.append({"code": code, "role": role, "done": done, "missing": missing, "lines": lines,
                     "call": int(found.group(5)), "p99": int(found.group(6)), "over": int(found.group(7)),
                     "frame": int(found.group(8)), "first": int(found.group(9))})
    return rows


def report(label, t, rows):
    for i, row in enumerate(rows):
        if "done" not in row:
            print(f"{label:9} {t:3} {i:6}  exit {row['code']}, no figures: {row['tail']}")
            continue
        first = f"{row['first']:8}" if row["first"] >= 0 else "       -"
        print(f"{label:9} {t:3} {i:6} {row['role']:5} {row['done']:8} {row['missing']:8} {len(row['lines']):6} "
              f"{row['call']:8} {row['p99']:6} {row['over']:7} {row['frame']:8} {first}  exit {row['code']}")
        for line in row["lines"][:2]:
            print(f"{'':24}{line[:110]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tries", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=20.0, help="how long each client writes")
    parser.add_argument("--delay", type=float, default=2.0, help="seconds between the two starts")
    parser.add_argument("--every", type=int, default=0, help="ms between two writes (0: every frame)")
    parser.add_argument("--game-id", action="store_true", help="share the directory by the game id, not --writable")
    parser.add_argument("--game-db", action="store_true", help="write to the game database, not localStorage")
    parser.add_argument("--read", action="store_true", help="the second client reads localStorage every frame")
    parser.add_argument("--alone", action="store_true", help="one client alone first, the same way")
    parser.add_argument("--dir", help="where the runs' directories go (default: the temporary directory)")
    bench.add_client_options(parser, jobs=4)
    args = parser.parse_args()
    if args.read and args.game_db:
        parser.error("--read reads localStorage: it takes no --game-db")
    binaries = bench.client_binaries(args)
    print(f"{args.seconds:g} s each, the second {args.delay:g} s after the first, "
          f"{'every frame' if not args.every else f'every {args.every} ms'}, "
          f"{'the game database' if args.game_db else 'localStorage'}, "
          f"{'the second reading every frame' if args.read else 'both writing'}, "
          f"{'one game id' if args.game_id else 'one --writable'}, in {args.dir or tempfile.gettempdir()}; "
          f"load {bench.load()}")
    print(f"{'binary':9} try client role      done  missing  lines  call-ms p99-ms over-16 frame-ms first-ms")
    with tempfile.TemporaryDirectory(prefix="velmo-bench-storage-", dir=args.dir) as work:
        if args.alone:
            for label, velmo in binaries:
                report(label + "-1", 0, one_try(velmo, os.path.join(work, label + "-alone"), args, 1))
        for t in range(args.tries):
            # The binaries one after the other in each try, the first of a
            # try swapped every try: the load the machine has moves both.
            for label, velmo in (binaries if t % 2 == 0 else binaries[::-1]):
                report(label, t, one_try(velmo, os.path.join(work, f"{label}-{t}"), args, 2))
    print(f"load {bench.load()}")


if __name__ == "__main__":
    main()
