#!/usr/bin/env python3
"""The client against a studio's own web server, Debian's nginx, started by
each case on 127.0.0.1 with a configuration of its own (client_support's
Nginx): what a game fetches with XMLHttpRequest and what the update engine
meets, each in the client run to its end.

  bom-json             a JSON file saved with a byte-order mark: its text
                       has no U+FEFF, JSON.parse reads it and responseType
                       "json" gives the object, on both request paths
  private-certificate  a staging server whose certificate a private
                       authority signed: status 0 and one line naming the
                       host and libcurl's reason; nginx serves nothing
  cut-transfer         400 KB at 60 KB/s with http.read_timeout_seconds at
                       1: status 0 and one line naming the URL, the bytes
                       received, the bound and its setting; the same file
                       served at full speed arrives whole, with no line
  update-head-405/501  an update server that answers HEAD with 405 (501):
                       one line says the size is unknown, and the update
                       is downloaded and installed (a window under Xvfb:
                       the confirm dialog's drawn button is clicked)
  update-head-403/404  one that answers HEAD with 403 (404): the probe
                       fails as before, and the network dialog waits

Usage: web_server_run.py --velmo VELMO CASE
"""
import json
import os
import re
import signal
import subprocess

from client_support import (NO_FRAME_LIMIT, Cases, Client, DialogClient, Nginx, Xvfb, check, check_lines,
                            skip_without_window_tools, until, update_package, write_files)

CASES = Cases("client.web-server-")

# What each request of a game reads in its callback, logged as one JSON line
# "web: NAME {...}"; the game ends once every request has answered.
GAME = r"""
var base = %s, requests = %s, left = requests.length;
requests.forEach(function (r) {
  var xhr = new XMLHttpRequest();
  function report() {
    var seen = {status: xhr.status, state: xhr.readyState};
    var text = xhr.responseText;
    seen.first = text.length ? text.charCodeAt(0) : -1;
    try { seen.parsed = JSON.parse(text); } catch (e) { seen.parseError = String(e); }
    var response = xhr.response;
    seen.response = response instanceof ArrayBuffer ? {bytes: response.byteLength} : response;
    log('web: ' + r.name + ' ' + JSON.stringify(seen));
    if (--left === 0) cc.Director.getInstance().end();
  }
  if (r.quick) {
    xhr.onreadystatechange = report;
    xhr.getRequest(base + r.path);
    return;
  }
  xhr.onreadystatechange = function () { if (xhr.readyState === 4) report(); };
  xhr.open('GET', base + r.path);
  if (r.type) xhr.responseType = r.type;
  xhr.send();
});
"""


def run_game(tmp, server, requests, settings=""):
    """The client, headless, on a bundle whose main.js makes the requests
    (name, path, type or quick) of the server and ends once each has
    answered; its exit code, its output and what each request read."""
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": GAME % (json.dumps(server.base), json.dumps(requests))})
    settings_file = write_files(os.path.join(tmp, "s"), {"run.settings": settings})
    client = Client(["--resources", bundle, "--writable", os.path.join(tmp, "w"), "--headless", "--frames",
                     NO_FRAME_LIMIT, "--settings", os.path.join(settings_file, "run.settings")])
    ended = client.end(90)
    check(ended, f"the game did not end: {client.output()[-3000:]}")
    output = client.output()
    seen = {}
    for m in re.finditer(r"^web: (\S+) (.*)$", output, re.MULTILINE):
        seen[m.group(1)] = json.loads(m.group(2))
    for r in requests:
        check(r["name"] in seen, f"the request {r['name']} never answered: {output[-3000:]}")
    return client.code, output, seen


# A level's settings as a Windows editor saves them: a byte-order mark, then
# the JSON and a CR LF.
LEVEL = {"level": 3, "name": "caf\u00e9", "waves": [1, 2, 3]}
BOM = b"\xef\xbb\xbf"


