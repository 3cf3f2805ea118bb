#!/usr/bin/env python3
"""Writes placeholders.obj: a textured cube and box-built stand-ins for every vehicle part the
game looks up, sized and placed like the real models will be.

Run it from anywhere (python3 assets/models/make_placeholders.py); the OBJ it writes is
committed, so the build needs no Python. Units are world units: y up, forward is -z, right is
+x, the origin of every vehicle on the ground between its tracks or wheels. Every part is
written in tank coordinates (the whole tank in place, as a 3D program shows it); the table's
"origin" moves each gun to its trunnion. Faces are counter-clockwise seen from outside, as OBJ
wants; mkmodels turns them round for the game.
"""

import os

# Gun trunnion (height, distance ahead of the turret axis) and the muzzle, as fixed values of
# the game's tank types divided by 32768: muzzleHeight, gunPivot and muzzleLength.
MUZZLE_Z = -148889 / 32768
SHERMAN_GUN = (87000 / 32768, 38250 / 32768)
TIGER_GUN = (72688 / 32768, 46079 / 32768)
T34_GUN = (77418 / 32768, 37587 / 32768)


class ObjWriter:
    def __init__(self):
        self.lines = []
        self.positions = 0
        # Four texture coordinates shared by every face: each face shows the whole texture.
        for u, v in ((0, 0), (1, 0), (1, 1), (0, 1)):
            self.lines.append(f"vt {u} {v}")

    def object(self, name, comment):
        self.lines += ["", f"# {comment}", f"o {name}", "s off"]

    def material(self, name):
        self.lines.append(f"usemtl {name}")

    def block(self, y0, y1, bottom, top):
        """A six-sided block with horizontal bottom and top faces. bottom and top are
        (halfWidth, zFront, zBack) rectangles centred on x = 0: equal rectangles give a
        box, a smaller top a tapered block. Every face is a planar quad."""
        self.cuboid([(-bottom[0], bottom[0], bottom[1], bottom[2], y0), (-top[0], top[0], top[1], top[2], y1)])

    def box(self, x0, x1, y0, y1, z0, z1):
        self.cuboid([(x0, x1, z0, z1, y0), (x0, x1, z0, z1, y1)])

    def cuboid(self, rects):
        base = self.positions + 1
        for x0, x1, z0, z1, y in rects:
            # Per level: 0 = (x0, z0), 1 = (x1, z0), 2 = (x1, z1), 3 = (x0, z1).
            for x, z in ((x0, z0), (x1, z0), (x1, z1), (x0, z1)):
                self.lines.append(f"v {x:.9g} {y:.9g} {z:.9g}")
        self.positions += 8
        b0, b1, b2, b3, t0, t1, t2, t3 = range(base, base + 8)
        quads = [
            (b1, b0, t0, t1),  # front (-z)
            (b3, b2, t2, t3),  # back (+z)
            (b2, b1, t1, t2),  # right (+x)
            (b0, b3, t3, t0),  # left (-x)
            (t3, t2, t1, t0),  # top (+y)
            (b0, b1, b2, b3),  # bottom (-y)
        ]
        for quad in quads:
            self.lines.append("f " + " ".join(f"{p}/{k + 1}" for k, p in enumerate(quad)))

    def text(self):
        return "\n".join(self.lines) + "\n"


def tracks(obj, inner, outer, height, half_length):
    for side in (-1, 1):
        xs = sorted((side * inner, side * outer))
        obj.box(xs[0], xs[1], 0, height, -half_length, half_length)


def gun(obj, trunnion, mantlet_half_width, mantlet_half_height, barrel_half):
    height, pivot = trunnion
    z = -pivot
    obj.box(-mantlet_half_width, mantlet_half_width, height - mantlet_half_height, height + mantlet_half_height,
            z - 0.25, z + 0.3)
    obj.box(-barrel_half, barrel_half, height - barrel_half, height + barrel_half, MUZZLE_Z, z - 0.25)


