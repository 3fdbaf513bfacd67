#!/usr/bin/env python3
"""Damaged and hostile movie files for the movie tests and the movie fuzz
seeds, as a bundle might carry them under a movie's name.

- lying_chunk_table(): a 622-byte MP4 whose one picture track's chunk-offset
  table claims 160,641,028 entries (1,285,128,224 bytes of offsets) that the
  file does not hold: a reader that sizes its table by the claim asks for
  1.2 GB before it reads one entry.
- offsets_past_end(mp4): the file's chunk offsets moved past its end, so
  every sample lies outside the file.
- time_table_overflow(mp4): every sample of the time tables lasting 2^31 - 1
  ticks, so the times overflow within a few samples.
- edit_list_past_end(mp4): every edit list starting 2^31 - 1 ticks into its
  track, past every sample, so no sample lies inside it.
- pictures_damaged(mp4): every MPEG-4 picture's start code broken, so no
  picture decodes.
- hls_playlist(url) and concat_list(path): a playlist and a list of files,
  texts that name another file.

Usage: make_movie_fixture.py OUT.mp4   (writes lying_chunk_table())
"""
import struct
import sys


def box(kind, payload):
    return struct.pack(">I4s", 8 + len(payload), kind) + payload


def full_box(kind, version, flags, payload):
    return box(kind, struct.pack(">I", version << 24 | flags) + payload)


MATRIX = struct.pack(">9I", 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000)


def lying_chunk_table():
    mvhd = full_box(b"mvhd", 0, 0, struct.pack(">5I", 0, 0, 1000, 1000, 0x10000) + struct.pack(">H10x", 0x100) +
                    MATRIX + bytes(24) + struct.pack(">I", 2))
    tkhd = full_box(b"tkhd", 0, 3, struct.pack(">5I8x3H2x", 0, 0, 1, 0, 1000, 0, 0, 0) + MATRIX +
                    struct.pack(">2I", 160 << 16, 90 << 16))
    mdhd = full_box(b"mdhd", 0, 0, struct.pack(">4I2H", 0, 0, 1000, 1000, 0x55C4, 0))
    hdlr = full_box(b"hdlr", 0, 0, struct.pack(">I4s12x", 0, b"vide") + b"\0")
    vmhd = full_box(b"vmhd", 0, 1, bytes(8))
    dinf = box(b"dinf", full_box(b"dref", 0, 0, struct.pack(">I", 1) + full_box(b"url ", 0, 1, b"")))
    entry = box(b"mp4v", bytes(6) + struct.pack(">H16x2H2I4xH32xHh", 1, 160, 90, 0x480000, 0x480000, 1, 24, -1))
    stsd = full_box(b"stsd", 0, 0, struct.pack(">I", 1) + entry)
    stts = full_box(b"stts", 0, 0, struct.pack(">3I", 1, 4, 250))
    stsc = full_box(b"stsc", 0, 0, struct.pack(">4I", 1, 1, 1, 1))
    stsz = full_box(b"stsz", 0, 0, struct.pack(">2I", 100, 4))
    # The claim, and the few entries that follow it before the file ends.
    claimed = 1285128224 // 8
    stco = full_box(b"stco", 0, 0, struct.pack(">5I", claimed, 600, 700, 800, 900))
    stbl = box(b"stbl", stsd + stts + stsc + stsz + stco)
    minf = box(b"minf", vmhd + dinf + stbl)
    trak = box(b"trak", tkhd + box(b"mdia", mdhd + hdlr + minf))
    head = box(b"ftyp", b"isom" + struct.pack(">I", 0x200) + b"isomiso2mp41") + box(b"moov", mvhd + trak)
    # A free box brings it to the size of the file the fuzzer found.
    return head + box(b"free", bytes(622 - len(head) - 8))


def _tables(data, kind):
    """Offsets of the entry counts of every box of that kind (the tables
    this module patches are full boxes: count after version and flags)."""
    at, found = 0, []
    while True:
        at = data.find(kind, at)
        if at < 0:
            return found
        found.append(at + 8)
        at += 4


def offsets_past_end(mp4):
    data = bytearray(mp4)
    for count_at in _tables(data, b"stco"):
        (count,) = struct.unpack_from(">I", data, count_at)
        for i in range(count):
            struct.pack_into(">I", data, count_at + 4 + 4 * i, len(data) + 1000000 + 4096 * i)
    return bytes(data)


def time_table_overflow(mp4):
    data = bytearray(mp4)
    for count_at in _tables(data, b"stts"):
        (count,) = struct.unpack_from(">I", data, count_at)
        for i in range(count):
            struct.pack_into(">I", data, count_at + 4 + 8 * i + 4, 0x7FFFFFFF)
    return bytes(data)


def edit_list_past_end(mp4):
    data = bytearray(mp4)
    for count_at in _tables(data, b"elst"):
        version = data[count_at - 4]
        (count,) = struct.unpack_from(">I", data, count_at)
        for i in range(count):
            if version == 0:
                struct.pack_into(">i", data, count_at + 4 + 12 * i + 4, 0x7FFFFFFF)
            else:
                struct.pack_into(">q", data, count_at + 4 + 20 * i + 8, 0x7FFFFFFF)
    return bytes(data)


def pictures_damaged(mp4):
    return mp4.replace(b"\x00\x00\x01\xb6", b"\x00\x00\x01\xff")


def hls_playlist(url):
    return ("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
            f"#EXTINF:10.0,\n{url}\n#EXT-X-ENDLIST\n").encode()


def concat_list(path):
    return f"ffconcat version 1.0\nfile '{path}'\n".encode()


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(lying_chunk_table())