@CASES.case("bom-json")
def bom_json(tmp):
    server = Nginx(os.path.join(tmp, "nginx"))
    try:
        server.file("levels/level3.json", BOM + json.dumps(LEVEL).encode() + b"\r\n")
        server.file("levels/level3.txt", BOM + json.dumps(LEVEL).encode() + b"\r\n")
        code, output, seen = run_game(tmp, server, [
            {"name": "by-suffix", "path": "/levels/level3.json"},
            {"name": "json-type", "path": "/levels/level3.txt", "type": "json"},
            {"name": "text", "path": "/levels/level3.txt"},
            {"name": "quick", "path": "/levels/level3.txt", "quick": True}])
    finally:
        server.stop()
    check(code == 0, f"exit {code}: {output[-3000:]}")
    for name, result in seen.items():
        check(result["status"] == 200, f"{name}: status {result['status']}")
        check(result["first"] == ord("{"), f"{name}: the text begins with U+{result['first']:04X}")
        check(result.get("parsed") == LEVEL, f"{name}: JSON.parse gave {result.get('parsed')}, "
                                             f"{result.get('parseError')}")
    for name in ("by-suffix", "json-type"):
        check(seen.get(name, {}).get("response") == LEVEL, f"{name}: the response is {seen.get(name)}")
    check(isinstance(seen.get("text", {}).get("response"), str), f"text: the response is {seen.get('text')}")


def private_certificate_files(directory):
    """A private authority, and the certificate it signed for 127.0.0.1 and
    localhost, made by openssl: the (certificate, key) nginx serves."""
    os.makedirs(directory, exist_ok=True)
    at = lambda name: os.path.join(directory, name)  # noqa: E731
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    with open(at("san.ext"), "w") as f:
        f.write("subjectAltName = DNS:localhost, IP:127.0.0.1\n")
    for command in (["req", "-x509", *ec, "-subj", "/CN=Studio Staging CA", "-days", "2", "-keyout", at("ca.key"),
                     "-out", at("ca.pem")],
                    ["req", *ec, "-subj", "/CN=localhost", "-keyout", at("server.key"), "-out", at("server.csr")],
                    ["x509", "-req", "-in", at("server.csr"), "-CA", at("ca.pem"), "-CAkey", at("ca.key"),
                     "-CAcreateserial", "-days", "2", "-extfile", at("san.ext"), "-out", at("server.pem")]):
        subprocess.run(["openssl", *command], check=True, capture_output=True, timeout=60)
    return at("server.pem"), at("server.key")


@CASES.case("private-certificate")
def private_certificate(tmp):
    server = Nginx(os.path.join(tmp, "nginx"), tls=private_certificate_files(os.path.join(tmp, "tls")))
    try:
        server.file("levels/level3.json", json.dumps(LEVEL))
        server.base = server.base.replace("127.0.0.1", "localhost")
        code, output, seen = run_game(tmp, server, [{"name": "staging", "path": "/levels/level3.json"}])
        requests = server.requests()
    finally:
        server.stop()
    check(code == 0, f"exit {code}: {output[-3000:]}")
    check(seen.get("staging", {}).get("status") == 0 and seen["staging"]["state"] == 4,
          f"the request read {seen.get('staging')}")
    check_lines("private-certificate", output,
                once=[r"^Engine: HTTP client: the certificate of localhost is not trusted: SSL certificate problem: "
                      r"unable to get local issuer certificate$"])
    check(not requests, f"nginx served {requests}")


