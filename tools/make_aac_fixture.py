#!/usr/bin/env python3
"""Writes a sine tone as AAC, in an MP4 audio file (.m4a) or in a CAF file,
for the audio tests and the sound-effect fuzz seeds.

Usage: make_aac_fixture.py OUT.m4a|OUT.caf [--seconds S] [--frequency F]
                           [--channels C] [--rate R] [--amplitude A]
                           [--gapless-tag] [OUT2 [options]]...

Each output takes the options that follow it; all are encoded by one ffmpeg
run, since starting ffmpeg costs more than encoding a short tone.

The tone is sin(2 pi F n / R) * A in 16-bit PCM, every channel the same,
encoded by Debian's ffmpeg (its AAC encoder, 128 kbit/s per channel). The
M4A keeps its index before the samples and records the encoder's priming in
its edit list, as device encoders do, or with --gapless-tag in the gapless
tag ("iTunSMPB": priming, padding and valid frames) with no edit list, as
older music encoders did. ffmpeg cannot write AAC into CAF, so
the CAF is packed here from ffmpeg's ADTS stream: the "desc", "kuki" (the
decoder configuration), "pakt" (packet sizes, valid frames, priming and
remainder) and "data" chunks, as the device's own files carry them.
"""
import argparse
import math
import os
import struct
import subprocess
import tempfile
import wave

# ffmpeg's AAC encoder starts every stream with one frame of priming.
ENCODER_PRIMING = 1024
FRAMES_PER_PACKET = 1024
RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350]


def write_wav(path, seconds, frequency, channels, rate, amplitude):
    frames = int(seconds * rate)
    data = bytearray()
    for n in range(frames):
        v = int(round(32767 * amplitude * math.sin(2 * math.pi * frequency * n / rate)))
        data += struct.pack("<h", v) * channels
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(data))
    return frames


def ffmpeg(args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True)


def adts_frames(data):
    """The raw AAC frames of an ADTS stream and the first header's fields."""
    frames = []
    first = None
    at = 0
    while at + 7 <= len(data):
        if data[at] != 0xFF or (data[at + 1] & 0xF0) != 0xF0:
            raise ValueError("ADTS sync lost at %d" % at)
        protection_absent = data[at + 1] & 1
        profile = (data[at + 2] >> 6) + 1
        rate_index = (data[at + 2] >> 2) & 0xF
        channels = ((data[at + 2] & 1) << 2) | (data[at + 3] >> 6)
        length = ((data[at + 3] & 3) << 11) | (data[at + 4] << 3) | (data[at + 5] >> 5)
        header = 7 if protection_absent else 9
        if first is None:
            first = (profile, rate_index, channels)
        frames.append(data[at + header : at + length])
        at += length
    return frames, first


def descriptor(tag, body):
    # Lengths in the four-byte form device encoders write.
    n = len(body)
    return bytes([tag, 0x80 | (n >> 21 & 0x7F), 0x80 | (n >> 14 & 0x7F), 0x80 | (n >> 7 & 0x7F), n & 0x7F]) + body


