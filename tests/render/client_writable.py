#!/usr/bin/env python3
"""Where a game keeps its saves, as players and studios meet it: the client
run headless on small bundles, without --writable, under an XDG_DATA_HOME
of the row's own.

Each bundle's game writes to the three stores a game shares most easily:
its encrypted database (through sqlite, under the bundle's own passphrase),
sys.localStorage, and the download directory tmpdir (a picture saved
there, found again through the search paths). Before writing it prints what
it finds of every game's writes, so a run shows whose saves it sees.

A row is a scenario: a name; its bundles (name -> place under the row's
directory, and an app.game_id or none); what lies in the data directory
before the first run ("old": the stores an earlier version kept in velmo/
itself); and its steps, run in order. A step: the bundle it runs (after
moving it, when "move" names a new place), extra arguments, the exit code,
the writable directory the game must report ("dir": a bundle's own
directory by the bundle's name, "velmo/<id>" or an absolute path), whose
saves the game must see ("sees": the names of the games whose database
rows, local keys and tmpdir pictures it finds), the lines that must appear
exactly once ("once") and those that must not ("absent"), as regular
expressions over stdout and stderr together, and checks of the files
afterwards ("check": a function of the row's state giving failures). A row
with "old" also checks that nothing of velmo/ itself changed, byte for
byte, after each step.

kept-names: every name a game's run leaves in its own directory (its
stores and its screenshot, as the client writes them) is refused as a game
id, naming the key and the store, and nothing is written.

Usage: client_writable.py --velmo VELMO ROW
"""
import hashlib
import json
import os
import re
import shutil

from client_support import Cases, check_lines, fail, headless_env, run_client, write_files

CASES = Cases("client.writable-")

GAMES = ["one", "two", "moved"]

# The game: the writable directory it was given, whose saves it finds, then
# its own saves; a database it cannot open (another game's, under another
# passphrase) is reported and the other stores are still looked at. The picture is saved into tmpdir and looked for by name,
# which the search paths (tmpdir first) resolve.
GAME = r"""
var fu = cc.FileUtils.getInstance();
var who = fu.getStringFromFile('who.txt');
var games = %s;
log('game: writable ' + fu.getWritablePath());
try {
  sqlite.update(1, 'CREATE TABLE IF NOT EXISTS saves (who TEXT)');
  var rows = JSON.parse(sqlite.query(1, 'SELECT who FROM saves ORDER BY rowid'));
  log('game: db [' + rows.map(function (r) { return r.who; }).join(',') + ']');
  sqlite.update(1, "INSERT INTO saves VALUES ('" + who + "')");
} catch (e) {
  log('game: db refused: ' + e.message);
}
log('game: local [' + games.filter(function (g) { return sys.localStorage.getItem(g) !== ''; }).join(',') + ']');
log('game: tmp [' + games.filter(function (g) {
  var name = 'mark-' + g + '.png';
  return fu.fullPathForFilename(name) !== name;
}).join(',') + ']');
sys.localStorage.setItem(who, 'here');
var picture = cc.RenderTexture.create(4, 4);
log('game: mark ' + picture.saveToFile(fu.getWritablePath() + 'tmpdir/mark-' + who + '.png'));
""" % json.dumps(GAMES)

# What an earlier version left in velmo/ itself: every store a game keeps.
OLD_STORES = {
    "game_enc.db": b"SQLite format 3\0old game's database" + bytes(range(256)),
    "config_enc.db": b"old configuration" + bytes(range(255, -1, -1)),
    "jsb.sqlite": b"SQLite format 3\0old local store",
    "UserDefaults.plist": b'<?xml version="1.0"?><plist version="1.0"><dict><key>1.0</key><true/></dict></plist>',
    "platform-services.jsonl": b'{"service":"analytics","call":"startSession","keyed":"true"}\n',
    "screenshot.png": b"\x89PNG old",
    "tmpdir/main.js": b"log('an old update');\n",
    "tmpdir/res/a.png": b"\x89PNG old update",
}

DERIVED = (r"^Engine: writable: the bundle sets no app\.game_id, so its saves go to {dir}, named after the "
           r"bundle's place \(moved elsewhere, it starts afresh\); a studio should set app\.game_id in its "
           r"velmo\.settings$")
OLD_LINE = (r"^Engine: writable: {velmo} holds saves from before each game had a directory of its own; they "
            r"stay there, untouched, and this game keeps its own in {dir} \(--writable {velmo} keeps using the "
            r"old ones\)$")
ANY_DERIVED = r"writable: the bundle sets no app\.game_id"
ANY_OLD = r"holds saves from before each game had a directory of its own"
REFUSED = (r'^velmo: setting app\.game_id = {shown} is not a game id \(1 to 64 letters, digits, "\.", "_" or '
           r'"-", not "\." or "\.\."\): {why}$')