@CASES.case("cut-transfer")
def cut_transfer(tmp):
    size = 400 * 1024
    server = Nginx(os.path.join(tmp, "nginx"), "location /slow/ { limit_rate 60k; }")
    try:
        data = bytes(range(256)) * (size // 256)
        server.file("slow/level.bin", data)
        server.file("fast/level.bin", data)
        code, output, seen = run_game(tmp, server, [
            {"name": "slow", "path": "/slow/level.bin", "type": "arraybuffer"},
            {"name": "fast", "path": "/fast/level.bin", "type": "arraybuffer"}],
            "http.read_timeout_seconds = 1\n")
    finally:
        server.stop()
    check(code == 0, f"exit {code}: {output[-3000:]}")
    check(seen.get("slow", {}).get("status") == 0, f"slow: {seen.get('slow')}")
    fast = seen.get("fast", {})
    check(fast.get("status") == 200 and fast.get("response") == {"bytes": size}, f"fast: {fast}")
    line = (r"^Engine: HTTP client: " + re.escape(server.base + "/slow/level.bin") + r" was cut after (\d+) bytes "
            r"by the bound of 1 s on the whole transfer \(the http\.read_timeout_seconds setting\)$")
    check_lines("cut-transfer", output, once=[line], absent=[server.base + "/fast/"])
    received = [int(n) for n in re.findall(line, output, re.MULTILINE)]
    check(received and 0 < received[0] < size, f"bytes received {received}")


# The update cases: a bundle of version A without the dialogs' pictures, and
# nginx as the update server, answering every version query with B and
# serving B's package, whose main.js ends the game.
UPDATED_MAIN = "log('updated: version B booted');\ncc.Director.getInstance().end();\n"
CONFIRM = 'update: the confirm dialog ("发现新资源啦") waits for its button'
NETWORK_DIALOG = 'update: the network dialog ("提醒") waits for its button'


def update_server(tmp, head_status):
    server = Nginx(os.path.join(tmp, "nginx"),
                   'location = /TarvinixVersion/version.php { default_type text/plain; return 200 "B\\n"; }\n'
                   'location = /B/package.zip { if ($request_method = HEAD) { return %d; } }' % head_status)
    update_package(os.path.join(server.root, "B", "package.zip"),
                   [{"name": "main.js", "data": UPDATED_MAIN}, {"name": "version.velmo", "data": "B\n"}])
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": "log('bundle: booted');\n", "version.velmo": "A\n"})
    settings = write_files(os.path.join(tmp, "s"), {"update.settings": f'update.version_host = "{server.base}"\n'
                                                                       f'update.base_url = "{server.base}/"\n'})
    args = ["--resources", bundle, "--writable", os.path.join(tmp, "w"), "--settings",
            os.path.join(settings, "update.settings")]
    return server, args


def head_refused_installs(tmp, status):
    skip_without_window_tools()
    server, args = update_server(tmp, status)
    try:
        with Xvfb() as xvfb:
            client = DialogClient(xvfb, tmp, args, f"velmo-head-{status}-{os.getpid()}")
            booted = False
            try:
                # The confirm dialog, or the network dialog of a failed probe.
                until(lambda: client.seen(CONFIRM) or client.seen(NETWORK_DIALOG) or not client.running(), 60)
                if check(client.seen(CONFIRM), f"no confirm dialog: {client.output()[-3000:]}") and \
                        client.click_when_shown(DialogClient.STANDIN_BUTTON, DialogClient.STANDIN_FACE,
                                                "the confirm dialog"):
                    booted = check(client.wait_for("updated: version B booted"),
                                   f"the update did not boot: {client.output()[-3000:]}")
            finally:
                if not booted:
                    client.signal(signal.SIGTERM)
                check(client.end(60), "the client did not end")
        requests = server.requests()
    finally:
        server.stop()
    output = client.output()
    check(client.code == 0, f"exit {client.code}: {output[-3000:]}")
    check_lines(f"head-{status}", output,
                once=[r"^Engine: update: the server answers the probe of " + re.escape(server.base) +
                      r"/B/package\.zip \(HEAD\) with status %d; its size is unknown$" % status],
                absent=["network dialog", "bundle: booted", "update: the probe of"])
    version = os.path.join(tmp, "w", "tmpdir", "version.velmo")
    check(os.path.exists(version) and open(version).read() == "B\n", "version B is not installed")
    heads = [r for r in requests if '"HEAD /B/package.zip ' in r]
    gets = [r for r in requests if '"GET /B/package.zip ' in r]
    check(len(heads) == 1 and f'" {status} ' in heads[0], f"the probes nginx answered: {heads}")
    check(len(gets) == 1 and '" 200 ' in gets[0], f"the downloads nginx served: {gets}")


def head_refused_fails(tmp, status):
    server, args = update_server(tmp, status)
    try:
        client = Client(args + ["--headless", "--frames", NO_FRAME_LIMIT])
        try:
            check(client.wait_for(NETWORK_DIALOG), f"no network dialog: {client.output()[-3000:]}")
        finally:
            client.signal(signal.SIGTERM)
            ended = client.end(60)
    finally:
        server.stop()
    output = client.output()
    check(ended and client.code == 0, f"exit {client.code}: {output[-3000:]}")
    # The check and its one silent retry each fail at the probe.
    probe = r"^Engine: update: the probe of " + re.escape(server.base) + r"/B/package\.zip failed \(.*, status %d\)$"
    found = re.findall(probe % status, output, re.MULTILINE)
    check(len(found) == 2, f"wanted /{probe % status}/ twice, found {found}: {output[-3000:]}")
    check_lines(f"head-{status}", output, once=[re.escape("Engine: " + NETWORK_DIALOG)],
                absent=["its size is unknown", "Load main.js", "confirm dialog"])


for refused in (405, 501):
    CASES.add("update-head-%d" % refused, head_refused_installs, refused)
for refused in (403, 404):
    CASES.add("update-head-%d" % refused, head_refused_fails, refused)


if __name__ == "__main__":
    CASES.main()
