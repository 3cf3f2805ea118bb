#!/usr/bin/env python3
"""Reads the battlefield drawing with yaswfp, an SWF parser that is not ours, and checks it
against the summary mklayout wrote of what it meant to put in: the header, the tag sequence,
every shape's fill styles, its style-change and edge record counts, that its contour closes,
and that its own colour lies on the inside of the contour.

usage: check_layout_swf.py LAYOUT SUMMARY
Exits 0 when everything matches, 1 on a mismatch, 77 (skipped) when yaswfp is missing."""

import sys

try:
    from yaswfp import swfparser
except ImportError:
    print("python3-yaswfp is not installed (scripts/setup installs it): check skipped")
    sys.exit(77)


def read_summary(path):
    summary = {"shapes": []}
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == "file":
                summary["file"] = int(words[1])
            elif words[0] == "frame":
                summary["frame"] = tuple(int(w) for w in words[1:5])
            elif words[0] == "tags":
                summary["tags"] = [int(w) for w in words[1:]]
            elif words[0] == "shape":
                shape = {"id": int(words[1]), "code": int(words[2])}
                i = words.index("fills") + 1
                fills = []
                while words[i] != "inside":
                    fills.append(int(words[i], 16))
                    i += 1
                shape["fills"] = fills
                shape["inside"] = int(words[i + 1], 16)
                for key in ("changes", "straight", "curved"):
                    shape[key] = int(words[words.index(key) + 1])
                summary["shapes"].append(shape)
    return summary


def shape_path(records):
    """Walks the records: counts, the contour's signed area (y down) and where it ends."""
    counts = {"changes": 0, "straight": 0, "curved": 0}
    fill0 = fill1 = None
    x = y = start_x = start_y = 0
    area = 0.0
    for r in records:
        if r.name == "StyleChangeRecord":
            counts["changes"] += 1
            if r.StateMoveTo:
                x, y = r.MoveDeltaX, r.MoveDeltaY
                start_x, start_y = x, y
            if r.StateFillStyle0:
                fill0 = r.FillStyle0
            if r.StateFillStyle1:
                fill1 = r.FillStyle1
        elif r.name == "StraightEdgeRecord":
            counts["straight"] += 1
            dx = getattr(r, "DeltaX", 0) if (r.GeneralLineFlag or not r.VertLineFlag) else 0
            dy = getattr(r, "DeltaY", 0) if (r.GeneralLineFlag or r.VertLineFlag) else 0
            area += x * (y + dy) - (x + dx) * y
            x, y = x + dx, y + dy
        elif r.name == "CurvedEdgeRecord":
            counts["curved"] += 1
            cx, cy = x + r.ControlDeltaX, y + r.ControlDeltaY
            ax, ay = cx + r.AnchorDeltaX, cy + r.AnchorDeltaY
            # The signed area of a quadratic piece: its chord plus the parabolic segment (2/3 of the triangle).
            area += x * ay - ax * y
            area += (2.0 / 3.0) * ((cx - x) * (ay - y) - (ax - x) * (cy - y))
            x, y = ax, ay
    return counts, fill0, fill1, (x, y) == (start_x, start_y), area / 2


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    layout, summary_path = sys.argv[1], sys.argv[2]
    summary = read_summary(summary_path)
    with open(layout, "rb") as f:
        data = f.read()
    swf = swfparser.parsefile(layout)
    names = {name: code for code, name in swfparser.TAG_NAMES.items()}
    problems = []

    def expect(what, got, wanted):
        if got != wanted:
            problems.append("{}: read {!r}, meant {!r}".format(what, got, wanted))

    expect("signature", swf.header.Signature, "FWS")
    expect("file length field", swf.header.FileLength, len(data))
    expect("file length", len(data), summary["file"])
    expect("frame", tuple(swf.header.FrameSize), summary["frame"])
    expect("frame count", swf.header.FrameCount, 1)

    # yaswfp stops at End without listing it; a tag it failed to read exactly is a FailingObject.
    expect("end tag", data[-2:], b"\x00\x00")
    read_tags = []
    for tag in swf.tags:
        if type(tag).__name__ in ("FailingObject", "UnknownObject"):
            problems.append("tag {} not read as its length says".format(tag.name))
        read_tags.append(names.get(tag.name, -1))
    expect("tags", read_tags + [0], summary["tags"])

    shapes = [t for t in swf.tags if t.name in ("DefineShape", "DefineShape2", "DefineShape3")]
    expect("shape count", len(shapes), len(summary["shapes"]))
    for tag, meant in zip(shapes, summary["shapes"]):
        what = "shape {}".format(meant["id"])
        expect(what + " id", tag.ShapeId, meant["id"])
        expect(what + " tag", names[tag.name], meant["code"])
        styles = tag.Shapes.FillStyles.FillStyles
        expect(what + " fill types", [s.FillStyleType for s in styles], [0] * len(meant["fills"]))
        colours = [(s.Color[0] << 16) | (s.Color[1] << 8) | s.Color[2] for s in styles]
        expect(what + " fill colours", [hex(c) for c in colours], [hex(c) for c in meant["fills"]])
        expect(what + " line styles", tag.Shapes.LineStyles.LineStyleCount, 0)
        counts, fill0, fill1, closed, area = shape_path(tag.Shapes.ShapeRecords)
        for key in ("changes", "straight", "curved"):
            expect(what + " " + key, counts[key], meant[key])
        expect(what + " closed", closed, True)
        # y grows down the map: a positive area runs clockwise on screen, inside on the right (fill style 1).
        inside = fill1 if area > 0 else fill0
        inside_colour = hex(colours[inside - 1]) if inside and inside <= len(colours) else None
        expect(what + " colour inside", inside_colour, hex(meant["inside"]))

    for p in problems:
        print(p)
    if problems:
        return 1
    print("layout read by yaswfp: {} tags, {} shapes, {} edges as written".format(
        len(read_tags) + 1, len(shapes),
        sum(s["straight"] + s["curved"] for s in summary["shapes"])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