def fnv1a64(data):
    h = 14695981039346656037
    for b in data:
        h = ((h ^ b) * 1099511628211) & (2 ** 64 - 1)
    return h


def derived_id(place):
    """The name a bundle without an id gets, worked out apart from the
    client: its last directory name, "-", 8 hex digits of FNV-1a 64."""
    path = os.path.realpath(place)
    name = re.sub(r"[^A-Za-z0-9._-]", "_", os.path.basename(path))[:55] or "bundle"
    return ("%s-%016x" % (name, fnv1a64(path.encode())))[:len(name) + 9]


def tree_hashes(root, skip=()):
    """Every file and directory under root with its bytes' SHA-256 (a
    directory as "dir"), leaving out the top-level names in skip."""
    out = {}
    for dirpath, dirnames, names in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel == ".":
            dirnames[:] = [d for d in dirnames if d not in skip]
        for d in dirnames:
            out[os.path.normpath(os.path.join(rel, d))] = "dir"
        for n in names:
            with open(os.path.join(dirpath, n), "rb") as f:
                out[os.path.normpath(os.path.join(rel, n))] = hashlib.sha256(f.read()).hexdigest()
    return out


def old_names(row):
    return {name.split("/")[0] for name in row.get("old", {})}


def old_hashes(state, row):
    """The hashes of what an earlier version left in velmo/ itself (every
    game's own directory left out), or None for a row without it."""
    if not row.get("old"):
        return None
    return tree_hashes(state.velmo, skip=set(os.listdir(state.velmo)) - old_names(row))


class State:
    """A row's directories: its data directory (XDG_DATA_HOME), its bundles
    and where each lies now."""

    def __init__(self, tmp, row):
        self.root = os.path.join(tmp, row["name"])
        self.data = os.path.join(self.root, "data")
        self.velmo = os.path.join(self.data, "velmo") + "/"
        os.makedirs(self.data)
        self.places = {}
        self.ids = {}
        for name, (place, game_id) in row["bundles"].items():
            path = os.path.join(self.root, place)
            write_files(path, {"main.js": GAME, "who.txt": name,
                               "velmo.settings": 'database.passphrase = "passphrase of %s"\n' % name +
                                                 ("" if game_id is None else "app.game_id = %s\n" % game_id)})
            self.places[name] = path
            self.ids[name] = game_id

    def own(self, name):
        """The directory the client must choose for the bundle."""
        game_id = self.ids[name]
        if game_id is None:
            game_id = derived_id(self.places[name])
        return self.velmo + game_id.strip('"') + "/"

    def resolve(self, spec):
        if spec.startswith("/"):
            return spec
        if spec.startswith("velmo/"):
            return self.velmo + spec[len("velmo/"):]
        if spec.startswith("row/"):
            return os.path.join(self.root, spec[len("row/"):])
        return self.own(spec)


def seen(output, store):
    found = re.findall(r"game: %s \[([^\]]*)\]" % store, output)
    return found[0].split(",") if len(found) == 1 and found[0] else ([] if len(found) == 1 else None)


def run_step(state, row, index, step):
    label = "%s step %d (%s)" % (row["name"], index + 1, step.get("what", step["bundle"]))
    bundle = step["bundle"]
    if "move" in step:
        target = os.path.join(state.root, step["move"])
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.move(state.places[bundle], target)
        state.places[bundle] = target
    args = ["--resources", state.places[bundle], "--headless", "--size", "320x240"]
    args += step.get("args", ["--frames", "4"])
    args = [state.resolve(a[len("@"):]) if a.startswith("@") else a for a in args]
    env = headless_env(dict(XDG_DATA_HOME=state.data, **step.get("env", {})))
    before = old_hashes(state, row)
    r = run_client(args, env)
    output = r.stdout + r.stderr
    code = step.get("code", 0)
    if r.returncode != code:
        fail(f"{label}: exit {r.returncode}, wanted {code}: {output[-3000:]}")
    directory = state.resolve(step["dir"]) if "dir" in step else None
    values = {"dir": re.escape(directory or ""), "velmo": re.escape(state.velmo)}
    check_lines(label, output, once=[p.format(**values) for p in step.get("once", [])],
                absent=[re.compile(p.format(**values), re.MULTILINE) for p in step.get("absent", [])])
    if directory is not None:
        reported = re.findall(r"game: writable (\S*)$", output, re.MULTILINE)
        if reported != [directory]:
            fail(f"{label}: the game was given {reported}, wanted [{directory}]")
        for store in ["game_enc.db", "jsb.sqlite", "UserDefaults.plist", "platform-services.jsonl",
                      "tmpdir/mark-%s.png" % bundle]:
            if not os.path.isfile(os.path.join(directory, store)):
                fail(f"{label}: no {store} in {directory}")
        if "game: mark true" not in output:
            fail(f"{label}: the game's picture was not saved: {output[-2000:]}")
    if "sees" in step:
        for store in ["db", "local", "tmp"]:
            got = seen(output, store)
            if got != step["sees"]:
                fail(f"{label}: the game found the {store} saves of {got}, wanted {step['sees']}")
    for problem in step.get("check", lambda s: [])(state):
        fail(f"{label}: {problem}")
    if before is not None:
        after = old_hashes(state, row)
        if after != before:
            changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
            fail(f"{label}: velmo/ itself changed: {changed}")


