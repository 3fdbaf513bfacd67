#!/usr/bin/env python3
"""Two clients of one game on one writable directory, as a second launch of
a game that runs meets it: both write their own keys to sys.localStorage
every frame, the second started while the first writes, the first ending
while the second still writes. Every key each client gave setItem is in
"jsb.sqlite" afterwards, neither prints a store failure, and both end
cleanly (exit code, sanitizer reports).

The game takes its role from the store itself: the first client finds no
"role.first" and takes it; the one started once the first writes finds it.
The first writes until it has seen the second's role and then LATER frames
more; the second writes SECOND_FRAMES frames, more than the first has
left. Timing decides nothing the case checks.

Usage: local_storage_run.py --velmo VELMO two-clients
"""
import os
import re
import sqlite3

from client_support import Cases, Client, check, check_lines, headless_env, sanitizer_reports, write_files

CASES = Cases("client.local-storage-")

LATER = 150
SECOND_FRAMES = 300

MAIN_JS = r"""
var store = sys.localStorage;
var me = 'c' + Math.floor(Math.random() * 1e9);
var first = store.getItem('role.first') === '';
store.setItem(first ? 'role.first' : 'role.second', me);
var written = 0, left = first ? -1 : %(second)d;
var ticker = cc.Node.create();
ticker.retain();
var director = cc.Director.getInstance();
log('store: ' + (first ? 'first' : 'second') + ' ' + me + ' writing');
director.getScheduler().scheduleCallbackForTarget(ticker, function () {
    if (left < 0 && store.getItem('role.second') !== '') left = %(later)d;
    if (left === 0) {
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
    db = sqlite3.connect(os.path.join(writable, "jsb.sqlite"))
    keys = {key for (key,) in db.execute("SELECT key FROM data")}
    db.close()
    for label, client, ended in zip(("first", "second"), (first, second), ends):
        output = client.output()
        check(ended and client.code == 0, f"{label}: exit {client.code}: {output[-2000:]}")
        check(not sanitizer_reports(output), f"{label}: sanitizer reports: {output[-3000:]}")
        check_lines(label, output, once=[r"^store: c\d+ wrote \d+$"],
                    absent=["Error in", "Error initializing DB", "not saved"])
        for me, count in WROTE.findall(output):
            missing = [n for n in range(int(count)) if f"{me}:{n}" not in keys]
            check(not missing, f"{label}: {len(missing)} of its {count} keys are not in the store "
                               f"(first {missing[:5]})")
            check(int(count) >= (LATER if label == "first" else SECOND_FRAMES),
                  f"{label}: wrote only {count} keys")


if __name__ == "__main__":
    CASES.main()
