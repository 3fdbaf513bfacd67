#!/usr/bin/env python3
"""A game whose updates ship its databases, played over six starts as a
player meets it: the bundle of version 1.0.0 is offered 1.0.1, whose package
carries a game_enc.db and a config_enc.db; the player accepts it in a window
under Xvfb (the confirm dialog's plain stand-in button) and plays six rounds,
each booted again through util.showUpdate(): a potion bought and sold, a gem
bought (paid for in localStorage), a visit row, the round in the
configuration database. Headless starts follow: the second sees its six
rounds and plays three more, the third sees all nine. The fourth, in a
window, sees them too; between levels (a tap) the server offers 1.0.2, with
new copies of both databases, and the player takes it through the next
util.showUpdate(). The fifth start is that update's first: both databases
are its copies, whole, and one round is played; the sixth still holds that
round. Each boot logs what the game's database API reads; every start ends
by the game's own director.end() with exit code 0 and no sanitizer report.

Usage: database_update_run.py --velmo VELMO rounds
"""
import base64
import json
import os
import re
import subprocess

from client_support import (NO_FRAME_LIMIT, Cases, Client, DialogClient, UpdateServer, Xvfb, check, check_lines,
                            headless_env, sanitizer_reports, skip_without_window_tools, write_files)

CASES = Cases("client.database-update-")
PASSPHRASE = "database-update-test-passphrase-0123456789"
CONFIRM = 'update: the confirm dialog ("发现新资源啦") waits for its button'

MAIN_JS = r"""
var plan = JSON.parse(cc.FileUtils.getInstance().getStringFromFile('plan.json'));
var store = sys.localStorage;
var round = Number(store.getItem('round') || 0);
var paid = Number(store.getItem('gems_paid') || 0);
function one(db, sql) {
    var rows = JSON.parse(sqlite.query(db, sql));
    return rows.length ? rows[0] : {};
}
log('boot: ' + JSON.stringify({
    game: one(1, 'SELECT name FROM origin').name,
    config: one(3, 'SELECT name FROM origin').name,
    visits: one(1, 'SELECT count(*) AS n FROM visits').n,
    gems: one(1, "SELECT count(*) AS n FROM inventory WHERE item = 'gem'").n,
    potions: one(1, "SELECT count(*) AS n FROM inventory WHERE item = 'potion'").n,
    last: Number(one(3, "SELECT value FROM options WHERE key = 'last_round'").value),
    paid: paid,
    round: round
}));

function play() {
    round += 1;
    sqlite.update(1, "INSERT INTO inventory(item) VALUES('potion')");
    sqlite.update(1, "DELETE FROM inventory WHERE id = (SELECT max(id) FROM inventory WHERE item = 'potion')");
    sqlite.update(1, "INSERT INTO inventory(item) VALUES('gem')");
    store.setItem('gems_paid', String(paid + 1));
    sqlite.update(1, 'INSERT INTO visits(round) VALUES(' + round + ')');
    sqlite.update(3, "UPDATE options SET value = '" + round + "' WHERE key = 'last_round'");
    store.setItem('round', String(round));
    log('game: round ' + round + ' played');
    util.showUpdate();
}

var director = cc.Director.getInstance();
var scene = cc.Scene.create();
var layer = cc.Layer.create();
scene.addChild(layer);
if (director.getRunningScene()) director.replaceScene(scene); else director.runWithScene(scene);
var played = false;
function once() {
    if (!played) {
        played = true;
        play();
    }
}
if (round >= plan.rounds) {
    log('game: done');
    director.end();
} else if (plan.tap) {
    layer.setTouchEnabled(true);
    layer.onTouchesBegan = once;
    // Said from the scene's first tick: the scene has entered by then, so
    // its layer takes touches and a tap that follows the line is heard.
    var waiting = false;
    scene.schedule(function () {
        if (!waiting) {
            waiting = true;
            log('game: waiting for a tap');
        }
    }, 0);
} else {
    scene.schedule(once, 0);
}
"""

# Each version's databases: the game's shop, inventory and visits, and the
# configuration's options, with the version in both origins.
GAME_SQL = """CREATE TABLE origin(name TEXT); INSERT INTO origin VALUES('{v}');
CREATE TABLE shop(item TEXT PRIMARY KEY, price INTEGER); INSERT INTO shop VALUES('potion', {p}), ('gem', 50);
CREATE TABLE inventory(id INTEGER PRIMARY KEY, item TEXT);
CREATE TABLE visits(id INTEGER PRIMARY KEY, round INTEGER);"""
CONFIG_SQL = """CREATE TABLE origin(name TEXT); INSERT INTO origin VALUES('{v}');
CREATE TABLE options(key TEXT PRIMARY KEY, value TEXT);
INSERT INTO options VALUES('last_round', '0'), ('music', 'on');"""


def database(path, sql):
    """The encrypted database sql makes at path, as base64."""
    made = subprocess.run(["sqlcipher", "-bail", path], input=f"PRAGMA key = '{PASSPHRASE}';\n{sql}\n", text=True,
                          capture_output=True, timeout=30)
    check(made.returncode == 0, f"sqlcipher: {made.stderr}")
    with open(path, "rb") as f:
        return base64.b64encode(f.read()).decode()


def package(server, tmp, version, price):
    """The package of version: its game and configuration databases and its
    version file."""
    entries = [{"name": name, "base64": database(os.path.join(tmp, f"{version}-{name}"),
                                                 sql.format(v=version, p=price))}
               for name, sql in (("game_enc.db", GAME_SQL), ("config_enc.db", CONFIG_SQL))]
    return {"file": server.package(version, entries + [{"name": "version.velmo", "data": version + "\n"}])}


