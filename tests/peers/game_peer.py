#!/usr/bin/env python3
"""A game-server peer for the socket tests, on 127.0.0.1.

Frames: a 4-byte big-endian length that counts itself, then a gzip stream of
the message text. Listens on an ephemeral port, prints "PORT <n>" once ready,
and runs until its standard input closes.

Every text the client sends is echoed back as a frame of its own, except
commands, which start with "!":
  !raw <hex>         send these bytes as they are (malformed frames)
  !repeat <n> <c>    send a frame whose text is the character c n times
  !flood <k> <n>     send k frames, each of the character "f" n times
  !trailing <text>   send a frame whose gzip stream is followed by extra bytes
  !truncated <text>  send a frame whose gzip stream lacks its trailer
  !exact <n>         send "len <k>", then a frame exactly n bytes long whose
                     text is k times "x"
  !close             close the connection
A frame that is not one gzip stream is answered with "!bad"; a length above
102,400 closes the connection at once, without reading the body.
"""

import asyncio
import gzip
import struct
import sys
import zlib

MAX_FRAME = 102400


def frame(text: bytes) -> bytes:
    body = gzip.compress(text)
    return struct.pack(">I", len(body) + 4) + body


def strict_gunzip(body: bytes):
    """The text of exactly one gzip stream, or None."""
    d = zlib.decompressobj(16 + zlib.MAX_WBITS)
    try:
        text = d.decompress(body)
    except zlib.error:
        return None
    if not d.eof or d.unused_data:
        return None
    if gzip.decompress(body) != text:
        return None
    return text


def exact_frame(n: int):
    body_len = n - 4
    for k in range(body_len, 0, -1):
        body = gzip.compress(b"x" * k, compresslevel=0)
        if len(body) == body_len:
            return k, struct.pack(">I", n) + body
        if len(body) < body_len:
            break
    raise ValueError("no text gives a frame of %d bytes" % n)


async def command(text: bytes, writer: asyncio.StreamWriter) -> bool:
    """Runs a command; False when the connection is to close."""
    name, _, arg = text.partition(b" ")
    if name == b"!raw":
        writer.write(bytes.fromhex(arg.decode()))
    elif name == b"!repeat":
        count, char = arg.split(b" ", 1)
        writer.write(frame(char * int(count)))
    elif name == b"!flood":
        count, size = arg.split(b" ", 1)
        for _ in range(int(count)):
            writer.write(frame(b"f" * int(size)))
            await writer.drain()
    elif name == b"!trailing":
        body = gzip.compress(arg) + b"xyz"
        writer.write(struct.pack(">I", len(body) + 4) + body)
    elif name == b"!truncated":
        body = gzip.compress(arg)[:-8]
        writer.write(struct.pack(">I", len(body) + 4) + body)
    elif name == b"!exact":
        k, data = exact_frame(int(arg))
        writer.write(frame(b"len %d" % k) + data)
    elif name == b"!close":
        return False
    else:
        writer.write(frame(b"!unknown"))
    await writer.drain()
    return True


async def serve(reader: asyncio.StreamReader, writer: asyncio.StreamWriter):
    try:
        while True:
            header = await reader.readexactly(4)
            (n,) = struct.unpack(">I", header)
            if n > MAX_FRAME or n < 5:
                break
            body = await reader.readexactly(n - 4)
            text = strict_gunzip(body)
            if text is None:
                writer.write(frame(b"!bad"))
            elif text.startswith(b"!"):
                if not await command(text, writer):
                    break
            else:
                writer.write(frame(text))
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError):
        pass
    finally:
        writer.close()


async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    loop = asyncio.get_running_loop()
    # Ends when the test closes our standard input (or dies).
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
