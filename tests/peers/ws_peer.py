#!/usr/bin/env python3
"""Loopback WebSocket peer for the WebSocket client's tests.

Runs under a python3 that imports the module `websockets` (Debian's
python3-websockets). Prints its port on the first line of standard output,
then serves on 127.0.0.1 until killed. What a connection gets depends on its
path:
  /echo          every message comes back as it came (text or binary)
  /fragments     one text "abcdef" sent as three frames ("ab", "cd", "ef"),
                 then one binary b"\\x01\\x02\\x03" as three frames, then echo
  /big           one binary message of 1 MiB (bytes i % 251), then one text
                 of 1 MiB of "x", then echo
  /close         the peer closes at once after the handshake
  /hold          the handshake waits until /release is fetched, then echo
  /burst         three texts "1", "2", "3" at once, then echo
  /masked        one text "hello" in a masked frame (as only a client may
                 send), then echo
  /masked-zero   the same with the mask key 0 (the payload as it is)
  /ping          pings with the payload "velmo"; once the matching pong has
                 come, sends the text "pong", then echo
  /close-4000    the peer closes at once with the code 4000
  /deaf          reads nothing (a Close goes unanswered) until /hear is
                 fetched, then echo
  /silent        the upgrade is never answered
  /trickle       the answer's status line, then a header line every 0.1 s,
                 without end
  /final         100 compressed texts "<i> " + FINAL_TEXT, each ending with
                 a final DEFLATE block (as zlib's Z_FINISH makes), over the
                 window of the messages before it when the context is kept;
                 then it waits for the close (refused without compression)
  /final-padded  the same, each followed by the header byte of an empty
                 stored block, as the compression's own example sends it
Plain HTTP GETs (no upgrade) are answered too:
  /release       releases every held handshake; body "released"
  /report        what the peer saw, one line each, in order:
                   "open <id> <path> <offered protocols or ->"
                   "frame <id> <opcode> <length> <fin 0|1> <first bytes hex>"
                 (opcode 1 text, 2 binary, 0 continuation; control frames
                 are left out)
                   "close <id> <code or ->" for each Close frame received
                   "closed <id> <code>" when the connection has ended: the
                 code of the client's Close, 1006 when none came
                   "extensions <id> <names agreed, or ->" after the handshake
                   "trickled <id> <header lines>" once /trickle's client went
                   "final <id> <kept|dropped> <window bits>" as /final
                 starts: whether the server's context is kept
  /hear          the deaf connections made so far read again; body "hearing"
  /reset         forgets the report; body "reset"
With "--tls CERT KEY" it speaks wss with that certificate. With
"--no-compression" it accepts no extension (by default it agrees to the
client's per-message compression); with "--no-context-takeover" it agrees
to it with server_no_context_takeover.
"""
import asyncio
import http
import ssl
import sys
import zlib

import websockets
from websockets.extensions.permessage_deflate import PerMessageDeflate, ServerPerMessageDeflateFactory
from websockets.legacy.server import WebSocketServerProtocol

FINAL_TEXT = "a sentence that every message repeats, so that it refers back to the one before"
FINAL_MESSAGES = 100

report = []
released = None
deaf = []
next_id = [0]


class RecordingProtocol(WebSocketServerProtocol):
    """Records every data frame as it arrives (after the extensions have
    decoded it), so tests see frames, not only joined messages."""

    conn_id = 0

    async def read_frame(self, max_size):
        frame = await super().read_frame(max_size)
        if frame.opcode in (0, 1, 2):
            report.append("frame %d %d %d %d %s" % (self.conn_id, frame.opcode, len(frame.data),
                                                     1 if frame.fin else 0, frame.data[:8].hex() or "-"))
        elif frame.opcode == 8:
            code = int.from_bytes(frame.data[:2], "big") if len(frame.data) >= 2 else None
            report.append("close %d %s" % (self.conn_id, "-" if code is None else code))
        return frame

    async def process_request(self, path, headers):
        if path == "/release":
            released.set()
            return http.HTTPStatus.OK, [("Connection", "close")], b"released"
        if path == "/report":
            body = ("".join(line + "\n" for line in report)).encode()
            return http.HTTPStatus.OK, [("Connection", "close")], body
        if path == "/hear":
            for waiting in deaf:
                waiting.set()
            deaf.clear()
            return http.HTTPStatus.OK, [("Connection", "close")], b"hearing"
        if path == "/reset":
            report.clear()
            return http.HTTPStatus.OK, [("Connection", "close")], b"reset"
        next_id[0] += 1
        self.conn_id = next_id[0]
        offered = headers.get("Sec-WebSocket-Protocol") or "-"
        report.append("open %d %s %s" % (self.conn_id, path, offered))
        if path == "/hold":
            await released.wait()
        elif path in ("/silent", "/trickle"):
            # The client ends it; until then the handshake waits here.
            if path == "/trickle":
                self.transport.write(b"HTTP/1.1 101 Switching Protocols\r\n")
            line = 0
            while not self.transport.is_closing():
                await asyncio.sleep(0.1)
                if path == "/trickle":
                    line += 1
                    self.transport.write(b"X-Trickle-%d: more\r\n" % line)
            if path == "/trickle":
                report.append("trickled %d %d" % (self.conn_id, line))
            return http.HTTPStatus.SERVICE_UNAVAILABLE, [], b""
        return None


