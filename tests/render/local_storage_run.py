#!/usr/bin/env python3
"""Two clients of one game on one writable directory, as a second launch of
a game that runs meets it, and the quit of a client held in native code
while it keeps changes the other process did not let it write.

two-clients: both write their own keys to sys.localStorage every frame,
the second started while the first writes, the first ending while the
second still writes, and each reads the other's role every frame once it
has seen it. Every key each client gave setItem is in "jsb.sqlite"
afterwards, no read of the other's role came back empty, neither prints a
store failure, both end cleanly (exit code, sanitizer reports), and the
file is left alone with its rollback journal, as earlier versions kept it.

The game takes its role from the store itself: the first client finds no
"role.first" and takes it; the one started once the first writes finds it.
The first writes until it has seen the second's role and then LATER frames
more; the second writes SECOND_FRAMES frames, more than the first has
left. Timing decides nothing the case checks.

held-quit: while another process (Python's SQLite) holds the store's write
lock, the game changes two keys, which the store keeps, and then holds the
main thread in a query that never ends; SIGINT ends it with exit code 4,
the watcher's line naming the two kept changes as lost, and the store
holds neither of them once the other process lets go.

Usage: local_storage_run.py --velmo VELMO two-clients|held-quit
"""
import os
import re
import signal
import sqlite3

from client_support import (NO_FRAME_LIMIT, Cases, Client, check, check_lines, headless_env, sanitizer_reports,
                            write_files)

CASES = Cases("client.local-storage-")

LATER = 150
SECOND_FRAMES = 300

MAIN_JS = r"""
var store = sys.localStorage;
var me = 'c' + Math.floor(Math.random() * 1e9);
var first = store.getItem('role.first') === '';
store.setItem(first ? 'role.first' : 'role.second', me);
var written = 0, left = first ? -1 : %(second)d, other = first ? 'role.second' : 'role.first';
var seen = false, reads = 0, empty = 0;
var ticker = cc.Node.create();
ticker.retain();
var director = cc.Director.getInstance();
log('store: ' + (first ? 'first' : 'second') + ' ' + me + ' writing');
director.getScheduler().scheduleCallbackForTarget(ticker, function () {
    // The other's role, once seen, is a key the store holds: no read of it
    // may come back as a missing key.
    var role = store.getItem(other);
    if (seen) {
        reads++;
        if (role === '') empty++;
    }
    seen = seen || role !== '';
    if (left < 0 && seen) left = %(later)d;
    if (left === 0) {
        log('store: ' + me + ' read ' + reads + ' empty ' + empty);
        log('store: ' + me + ' wrote ' + written);
        director.getScheduler().unscheduleAllCallbacksForTarget(ticker);
        director.end();
        return;
    }
    store.setItem(me + ':' + written, String(written));
    written++;
    if (left > 0) left--;
}, 0);
""" % {"second": SECOND_FRAMES, "later": LATER}

WROTE = re.compile(r"store: (c\d+) wrote (\d+)")
READ = re.compile(r"store: c\d+ read (\d+) empty (\d+)")