def only_games_of(*names):
    """A check: the data directory holds the own directories of these
    bundles and nothing else (no shared store in velmo/ itself)."""
    def check(state):
        want = sorted(os.path.basename(state.own(n).rstrip("/")) for n in names)
        got = sorted(os.listdir(state.velmo))
        return [] if got == want else [f"velmo/ holds {got}, wanted {want}"]
    return check


def nothing_in_data(state):
    made = [os.path.join(d, n) for d, ds, ns in os.walk(state.data) for n in ds + ns]
    return [] if not made else [f"the data directory was written to: {made}"]


REFUSED_IDS = [
    # value in the settings file, as shown, why
    ('""', '""', "it is empty"),
    ('"%s"' % ("x" * 65), '"%s"' % ("x" * 65), "it is 65 characters long"),
    ('".."', '"\\.\\."', 'it is "\\.\\."'),
    ('"."', '"\\."', 'it is "\\."'),
    ('"a/b"', '"a/b"', 'it holds "/"'),
    ('"a b"', '"a b"', 'it holds " "'),
    # A store's name: the game's directory would be that store of velmo/'s
    # old saves.
    ('"tmpdir"', '"tmpdir"', r"it is a name the client keeps in the writable directory \(the download directory of "
                             r"updates\)"),
    # A side file SQLite keeps beside a store: beside an earlier version's
    # store of that name, a directory of it makes the store unreadable.
    ('"jsb.sqlite-journal"', '"jsb\\.sqlite-journal"', r"it is a name the client keeps in the writable directory "
                                                       r"\(the rollback journal of the local store of "
                                                       r"sys\.localStorage\)"),
    ('"jsb.sqlite-wal"', '"jsb\\.sqlite-wal"', r"it is a name the client keeps in the writable directory \(the "
                                               r"write-ahead log of the local store of sys\.localStorage\)"),
    ('"game_enc.db-shm"', '"game_enc\\.db-shm"', r"it is a name the client keeps in the writable directory \(the "
                                                 r"write-ahead log's index of the game database\)"),
]