def main():
    obj = ObjWriter()
    obj.lines.insert(0, "# Placeholder models, written by make_placeholders.py: edit that script, not this file.")

    obj.object("cube", "A cube two units across, the whole texture on each face.")
    obj.material("cube")
    obj.box(-1, 1, -1, 1, -1, 1)

    obj.object("tracks_sh", "Sherman: tracks, 3.5 across and 5.5 long.")
    obj.material("sherman_track")
    tracks(obj, 1.15, 1.75, 1.05, 2.75)
    obj.object("body_sh", "Sherman: hull with a sloped front, top at 2.05.")
    obj.material("sherman")
    obj.block(1.05, 2.05, (1.7, -2.8, 2.75), (1.45, -1.9, 2.6))
    obj.box(-1.15, 1.15, 0.35, 1.05, -2.6, 2.6)
    obj.object("turret_sh", "Sherman: turret about the vertical axis through the origin, top at 3.1.")
    obj.material("sherman")
    obj.block(2.05, 3.1, (0.95, -1.1, 1.05), (0.75, -0.85, 0.85))
    obj.object("gun_sh", "Sherman: mantlet and barrel; the trunnion is 2.655 up and 1.167 ahead.")
    obj.material("sherman_gun")
    gun(obj, SHERMAN_GUN, 0.32, 0.26, 0.08)

    obj.object("Tiger_Tank", "Tiger: box hull (first, so the part is shaded) and its tracks.")
    obj.material("tiger")
    obj.box(-1.8, 1.8, 0.95, 1.8, -2.9, 2.9)
    obj.box(-1.2, 1.2, 0.35, 0.95, -2.7, 2.7)
    obj.material("tiger_track")
    tracks(obj, 1.2, 1.75, 0.95, 2.8)
    obj.object("Turret", "Tiger: large turret, top at 2.9.")
    obj.material("tiger")
    obj.block(1.8, 2.9, (1.25, -1.3, 1.3), (1.15, -1.2, 1.2))
    obj.object("gun_ti", "Tiger: long gun; the trunnion is 2.218 up and 1.406 ahead.")
    obj.material("tiger_gun")
    gun(obj, TIGER_GUN, 0.45, 0.32, 0.09)

    obj.object("TRACK2", "T-34: tracks.")
    obj.material("t34_track")
    tracks(obj, 1.15, 1.7, 0.95, 2.8)
    obj.object("T34_Tank", "T-34: hull with a long sloped front, top at 1.8.")
    obj.material("t34")
    obj.block(0.95, 1.8, (1.7, -2.8, 2.8), (1.35, -1.7, 2.5))
    obj.box(-1.15, 1.15, 0.35, 0.95, -2.6, 2.6)
    obj.object("Turret2", "T-34: tapered turret, top at 2.7.")
    obj.material("t34")
    obj.block(1.8, 2.7, (1.0, -1.05, 1.2), (0.75, -0.8, 0.9))
    obj.object("Gun2", "T-34: gun; the trunnion is 2.363 up and 1.147 ahead.")
    obj.material("t34_gun")
    gun(obj, T34_GUN, 0.3, 0.25, 0.08)

    obj.object("atruck", "Truck: chassis, cab, bed with canvas and four wheels; 3.0 x 6.2, 3.0 high.")
    obj.material("truck")
    obj.box(-1.0, 1.0, 0.5, 1.0, -3.1, 3.1)
    obj.block(1.0, 2.5, (1.35, -3.1, -1.6), (1.2, -2.7, -1.6))
    obj.box(-1.5, 1.5, 1.0, 1.5, -1.5, 3.1)
    obj.block(1.5, 3.0, (1.5, -1.5, 3.1), (1.3, -1.4, 3.0))
    for z in (-2.1, 1.9):
        for x0, x1 in ((-1.45, -1.0), (1.0, 1.45)):
            obj.box(x0, x1, 0, 0.9, z - 0.45, z + 0.45)

    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "placeholders.obj")
    with open(path, "w", encoding="ascii") as f:
        f.write(obj.text())


if __name__ == "__main__":
    main()