def state(version, base, round_):
    """What a boot reads after round_ rounds, in databases that version's
    copies started base rounds in."""
    rows = round_ - base
    return {"game": version, "config": version, "visits": rows, "gems": rows, "potions": 0,
            "last": round_ if rows else 0, "paid": round_, "round": round_}


def boots(output):
    return [json.loads(m.group(1)) for m in re.finditer(r"^boot: (\{.*\})$", output, re.MULTILINE)]


def accept_update(client):
    """Clicks the confirm dialog's button once it is drawn; whether its
    callback was heard."""
    if not check(client.wait_for(CONFIRM, 60), f"no confirm dialog: {client.output()[-2000:]}"):
        return False
    mark = len(client.lines)
    if not client.click_when_shown(DialogClient.STANDIN_BUTTON, DialogClient.STANDIN_FACE, "the confirm dialog"):
        return False
    # Generous: a sanitizer build on a loaded machine may take long to
    # handle the click.
    return check(client.wait_for("sure callback", 60, since=mark),
                 f"the confirm dialog's button did not answer: {client.output()[-2000:]}")


@CASES.case("rounds", timeout=300)
def rounds(tmp):
    skip_without_window_tools()
    bundle = write_files(os.path.join(tmp, "b"), {
        "main.js": MAIN_JS, "version.velmo": "1.0.0\n",
        "velmo.settings": f'database.passphrase = "{PASSPHRASE}"\n'})
    writable = os.path.join(tmp, "w")
    server = UpdateServer(tmp)
    server.offer(package(server, tmp, "1.0.1", 5), {"1.0.0": "1.0.1", "1.0.1": "1.0.1"}, "1.0.1")
    second = package(server, tmp, "1.0.2", 7)
    args = ["--resources", bundle, "--writable", writable, "--settings", server.settings]
    env = headless_env({"ALSOFT_DRIVERS": "null"})

    def plan(rounds_, after_tap=False):
        """What the game does at each boot of the next start: a round until
        rounds_ are played (the first after a tap), then its end."""
        with open(os.path.join(bundle, "plan.json"), "w") as f:
            json.dump({"rounds": rounds_, "tap": after_tap}, f)

    def ended(label, client, wanted):
        """The start's end by the game itself, and what its boots read."""
        ran = client.end(120)
        out = client.output()
        check(ran and client.code == 0, f"{label}: exit {client.code}: {out[-3000:]}")
        check(not sanitizer_reports(out), f"{label}: a sanitizer report: {out[-3000:]}")
        check_lines(label, out, once=(r"game: done$",),
                    absent=("jsb: ERROR", "TempManager:", re.compile(r"main\.js:[0-9]+:")))
        found = boots(out)
        check(found == wanted, f"{label}: the boots read {found}, wanted {wanted}")

    def headless(label, rounds_, wanted):
        plan(rounds_)
        ended(label, Client(args + ["--headless", "--frames", NO_FRAME_LIMIT], env), wanted)

    try:
        with Xvfb() as xvfb:
            label = "start 1 (update 1.0.1)"
            plan(6)
            client = DialogClient(xvfb, tmp, args, f"velmo-database-update-{os.getpid()}",
                                  extra={"ALSOFT_DRIVERS": "null"})
            try:
                if client.window:
                    accept_update(client)
            finally:
                ended(label, client, [state("1.0.1", 0, r) for r in range(7)])

            # The rows of the six rounds, and the three after, over three starts.
            headless("start 2", 9, [state("1.0.1", 0, r) for r in range(6, 10)])
            headless("start 3", 9, [state("1.0.1", 0, 9)])

            label = "start 4 (update 1.0.2 between levels)"
            plan(10, after_tap=True)
            client = DialogClient(xvfb, tmp, args, f"velmo-database-update-{os.getpid()}-4",
                                  extra={"ALSOFT_DRIVERS": "null"})
            try:
                if client.window and check(client.wait_for("game: waiting for a tap", 60),
                                           f"{label}: the game did not wait: {client.output()[-2000:]}"):
                    server.offer(second, {"1.0.1": "1.0.2", "1.0.2": "1.0.2"}, "1.0.2")
                    # One tap at the window's middle: the line said touches are live.
                    mark = len(client.lines)
                    client.xvfb.click(client.window, client.size[0] // 2, client.size[1] // 2, client.env)
                    tapped = client.wait_for("game: round 10 played", 60, since=mark)
                    check(tapped, f"{label}: the tap was not heard: {client.output()[-2000:]}")
                    if tapped:
                        accept_update(client)
            finally:
                # This process keeps the copies it opened; the update's are
                # put in place at the next start.
                ended(label, client, [state("1.0.1", 0, 9), state("1.0.1", 0, 10)])

        # The update's copies replace the working ones once, at its first
        # start, and are kept after.
        headless("start 5 (the first of 1.0.2)", 11, [state("1.0.2", 10, 10), state("1.0.2", 10, 11)])
        headless("start 6", 11, [state("1.0.2", 10, 11)])
        gets = [r["path"] for r in server.requests("GET ") if r["path"].endswith(".zip")]
        check(gets == ["/1.0.1/package.zip", "/1.0.2/package.zip"], f"package downloads {gets}")
    finally:
        server.stop()


if __name__ == "__main__":
    CASES.main()
