"""Sound: OpenAL Soft's wave output, set up for a run and read back."""
import os
import struct


def wave_device(directory, name):
    """OpenAL Soft's wave backend writing what the client mixes to
    directory/name.wav: (that path, the environment that makes it so)."""
    wav = os.path.join(directory, name + ".wav")
    conf = os.path.join(directory, name + ".conf")
    with open(conf, "w") as f:
        f.write(f"[general]\ndrivers = wave\n[wave]\nfile = {wav}\n")
    return wav, {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf}


def wave_samples(path):
    """(rate, samples) of the first channel of a wave file, each within
    -1 to 1; (0, []) for a file that is no wave."""
    with open(path, "rb") as f:
        data = f.read()
    pos, fmt, body = 12, None, b""
    while pos + 8 <= len(data):
        kind, length = struct.unpack("<4sI", data[pos:pos + 8])
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
        elif kind == b"data":
            body = data[pos + 8:pos + 8 + length]
        pos += 8 + length + (length & 1)
    if not fmt:
        return 0, []
    channels, rate, bits = fmt[1], fmt[2], fmt[5]
    code, scale = {32: ("f", 1.0), 16: ("h", 32768.0)}[bits]
    count = len(body) // (bits // 8)
    samples = struct.unpack("<%d%s" % (count, code), body[:count * (bits // 8)])[::channels]
    return rate, [s / scale for s in samples]