def varint(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def chunk(kind, body):
    return kind + struct.pack(">q", len(body)) + body


def caf_from_adts(adts, valid_frames, rate):
    packets, (profile, rate_index, channels) = adts_frames(adts)
    config = struct.pack(">H", (profile << 11) | (rate_index << 7) | (channels << 3))
    decoder = struct.pack(">BBBHII", 0x40, 0x15, 0, 0, 0, 0) + descriptor(0x05, config)
    es = struct.pack(">HB", 0, 0) + descriptor(0x04, decoder) + descriptor(0x06, b"\x02")
    cookie = b"\0\0\0\0" + descriptor(0x03, es)
    remainder = len(packets) * FRAMES_PER_PACKET - ENCODER_PRIMING - valid_frames
    desc = struct.pack(">dIIIIII", float(rate), int.from_bytes(b"aac ", "big"), profile, 0, FRAMES_PER_PACKET,
                       channels, 0)
    pakt = struct.pack(">qqii", len(packets), valid_frames, ENCODER_PRIMING, remainder)
    pakt += b"".join(varint(len(p)) for p in packets)
    data = struct.pack(">I", 0) + b"".join(packets)
    return (b"caff" + struct.pack(">HH", 1, 0) + chunk(b"desc", desc) + chunk(b"kuki", cookie) +
            chunk(b"pakt", pakt) + chunk(b"data", data))


def without_edit_list(mp4):
    """The M4A with its edit box renamed to a free box (same size)."""
    at = mp4.find(b"edts")
    if at < 0:
        raise ValueError("no edit list")
    return mp4[:at] + b"free" + mp4[at + 4 :]


class Tone:
    def __init__(self, container, seconds=0.5, frequency=1000.0, channels=1, rate=44100, amplitude=0.5,
                 gapless_tag=False):
        if container not in ("m4a", "caf"):
            raise ValueError("container is m4a or caf, not %r" % container)
        if rate not in RATES:
            raise ValueError("no AAC sample rate %d" % rate)
        self.container = container
        self.seconds = seconds
        self.frequency = frequency
        self.channels = channels
        self.rate = rate
        self.amplitude = amplitude
        self.gapless_tag = gapless_tag


def aac_files(tones):
    """The bytes of each Tone in its container, from one ffmpeg run."""
    with tempfile.TemporaryDirectory() as d:
        args, outputs = [], []  # outputs: the frames of each tone
        for i, t in enumerate(tones):
            wav = os.path.join(d, "tone%d.wav" % i)
            frames = write_wav(wav, t.seconds, t.frequency, t.channels, t.rate, t.amplitude)
            args += ["-i", wav]
            outputs.append(frames)
        for i, t in enumerate(tones):
            # No time stamps or version tags: a rerun writes the same bytes.
            args += ["-map", "%d:a" % i, "-map_metadata", "-1", "-fflags", "+bitexact", "-c:a", "aac", "-b:a",
                     "%dk" % (128 * t.channels), "-flags:a", "+bitexact"]
            if t.container == "caf":
                args += ["-f", "adts", os.path.join(d, "out%d.aac" % i)]
                continue
            flags = "+faststart"
            if t.gapless_tag:
                frames = outputs[i]
                packets = -(-(frames + ENCODER_PRIMING) // FRAMES_PER_PACKET)
                padding = packets * FRAMES_PER_PACKET - ENCODER_PRIMING - frames
                tag = " 00000000 %08X %08X %016X" % (ENCODER_PRIMING, padding, frames)
                flags += "+use_metadata_tags"
                args += ["-metadata", "iTunSMPB=" + tag]
            args += ["-movflags", flags, os.path.join(d, "out%d.m4a" % i)]
        ffmpeg(args)
        results = []
        for i, t in enumerate(tones):
            with open(os.path.join(d, "out%d.%s" % (i, "aac" if t.container == "caf" else "m4a")), "rb") as f:
                data = f.read()
            if t.container == "caf":
                data = caf_from_adts(data, outputs[i], t.rate)
            elif t.gapless_tag:
                data = without_edit_list(data)
            results.append(data)
        return results


def aac_file(container, seconds=0.5, frequency=1000.0, channels=1, rate=44100, amplitude=0.5, gapless_tag=False):
    """The bytes of the tone in the container ("m4a" or "caf")."""
    return aac_files([Tone(container, seconds, frequency, channels, rate, amplitude, gapless_tag)])[0]


def main():
    import sys

    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("out")
    p.add_argument("--seconds", type=float, default=0.5)
    p.add_argument("--frequency", type=float, default=1000.0)
    p.add_argument("--channels", type=int, default=1)
    p.add_argument("--rate", type=int, default=44100)
    p.add_argument("--amplitude", type=float, default=0.5)
    p.add_argument("--gapless-tag", action="store_true", help="M4A: the trim in a gapless tag, no edit list")
    # One group of arguments per output: a word not led by "--" that follows
    # no option expecting a value starts the next.
    groups, current = [], []
    valued = {"--seconds", "--frequency", "--channels", "--rate", "--amplitude"}
    for i, word in enumerate(sys.argv[1:]):
        previous = sys.argv[i] if i > 0 else ""
        if not word.startswith("--") and previous not in valued and current:
            groups.append(current)
            current = []
        current.append(word)
    if current:
        groups.append(current)
    if not groups:
        p.error("no output named")
    parsed = [p.parse_args(g) for g in groups]
    tones = [Tone(os.path.splitext(a.out)[1].lstrip(".").lower(), a.seconds, a.frequency, a.channels, a.rate,
                  a.amplitude, a.gapless_tag) for a in parsed]
    for a, data in zip(parsed, aac_files(tones)):
        with open(a.out, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