ROWS = [
    # Two bundles of one name in two prefixes, neither naming an id: each
    # gets its own directory and sees only its own saves; run again, the
    # first finds its own. The first run, without --frames, writes its
    # default screenshot into its own directory.
    {"name": "two-bundles",
     "bundles": {"one": ("first/bin/Resources", None), "two": ("second/bin/Resources", None)},
     "steps": [
         {"bundle": "one", "what": "first start, default frames", "args": [], "dir": "one", "sees": [],
          "once": [DERIVED, r"^screenshot: {dir}screenshot\.png$"], "absent": [ANY_OLD],
          "check": lambda s: [] if os.path.isfile(s.own("one") + "screenshot.png") else ["no screenshot"]},
         {"bundle": "two", "dir": "two", "sees": [], "once": [DERIVED], "absent": [ANY_OLD],
          "check": only_games_of("one", "two")},
         {"bundle": "one", "what": "second start", "dir": "one", "sees": ["one"], "once": [DERIVED],
          "absent": [ANY_OLD], "check": only_games_of("one", "two")},
         {"bundle": "two", "what": "second start", "dir": "two", "sees": ["two"], "once": [DERIVED]},
     ]},
    # A bundle that names its game keeps its saves when moved.
    {"name": "moved-id",
     "bundles": {"moved": ("install/Resources", '"moved.game_1"')},
     "steps": [
         {"bundle": "moved", "dir": "velmo/moved.game_1/", "sees": [], "absent": [ANY_DERIVED, ANY_OLD]},
         {"bundle": "moved", "what": "moved", "move": "elsewhere/other/Resources", "dir": "velmo/moved.game_1/",
          "sees": ["moved"], "absent": [ANY_DERIVED, ANY_OLD], "check": only_games_of("moved")},
     ]},
    # Ids that are no name: each stops the start with the key named, and
    # nothing is written; the environment's value and a run with --writable
    # are refused alike.
    {"name": "refused-ids",
     "bundles": dict({"bad%d" % i: ("bad%d/Resources" % i, value) for i, (value, _, _) in enumerate(REFUSED_IDS)},
                     good=("good/Resources", '"good"')),
     "steps": [{"bundle": "bad%d" % i, "what": value, "code": 2, "check": nothing_in_data,
                "once": [REFUSED.format(shown=shown, why=why)], "absent": ["game: "]}
               for i, (value, shown, why) in enumerate(REFUSED_IDS)] + [
         {"bundle": "good", "what": "from the environment", "env": {"VELMO_APP__GAME_ID": "../up"}, "code": 2,
          "check": nothing_in_data, "once": [REFUSED.format(shown='"\\.\\./up"', why='it holds "/"')]},
         {"bundle": "bad4", "what": "with --writable", "args": ["--writable", "@row/w", "--frames", "4"],
          "code": 2, "check": lambda s: nothing_in_data(s) + (["--writable was made"] if os.path.exists(
              s.resolve("row/w")) else []), "once": [REFUSED.format(shown='"a/b"', why='it holds "/"')]},
     ]},
    # Beside the shared velmo/ of an earlier version: its stores stay byte
    # for byte; the first start of each game without a directory says how
    # to keep using them, once, and a later start says nothing.
    {"name": "old-saves", "old": OLD_STORES,
     "bundles": {"one": ("first/Resources", None), "two": ("second/Resources", '"second-game"')},
     "steps": [
         {"bundle": "one", "dir": "one", "sees": [], "once": [OLD_LINE, DERIVED]},
         {"bundle": "one", "what": "second start", "dir": "one", "sees": ["one"], "once": [DERIVED],
          "absent": [ANY_OLD]},
         {"bundle": "two", "dir": "velmo/second-game/", "sees": [], "once": [OLD_LINE], "absent": [ANY_DERIVED]},
     ]},
    # --writable keeps its meaning: the directory given, no id added, no
    # line of the above, nothing in the data directory, even beside an old
    # velmo/ and with no id.
    {"name": "option", "old": OLD_STORES,
     "bundles": {"one": ("first/Resources", None), "two": ("second/Resources", '"named"')},
     "steps": [
         {"bundle": "one", "args": ["--writable", "@row/w1", "--frames", "4"], "dir": "row/w1/", "sees": [],
          "absent": [ANY_DERIVED, ANY_OLD],
          "check": lambda s: [] if set(os.listdir(s.velmo)) == old_names({"old": OLD_STORES})
          else [f"velmo/ holds {sorted(os.listdir(s.velmo))}"]},
         {"bundle": "two", "args": ["--writable", "@row/w2", "--frames", "4"], "dir": "row/w2/", "sees": [],
          "absent": [ANY_DERIVED, ANY_OLD],
          "check": lambda s: [] if not os.path.exists(s.resolve("row/w2/named")) else ["the id was added"]},
     ]},
]


def run_row(tmp, row):
    state = State(tmp, row)
    if "old" in row:
        write_files(state.velmo, row["old"])
    for index, step in enumerate(row["steps"]):
        run_step(state, row, index, step)


for row in ROWS:
    CASES.add(row["name"], run_row, row)


KEPT = r"it is a name the client keeps in the writable directory \([^)]+\)"


@CASES.case("kept-names")
def kept_names(tmp):
    data = os.path.join(tmp, "data")
    game = write_files(os.path.join(tmp, "game"), {"main.js": GAME, "who.txt": "one",
                                                   "velmo.settings": 'database.passphrase = "p"\napp.game_id = first\n'})
    env = headless_env({"XDG_DATA_HOME": data})
    r = run_client(["--resources", game, "--headless", "--size", "320x240"], env)
    if r.returncode != 0 or "game: mark true" not in r.stdout + r.stderr:
        fail(f"the game's run: exit {r.returncode}: {(r.stdout + r.stderr)[-3000:]}")
        return
    names = sorted(os.listdir(os.path.join(data, "velmo", "first")))
    print("the game's directory holds", names)
    for name in names:
        bundle = write_files(os.path.join(tmp, "b-" + name), {"main.js": GAME, "who.txt": "two",
                                                              "velmo.settings": 'app.game_id = "%s"\n' % name})
        before = tree_hashes(data)
        r = run_client(["--resources", bundle, "--headless", "--size", "320x240", "--frames", "4"], env)
        output = r.stdout + r.stderr
        if r.returncode != 2:
            fail(f"{name}: exit {r.returncode}, wanted 2: {output[-3000:]}")
        check_lines(name, output, once=[REFUSED.format(shown=re.escape('"%s"' % name), why=KEPT)],
                    absent=["game: "])
        if tree_hashes(data) != before:
            fail(f"{name}: the data directory was written to")

if __name__ == "__main__":
    CASES.main()
