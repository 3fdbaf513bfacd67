"""Pieces of an armature export file as the studio's tools write it (the
JSON form, version 1.1): a bone showing one sprite frame, a bone's track of
key frames in a movement, and the skews of a turn. The fixture writers of
the sample (make_sample_assets.py) and of the armature tests
(make_armature_fixtures.py) build their files from them.
"""


def bone(name, parent, x, y, z, image):
    """A bone at (x, y) in its parent's frame, showing the frame image."""
    return {"name": name, "parent": parent, "x": x, "y": y, "z": z, "kX": 0, "kY": 0, "cX": 1, "cY": 1,
            "display_data": [{"displayType": 0, "name": image}]}


def track(name, keys):
    """The bone's key frames: (frame index, values other than the rest pose)."""
    return {"name": name, "dl": 0, "frame_data": [
        dict({"fi": fi, "dI": 0, "x": 0, "y": 0, "kX": 0, "kY": 0, "cX": 1, "cY": 1, "twE": 0}, **values)
        for fi, values in keys]}


def turn(angle):
    """A turn of angle radians counter-clockwise: the skews of a rotation are
    opposite, kX the clockwise angle."""
    return {"kX": -angle, "kY": angle}