@CASES.case("two-clients", timeout=240)
def two_clients(tmp):
    bundle = write_files(os.path.join(tmp, "bundle"), {"main.js": MAIN_JS})
    writable = os.path.join(tmp, "writable")
    args = ["--resources", bundle, "--writable", writable, "--headless", "--frames", "1000000"]
    env = headless_env()
    first = Client(args, env)
    second = None
    try:
        check(first.wait_for("store: first", 120), f"the first client never wrote: {first.output()[-2000:]}")
        second = Client(args, env)
        check(second.wait_for("store: second", 120), f"the second client never wrote: {second.output()[-2000:]}")
        ends = [first.end(120), second.end(120)]
    finally:
        first.kill()
        if second:
            second.kill()
    store = os.path.join(writable, "jsb.sqlite")
    with open(store, "rb") as f:
        header = f.read(20)
    check(header[18:20] == b"\x01\x01", f"the store's file at rest keeps its log (header {header[18:20]!r})")
    beside = sorted(n for n in os.listdir(writable) if n.startswith("jsb.sqlite-"))
    check(not beside, f"left beside the store: {beside}")
    db = sqlite3.connect(store)
    keys = {key for (key,) in db.execute("SELECT key FROM data")}
    db.close()
    for label, client, ended in zip(("first", "second"), (first, second), ends):
        output = client.output()
        check(ended and client.code == 0, f"{label}: exit {client.code}: {output[-2000:]}")
        check(not sanitizer_reports(output), f"{label}: sanitizer reports: {output[-3000:]}")
        check_lines(label, output, once=[r"^store: c\d+ wrote \d+$", r"^store: c\d+ read \d+ empty 0$"],
                    absent=["Error in", "Error initializing DB", "not saved", "without a write-ahead log"])
        for reads, _ in READ.findall(output):
            check(int(reads) > 0, f"{label}: never read the other's role")
        for me, count in WROTE.findall(output):
            missing = [n for n in range(int(count)) if f"{me}:{n}" not in keys]
            check(not missing, f"{label}: {len(missing)} of its {count} keys are not in the store "
                               f"(first {missing[:5]})")
            check(int(count) >= (LATER if label == "first" else SECOND_FRAMES),
                  f"{label}: wrote only {count} keys")


# The game: once the test holds the store's write lock (its file "held" is
# there), two changes the store keeps, then a query that never ends (a
# recursive query with no bound), where no script interrupt reaches.
HELD_JS = r"""
var fu = cc.FileUtils.getInstance();
var store = sys.localStorage;
store.setItem('before', 'saved');
log('store: ready');
cc.Director.getInstance().getRunningScene().schedule(function () {
    if (!fu.isFileExist(fu.getWritablePath() + 'held')) return;
    store.setItem('a', '1');
    store.removeItem('before');
    log('store: kept ' + store.getItem('a') + ' [' + store.getItem('before') + ']');
    sqlite.query(1, 'WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) AS n FROM c');
}, 0);
"""

HOLDER = r"""
import sqlite3, sys
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute('BEGIN IMMEDIATE')
open(sys.argv[2], 'w').close()
print('held', flush=True)
sys.stdin.read()
c.execute('ROLLBACK')
"""


@CASES.case("held-quit")
def held_quit(tmp):
    import subprocess
    import sys
    bundle = write_files(os.path.join(tmp, "bundle"), {"main.js": HELD_JS})
    writable = os.path.join(tmp, "writable")
    store = os.path.join(writable, "jsb.sqlite")
    env = headless_env({"VELMO_DATABASE__PASSPHRASE": "held-quit-passphrase", "VELMO_QUIT__GRACE_SECONDS": "0.1"})
    client = Client(["--resources", bundle, "--writable", writable, "--headless", "--frames", NO_FRAME_LIMIT], env)
    holder = None
    try:
        if not check(client.wait_for("store: ready", 120), f"the game never ran: {client.output()[-2000:]}"):
            return
        holder = subprocess.Popen([sys.executable, "-c", HOLDER, store, os.path.join(writable, "held")],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        check(holder.stdout.readline() == "held\n", "the store's file was not held")
        if not check(client.wait_for("store: kept 1 []", 60), f"nothing kept: {client.output()[-2000:]}"):
            return
        client.signal(signal.SIGINT)
        check(client.end(60), "still running 60 s after the signal")
    finally:
        client.kill()
        if holder:
            holder.stdin.close()
            holder.wait(30)
    err = client.output()
    check(client.code == 4, f"exit {client.code}, wanted 4: {err[-2000:]}")
    line = ("velmo: the client has not ended within 2.2 s of the quit (quit.grace_seconds twice, and 2 s): the main "
            "thread is held in the scheduler's tick; the client ends at once, exit code 4; 2 changes to "
            "sys.localStorage, kept for a later write, are lost\n")
    check(client.lines.count(line) == 1, f"no line {line!r} in {err[-2000:]!r}")
    check(not sanitizer_reports(err), f"sanitizer reports: {err[-3000:]}")
    db = sqlite3.connect(store)
    rows = dict(db.execute("SELECT key, value FROM data"))
    db.close()
    check(rows == {"before": "saved"}, f"the store holds {rows}: the line named what it did not")


if __name__ == "__main__":
    CASES.main()