async def echo(ws):
    async for message in ws:
        await ws.send(message)


def final_blocks(ws, padded):
    """Sends the /final messages as raw frames: each compressed on a stream of
    its own that ends with a final block, with the messages before it as its
    dictionary when the server's context is kept."""
    deflate = next((e for e in ws.extensions if isinstance(e, PerMessageDeflate)), None)
    if deflate is None:
        return False
    bits = deflate.local_max_window_bits or 15
    kept = not deflate.local_no_context_takeover
    report.append("final %d %s %d" % (ws.conn_id, "kept" if kept else "dropped", bits))
    history = b""
    for i in range(FINAL_MESSAGES):
        text = ("%d %s" % (i, FINAL_TEXT)).encode()
        window = history[-(1 << bits):]
        if kept and window:
            packer = zlib.compressobj(9, zlib.DEFLATED, -bits, zdict=window)
        else:
            packer = zlib.compressobj(9, zlib.DEFLATED, -bits)
        data = packer.compress(text) + packer.flush(zlib.Z_FINISH)
        if padded:
            data += b"\x00"
        history += text
        n = len(data)
        length = bytes([n]) if n < 126 else bytes([126]) + n.to_bytes(2, "big")
        ws.transport.write(b"\xc1" + length + data)
    return True


async def handler(ws, path):
    names = " ".join(e.name for e in ws.extensions) or "-"
    report.append("extensions %d %s" % (ws.conn_id, names))
    try:
        if path == "/fragments":
            await ws.send(iter(["ab", "cd", "ef"]))
            await ws.send(iter([b"\x01", b"\x02", b"\x03"]))
        elif path == "/big":
            await ws.send(bytes(i % 251 for i in range(1 << 20)))
            await ws.send("x" * (1 << 20))
        elif path == "/close":
            await ws.close()
            return
        elif path == "/close-4000":
            await ws.close(4000, "bye")
            return
        elif path == "/ping":
            pong = await ws.ping(b"velmo")
            await asyncio.wait_for(pong, 10)
            await ws.send("pong")
        elif path == "/burst":
            for text in ("1", "2", "3"):
                await ws.send(text)
        elif path in ("/masked", "/masked-zero"):
            key = b"\x01\x02\x03\x04" if path == "/masked" else bytes(4)
            payload = bytes(b ^ key[i % 4] for i, b in enumerate(b"hello"))
            ws.transport.write(b"\x81\x85" + key + payload)
        elif path in ("/final", "/final-padded"):
            # The library's own compressor keeps another context: nothing
            # more is sent.
            if final_blocks(ws, path == "/final-padded"):
                await ws.wait_closed()
            else:
                await ws.close(1003, "no compression")
            return
        elif path == "/deaf":
            ws.transport.pause_reading()
            hearing = asyncio.Event()
            deaf.append(hearing)
            await hearing.wait()
            ws.transport.resume_reading()
        await echo(ws)
    except websockets.ConnectionClosed:
        pass
    finally:
        await ws.wait_closed()
        report.append("closed %d %d" % (ws.conn_id, ws.close_code))


async def main():
    global released
    released = asyncio.Event()
    context = None
    compression = "deflate"
    extensions = None
    args = sys.argv[1:]
    while args:
        if args[0] == "--tls" and len(args) >= 3:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(args[1], args[2])
            args = args[3:]
        elif args[0] == "--no-compression":
            compression = None
            args = args[1:]
        elif args[0] == "--no-context-takeover":
            compression = None
            extensions = [ServerPerMessageDeflateFactory(server_no_context_takeover=True)]
            args = args[1:]
        else:
            sys.exit("unknown argument " + args[0])
    async with websockets.serve(handler, "127.0.0.1", 0, create_protocol=RecordingProtocol, ssl=context,
                                max_size=None, ping_interval=None, compression=compression,
                                extensions=extensions) as server:
        port = server.sockets[0].getsockname()[1]
        print(port, flush=True)
        await asyncio.Future()


if __name__ == "__main__":
    asyncio.run(main())
