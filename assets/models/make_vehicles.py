#!/usr/bin/env python3
"""Writes the game's vehicles: vehicles.obj (the Sherman, the Tiger, the T-34 and the supply
truck, as the parts the game looks up) and their seven textures under assets/textures/.

Run it from anywhere (python3 assets/models/make_vehicles.py); its output is committed, so the
build needs no Python. Only the standard library is used.

Units are world units: y up, forward is -z, right is +x, the origin of every vehicle on the
ground between its tracks or wheels. Every part is written in tank coordinates (the whole tank
in place); the table's "origin" moves each gun to its trunnion. Faces are counter-clockwise seen
from outside, as OBJ wants; mkmodels turns them round for the game.

How the pieces are made: every solid is the convex hull of a few points (or a track profile
extruded across its width), drawn flat (no smoothing), because the game lights in two levels:
a face whose normal is within 60 degrees of straight up draws at full brightness, every other
face at half. Each face is therefore mapped by its light level: lit faces onto "top" areas of
its texture, the others onto "side", "front" and "rear" areas, which are painted brighter by
the texture's side factor so that they show at about three quarters of the lit colour. The
texture areas take their extent from the faces mapped onto them, and the painters work in
world coordinates, so a marking lands where it is painted whatever the area's size.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTURES = os.path.join(HERE, "..", "textures")

# The game's tank geometry, as fixed values / 32768: muzzleLength is measured from the turret
# axis at the gun's height, and the gun's origin (trunnion) is muzzleHeight up and gunPivot ahead.
MUZZLE = 148889 / 32768
SHERMAN_GUN = (87000 / 32768, 38250 / 32768)
TIGER_GUN = (72688 / 32768, 46079 / 32768)
T34_GUN = (77418 / 32768, 37587 / 32768)

GRID = 1024  # model units per world unit: positions are snapped to this grid


def snap(v):
    return round(v * GRID) / GRID


# ---- Vector helpers ----

def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    n = math.sqrt(dot(a, a))
    return (a[0] / n, a[1] / n, a[2] / n)


# ---- Solids ----

def convex_hull(points):
    """The faces of the convex hull of points, each a list of corners counter-clockwise seen
    from outside, with coplanar triangles merged into one polygon and corners on an edge left
    out (a fan of the polygon then has no zero-area triangle)."""
    pts = sorted(set((snap(p[0]), snap(p[1]), snap(p[2])) for p in points))
    scale = max(max(abs(c) for c in p) for p in pts) + 1
    eps = 1e-7 * scale
    planes = []
    n = len(pts)
    for i in range(n):
        for j in range(i + 1, n):
            for k in range(j + 1, n):
                nrm = cross(sub(pts[j], pts[i]), sub(pts[k], pts[i]))
                length = math.sqrt(dot(nrm, nrm))
                if length < 1e-9:
                    continue
                nrm = (nrm[0] / length, nrm[1] / length, nrm[2] / length)
                d = dot(nrm, pts[i])
                above = below = False
                for p in pts:
                    s = dot(nrm, p) - d
                    if s > eps:
                        above = True
                    elif s < -eps:
                        below = True
                    if above and below:
                        break
                if above and below:
                    continue
                if above:
                    nrm, d = (-nrm[0], -nrm[1], -nrm[2]), -d
                if any(dot(nrm, q) > 1 - 1e-9 and abs(e - d) < eps * 10 for q, e in planes):
                    continue
                planes.append((nrm, d))
    faces = []
    for nrm, d in planes:
        on = [p for p in pts if abs(dot(nrm, p) - d) <= eps * 10]
        cx = sum(p[0] for p in on) / len(on)
        cy = sum(p[1] for p in on) / len(on)
        cz = sum(p[2] for p in on) / len(on)
        centre = (cx, cy, cz)
        ua = norm(sub(on[0], centre)) if dot(sub(on[0], centre), sub(on[0], centre)) > 1e-12 else None
        if ua is None:
            continue
        va = cross(nrm, ua)
        # The face is the 2D convex hull of the points in its plane: points inside it or on
        # its edges are left out, so the polygon is convex and a fan of it has no sliver.
        flat = sorted(((dot(sub(p, centre), ua), dot(sub(p, centre), va), p) for p in on), key=lambda t: (t[0], t[1]))

        def turn(o, a, b):
            return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])
        lower, upper = [], []
        for q in flat:
            while len(lower) >= 2 and turn(lower[-2], lower[-1], q) <= 1e-9:
                lower.pop()
            lower.append(q)
        for q in reversed(flat):
            while len(upper) >= 2 and turn(upper[-2], upper[-1], q) <= 1e-9:
                upper.pop()
            upper.append(q)
        on = [q[2] for q in lower[:-1] + upper[:-1]]
        if len(on) >= 3:
            faces.append(on)
    return faces


def ring(y, half_x, front, back, count, z0=0.0, x0=0.0, flat_front=0.0):
    """Points of a horizontal ring at height y: an ellipse half_x across, reaching front ahead
    of (z0) and back behind it; flat_front > 0 cuts the front off straight that far across."""
    out = []
    for i in range(count):
        a = 2 * math.pi * (i + 0.5) / count
        c, s = math.cos(a), math.sin(a)
        x = half_x * s
        z = -front * c if c > 0 else -back * c
        out.append((x0 + x, y, z0 + z))
    if flat_front:
        zf = z0 - front
        out = [p for p in out if p[2] > zf + 0.02 or abs(p[0] - x0) > flat_front]
        out += [(x0 - flat_front, y, zf), (x0 + flat_front, y, zf)]
    return out


def box_points(x0, x1, y0, y1, z0, z1):
    return [(x, y, z) for x in (x0, x1) for y in (y0, y1) for z in (z0, z1)]


def prism_x(centre_y, centre_z, radius, x0, x1, sides=8, turn=0.5):
    """Points of a round prism along x (a wheel)."""
    pts = []
    for i in range(sides):
        a = 2 * math.pi * (i + turn) / sides
        y, z = centre_y + radius * math.sin(a), centre_z + radius * math.cos(a)
        pts += [(x0, y, z), (x1, y, z)]
    return pts


def prism_z(centre_x, centre_y, radius, z0, z1, sides=8, radius1=None, turn=0.5):
    """Points of a round prism along z (a barrel); radius1 tapers it towards z1."""
    r1 = radius if radius1 is None else radius1
    pts = []
    for i in range(sides):
        a = 2 * math.pi * (i + turn) / sides
        pts.append((centre_x + radius * math.cos(a), centre_y + radius * math.sin(a), z0))
        pts.append((centre_x + r1 * math.cos(a), centre_y + r1 * math.sin(a), z1))
    return pts


def prism_y(centre_x, centre_z, radius, y0, y1, sides=8, radius1=None, turn=0.5):
    """Points of a round prism standing on y (a cupola, an exhaust)."""
    r1 = radius if radius1 is None else radius1
    pts = []
    for i in range(sides):
        a = 2 * math.pi * (i + turn) / sides
        pts.append((centre_x + radius * math.cos(a), y0, centre_z + radius * math.sin(a)))
        pts.append((centre_x + r1 * math.cos(a), y1, centre_z + r1 * math.sin(a)))
    return pts


def face_normal(face):
    total = (0.0, 0.0, 0.0)
    for i in range(1, len(face) - 1):
        c = cross(sub(face[i], face[0]), sub(face[i + 1], face[0]))
        total = (total[0] + c[0], total[1] + c[1], total[2] + c[2])
    return norm(total)


# ---- Texture areas ----

class Area:
    """A rectangle of a texture (pixels x, y, w, h from the top left) onto which faces are
    projected along two world axes. Its world extent grows to cover every face mapped onto it;
    `period` instead repeats the area's whole width every `period` world units along a."""

    def __init__(self, name, x, y, w, h, paint, lit, period=None):
        self.name, self.x, self.y, self.w, self.h = name, x, y, w, h
        self.paint, self.lit, self.period = paint, lit, period
        self.lo = [math.inf, math.inf]
        self.hi = [-math.inf, -math.inf]

    def grow(self, a, b):
        self.lo = [min(self.lo[0], a), min(self.lo[1], b)]
        self.hi = [max(self.hi[0], a), max(self.hi[1], b)]

    def span(self, axis):
        lo, hi = self.lo[axis], self.hi[axis]
        return (lo, hi) if hi > lo else (lo - 0.5, lo + 0.5)

    def pixel(self, a, b):
        """Texture pixel coordinates (fractional, from the top left) of world point (a, b)."""
        if self.period:
            px = a / self.period * self.w
        else:
            lo, hi = self.span(0)
            px = self.x + 0.5 + (a - lo) / (hi - lo) * (self.w - 1)
        lo, hi = self.span(1)
        py = self.y + self.h - 0.5 - (b - lo) / (hi - lo) * (self.h - 1)
        return px, py

    def world(self, px, py):
        if self.period:
            a = px / self.w * self.period
        else:
            lo, hi = self.span(0)
            a = lo + (px - self.x - 0.5) / (self.w - 1) * (hi - lo)
        lo, hi = self.span(1)
        b = lo + (self.y + self.h - 0.5 - py) / (self.h - 1) * (hi - lo)
        return a, b


class Texture:
    def __init__(self, name, size, side_factor):
        self.name, self.size, self.side_factor = name, size, side_factor
        self.areas = {}

    def area(self, name, x, y, w, h, paint, lit=False, period=None):
        self.areas[name] = Area(name, x, y, w, h, paint, lit, period)

    def render(self):
        s = self.size
        pixels = [[(255, 0, 255)] * s for _ in range(s)]
        for area in self.areas.values():
            factor = 1.0 if area.lit else self.side_factor
            for py in range(area.y, area.y + area.h):
                for px in range(area.x, area.x + area.w):
                    a, b = area.world(px + 0.5, py + 0.5)
                    r, g, bl = area.paint(a, b, px, py)
                    pixels[py][px] = tuple(max(0, min(255, int(round(c * factor)))) for c in (r, g, bl))
        return pixels


def write_png(path, pixels):
    h, w = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


# ---- Faces with their texture projections ----

# A mapping tells, for one face, which area it uses and which world axes it projects onto.
# Axis names: "x", "y", "z"; "mz" is z mirrored on the right side and "mx" x mirrored on the
# front, so that a marking reads the same way from every side; "dz" and "dy" are measured
# from a centre (y, z) given with the solid (a wheel's hub).

def axis_value(name, p, normal, extra):
    if name == "x":
        return p[0]
    if name == "y":
        return p[1]
    if name == "z":
        return p[2]
    if name == "mz":
        return p[2] if normal[0] < 0 else -p[2]
    if name == "mx":
        return -p[0] if normal[2] < 0 else p[0]
    if name == "dz":
        return p[2] - extra[1]
    if name == "dy":
        return p[1] - extra[0]
    raise ValueError(name)


def box_mapping(top, side, front, rear=None, side_axis="z"):
    """The usual mapping of a solid: lit faces onto `top` (z across, x up), the others onto
    `side` (z, y), `front` or `rear` (x, y) by the larger horizontal part of their normal."""
    rear = rear or front

    def choose(normal):
        if normal[1] > 0.5:
            return top, "z", "x"
        if abs(normal[0]) >= abs(normal[2]):
            return side, side_axis, "y"
        return (front, "mx", "y") if normal[2] < 0 else (rear, "mx", "y")
    return choose


class Part:
    def __init__(self, name, comment):
        self.name, self.comment = name, comment
        self.faces = []  # (material, texture, [(point, (a, b))], area)

    def solid(self, points, material, texture, mapping, keep=None, extra=None):
        for face in convex_hull(points):
            normal = face_normal(face)
            centre = tuple(sum(p[i] for p in face) / len(face) for i in range(3))
            if keep and not keep(normal, centre):
                continue
            area, ax, bx = mapping(normal)
            corners = [(p, (axis_value(ax, p, normal, extra), axis_value(bx, p, normal, extra))) for p in face]
            self.faces.append((material, texture, corners, area))

    def track(self, profile, x_inner, x_outer, material, texture, side, tread_lit, tread_dark=None):
        """A track: the convex profile (z, y) extruded from x_inner to x_outer (both signs
        given by x_outer). Its flat sides show `side` projected on (z, y); its band shows the
        tread along its length, on `tread_lit` where lit and `tread_dark` elsewhere."""
        prof = [(snap(z), snap(y)) for z, y in profile]
        area2 = sum(prof[i - 1][0] * prof[i][1] - prof[i][0] * prof[i - 1][1] for i in range(len(prof)))
        if area2 < 0:
            prof.reverse()
        # Counter-clockwise in (z, y); check convexity.
        for i in range(len(prof)):
            a, b, c = prof[i - 2], prof[i - 1], prof[i]
            t = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0])
            assert t > 0, ("track profile not convex", self.name, b)
        arc = [0.0]
        for i in range(1, len(prof) + 1):
            a, b = prof[i - 1], prof[i % len(prof)]
            arc.append(arc[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
        xo, xi = snap(x_outer), snap(x_inner)
        sign = 1 if xo > 0 else -1
        outer = [(xo, y, z) for z, y in prof]
        inner = [(xi, y, z) for z, y in prof]
        # Seen from +x a (z, y) counter-clockwise loop runs clockwise: the +x side takes it reversed.
        cz = sum(z for z, _ in prof) / len(prof)
        cy = sum(y for _, y in prof) / len(prof)
        for pts, nx in ((outer, sign), (inner, -sign)):
            face = pts if face_normal(pts)[0] * nx > 0 else pts[::-1]
            self.faces.append((material, texture, [(p, (p[2], p[1])) for p in face], side))
        n = len(prof)
        for i in range(n):
            j = (i + 1) % n
            quad = [outer[i], inner[i], inner[j], outer[j]]
            normal = face_normal(quad)
            mid = ((prof[i][0] + prof[j][0]) / 2 - cz, (prof[i][1] + prof[j][1]) / 2 - cy)
            if normal[2] * mid[0] + normal[1] * mid[1] < 0:
                quad.reverse()
                normal = face_normal(quad)
            area = tread_lit if (normal[1] > 0.5 or tread_dark is None) else tread_dark
            along = {id(outer[i]): arc[i], id(inner[i]): arc[i], id(outer[j]): arc[i + 1], id(inner[j]): arc[i + 1]}
            corners = [(p, (along[id(p)], abs(p[0]))) for p in quad]
            self.faces.append((material, texture, corners, area))

    def triangles(self):
        return sum(len(c) - 2 for _, _, c, _ in self.faces)


# ---- Painting helpers ----

def hash2(x, y, seed):
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def noise(a, b, cell, seed):
    """Smooth value noise in world coordinates, 0..1."""
    x, y = a / cell, b / cell
    x0, y0 = math.floor(x), math.floor(y)
    fx, fy = x - x0, y - y0
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    v00, v10 = hash2(x0, y0, seed), hash2(x0 + 1, y0, seed)
    v01, v11 = hash2(x0, y0 + 1, seed), hash2(x0 + 1, y0 + 1, seed)
    return (v00 * (1 - fx) + v10 * fx) * (1 - fy) + (v01 * (1 - fx) + v11 * fx) * fy


def shade(c, f):
    return (c[0] * f, c[1] * f, c[2] * f)


def worn(c, a, b, seed, amount=0.12):
    """Paint with a little mottling and grain, so large faces are not flat."""
    n = noise(a, b, 0.45, seed) * 0.7 + noise(a, b, 0.12, seed + 7) * 0.3
    return shade(c, 1 - amount + 2 * amount * n)


def in_star(a, b, ca, cb, r):
    """A five-pointed star of outer radius r centred on (ca, cb), one point towards +b."""
    corners = []
    for i in range(10):
        ang = math.pi * i / 5
        rad = r if i % 2 == 0 else r * 0.382
        corners.append((ca + rad * math.sin(ang), cb + rad * math.cos(ang)))
    inside = False
    for i in range(10):
        (a0, b0), (a1, b1) = corners[i - 1], corners[i]
        if (b0 > b) != (b1 > b) and a < a0 + (b - b0) * (a1 - a0) / (b1 - b0):
            inside = not inside
    return inside


def in_circle(a, b, ca, cb, r):
    return (a - ca) ** 2 + (b - cb) ** 2 <= r * r


DIGITS = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "011", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
}


def in_text(a, b, text, ca, cb, height):
    """Digits of `height` world units, centred on (ca, cb), reading towards +a."""
    cell = height / 5
    width = (len(text) * 4 - 1) * cell
    col = math.floor((a - (ca - width / 2)) / cell)
    row = math.floor((cb + height / 2 - b) / cell)
    if row < 0 or row > 4 or col < 0 or col >= len(text) * 4:
        return False
    glyph, gx = divmod(col, 4)
    if gx == 3:
        return False
    return DIGITS[text[glyph]][row][gx] == "1"


def tank_atlas(tex, colour, seed, side_rows, end_rows, painters):
    """The layout every tank texture shares: the hull's side, deck, front and rear, the
    turret's sides, ends and top, and the gun. `painters` names the painters by area; an area
    without one is painted plain `colour`, worn (the gun a little darker)."""
    top_rows = 92 - side_rows - end_rows
    layout = [("hull_side", 0, 0, 128, side_rows, False), ("hull_top", 0, side_rows, 128, top_rows, True),
              ("hull_front", 0, 92 - end_rows, 64, end_rows, False), ("hull_rear", 64, 92 - end_rows, 64, end_rows, False),
              ("turret_side", 0, 92, 64, 20, False), ("turret_end", 64, 92, 64, 20, False),
              ("turret_top", 0, 112, 64, 16, True), ("gun", 64, 112, 64, 16, True)]
    for k, (name, x, y, w, h, lit) in enumerate(layout):
        plain = shade(colour, 0.85) if name == "gun" else colour
        paint = painters.get(name, lambda a, b, px, py, c=plain, n=seed + k: worn(c, a, b, n))
        tex.area(name, x, y, w, h, paint, lit=lit)
    return tex.areas


def gun_barrel(part, material, tex, mapping, height, sections):
    """Round sections along -z at the trunnion's height: (z0, z1, radius0, radius1, caps),
    caps being which end faces to keep ("front", "both" or "none")."""
    for z0, z1, r0, r1, caps in sections:
        keep = {"front": lambda n, c: n[2] < 0.99, "both": None, "none": lambda n, c: abs(n[2]) < 0.99}[caps]
        part.solid(prism_z(0, height, r0, z0, z1, sides=8, radius1=r1), material, tex, mapping, keep=keep)


# ---- Track textures ----

def track_texture(name, side_rows, steel, rubber, wheel_colour, wheels, sprocket, idler, profile,
                  band=0.12, dark_tread=False, side_factor=1.0, rollers=(), bogies=()):
    """A 64 x 64 track texture: the side view (rows 0 .. side_rows-1) with the band of links
    around the outline, road wheels, sprocket and idler; below it the tread, repeating every
    2 world units along the band (8 links)."""
    tex = Texture(name, 64, side_factor)
    prof = profile

    def outline_distance(z, y):
        best = 1e9
        for i in range(len(prof)):
            (z0, y0), (z1, y1) = prof[i - 1], prof[i]
            dz, dy = z1 - z0, y1 - y0
            t = max(0.0, min(1.0, ((z - z0) * dz + (y - y0) * dy) / (dz * dz + dy * dy)))
            best = min(best, math.hypot(z - z0 - t * dz, y - y0 - t * dy))
        return best

    def side(z, y, px, py):
        d = outline_distance(z, y)
        if d < band:
            # Links: plates with a dark joint every 0.25 along the outline's tangent.
            phase = (z * 4 + y * 4) % 1.0 if y < 0.3 or y > 0.8 else (y * 4) % 1.0
            c = steel if phase > 0.18 else shade(steel, 0.55)
            if d < band * 0.35:
                c = shade(c, 0.8)
            return worn(c, z, y, 5, 0.1)
        for wz, wy, r in wheels:
            dd = math.hypot(z - wz, y - wy)
            if dd <= r:
                if dd > r * 0.82:
                    return worn(rubber, z, y, 6, 0.08)
                if dd < r * 0.18:
                    return shade(wheel_colour, 0.7)
                if abs(dd - r * 0.55) < r * 0.05:
                    return shade(wheel_colour, 0.75)
                return worn(wheel_colour, z, y, 7, 0.08)
        for cz, cy, r, teeth in (sprocket, idler):
            dd = math.hypot(z - cz, y - cy)
            if dd <= r:
                ang = math.atan2(y - cy, z - cz)
                if teeth and dd > r * 0.8 and (ang * teeth / (2 * math.pi)) % 1.0 < 0.5:
                    return shade(steel, 0.8)
                if dd < r * 0.25:
                    return shade(wheel_colour, 0.65)
                return worn(shade(wheel_colour, 0.9), z, y, 8, 0.08)
        for rz, ry, r in rollers:
            if math.hypot(z - rz, y - ry) <= r:
                return worn(shade(wheel_colour, 0.85), z, y, 9, 0.05)
        for bz0, bz1, by0, by1 in bogies:
            if bz0 <= z <= bz1 and by0 <= y <= by1:
                return worn(shade(wheel_colour, 0.8), z, y, 10, 0.06)
        return worn((34, 32, 28), z, y, 11, 0.1)  # the shadow between the wheels

    def tread(arc, x, px, py):
        link = (arc * 4) % 1.0
        c = steel
        if link < 0.16:
            c = shade(steel, 0.45)  # joint between links
        elif 0.42 < link < 0.6:
            c = shade(steel, 1.25)  # grouser bar
        return worn(c, arc, x, 12, 0.1)

    tex.area("side", 0, 0, 64, side_rows, side, lit=False)
    if dark_tread:
        rest = 64 - side_rows
        tex.area("tread", 0, side_rows, 64, rest // 2, tread, lit=True, period=2.0)
        tex.area("tread_dark", 0, side_rows + rest // 2, 64, rest - rest // 2, tread, lit=False, period=2.0)
    else:
        tex.area("tread", 0, side_rows, 64, 64 - side_rows, tread, lit=True, period=2.0)
    return tex


# ---- The Sherman ----

OLIVE = (112, 118, 66)


def sherman(parts, textures):
    tex = Texture("sherman", 128, 1.55)
    textures.append(tex)

    def hull_top(z, x, px, py):
        c = worn(OLIVE, z, x, 21)
        if in_circle(z, x, 1.25, 0, 0.62) and not in_circle(z, x, 1.25, 0, 0.55):
            return (225, 225, 215)
        if in_star(x, -z, 0, -1.25, 0.52):
            return (225, 225, 215)
        if 1.75 < z < 2.45 and abs(x) < 1.0 and (z * 10) % 1.0 < 0.45:
            return shade(c, 0.6)  # engine deck grille
        if -2.2 < z < -1.75 and 0.25 < abs(x) < 0.85:
            return shade(c, 0.82)  # driver's and co-driver's hatches
        return c

    def hull_side(z, y, px, py):
        c = worn(OLIVE, z, y, 22)
        if in_star(z, y, -0.1, 1.55, 0.36):
            return (200, 200, 192)
        if -1.5 < z < -1.0 and 1.3 < y < 1.75:
            return shade(c, 0.85)  # applique armour plate
        if 1.2 < z < 2.4 and abs(y - 1.4) < 0.04:
            return shade(c, 0.6)  # tool stowage
        return c

    def hull_end(x, y, px, py):
        c = worn(OLIVE, x, y, 23)
        if abs(x) > 1.0 and abs(abs(x) - 1.35) < 0.14 and 1.25 < y < 1.45:
            return (70, 60, 50)  # tail and head lights, towing eyes
        return c

    def turret_side(z, y, px, py):
        c = worn(OLIVE, z, y, 24)
        if in_star(z, y, 0.0, 2.6, 0.28):
            return (200, 200, 192)
        return c

    def turret_top(z, x, px, py):
        c = worn(OLIVE, z, x, 25)
        if in_circle(z, x, 0.45, -0.45, 0.22):
            return shade(c, 0.75)  # loader's hatch
        return c

    A = tank_atlas(tex, OLIVE, 27, 26, 24, {"hull_side": hull_side, "hull_top": hull_top, "hull_front": hull_end,
                                            "hull_rear": hull_end, "turret_side": turret_side,
                                            "turret_top": turret_top})
    hull_map = box_mapping(A["hull_top"], A["hull_side"], A["hull_front"], A["hull_rear"])

    # Body: the tall cast upper hull over the tracks, its rounded nose between them, the
    # drivers' hoods on the glacis and the bow machine gun.
    body = Part("body_sh", "Sherman: tall rounded cast hull over the tracks, glacis with the drivers' hoods.")
    pts = []
    for z, top in ((-2.88, 1.30), (-2.55, 1.70), (-2.15, 1.95), (-1.65, 2.10), (2.40, 2.10), (2.80, 1.80)):
        h = top - 1.05
        for x, f in ((1.70, 0.0), (1.70, 0.60), (1.60, 0.86), (1.38, 1.0)):
            if z < -2.5 and f > 0:
                x -= 0.08
            pts += [(x, 1.05 + f * h, z), (-x, 1.05 + f * h, z)]
    body.solid(pts, "sherman", tex, hull_map)
    nose = []
    for z, y in ((-2.92, 1.05), (-2.95, 0.80), (-2.82, 0.52), (-2.55, 0.34), (2.60, 0.34), (2.80, 0.60), (2.82, 1.05)):
        for x in (1.12, 0.9):
            w = x if -2.9 < z < 2.7 else x - 0.08
            nose += [(w, y, z), (-w, y, z)]
    body.solid(nose, "sherman", tex, hull_map, keep=lambda n, c: n[1] < 0.99)
    for side in (-1, 1):
        # Driver's hood: a small box on the glacis.
        x = side * 0.58
        hood = box_points(x - 0.30, x + 0.30, 1.82, 2.18, -2.30, -1.78)
        hood = [p for p in hood if not (p[2] < -2.2 and p[1] > 2.0)] + [(x - 0.24, 2.1, -2.18), (x + 0.24, 2.1, -2.18)]
        body.solid(hood, "sherman", tex, hull_map, keep=lambda n, c: n[1] > -0.9)
    body.solid(prism_z(0.6, 1.58, 0.06, -2.58, -2.84, sides=6), "sherman", tex, hull_map)
    parts.append(body)

    # Tracks, upLit: the link band round a high front sprocket and a rear idler, the vertical
    # volute bogies painted on the side.
    track_profile = [(-2.10, 0.0), (2.15, 0.0), (2.62, 0.10), (2.84, 0.36), (2.82, 0.66), (2.62, 0.90),
                     (2.30, 1.00), (-2.45, 1.04), (-2.78, 0.98), (-2.95, 0.80), (-2.92, 0.58)]
    wheels = []
    bogies = []
    for bz in (-1.45, 0.05, 1.55):
        wheels += [(bz - 0.34, 0.30, 0.28), (bz + 0.34, 0.30, 0.28)]
        bogies.append((bz - 0.22, bz + 0.22, 0.35, 0.82))
    ttex = track_texture("sherman_track", 40, (92, 88, 80), (30, 30, 30), OLIVE, wheels,
                         (-2.70, 0.80, 0.24, 12), (2.58, 0.52, 0.26, 0), track_profile,
                         rollers=[(bz + 0.12, 0.88, 0.09) for bz in (-1.45, 0.05, 1.55)], bogies=bogies)
    textures.append(ttex)
    tracks = Part("tracks_sh", "Sherman: tracks round a high front sprocket; bogies painted on.")
    for sign in (-1, 1):
        tracks.track(track_profile, sign * 1.15, sign * 1.76, "sherman_track", ttex, ttex.areas["side"],
                     ttex.areas["tread"])
    parts.append(tracks)

    # Turret: the round cast turret with its rear bustle, and the commander's cupola.
    turret = Part("turret_sh", "Sherman: round cast turret with a rear bustle and the cupola.")
    tmap = box_mapping(A["turret_top"], A["turret_side"], A["turret_end"], side_axis="mz")
    pts = []
    for y, rx, front, back in ((2.08, 1.00, 0.98, 1.28), (2.50, 1.06, 1.04, 1.34), (2.86, 0.98, 0.94, 1.22),
                               (3.06, 0.74, 0.66, 0.92)):
        pts += ring(y, rx, front, back, 14)
    turret.solid(pts, "sherman", tex, tmap, keep=lambda n, c: n[1] > -0.99)
    turret.solid(prism_y(0.34, 0.36, 0.26, 2.95, 3.24, sides=8, radius1=0.23), "sherman", tex, tmap,
                 keep=lambda n, c: n[1] > -0.99)
    parts.append(turret)

    gun_part = Part("gun_sh", "Sherman: mantlet and the 75 mm gun with its muzzle counterweight.")
    height, pivot = SHERMAN_GUN
    gmap = lambda n: (A["gun"], "z", "y" if abs(n[0]) > abs(n[1]) else "x")
    mantlet = box_points(-0.46, 0.46, height - 0.30, height + 0.28, -1.30, -1.02)
    mantlet = [p for p in mantlet if p[2] > -1.2] + [(sx * 0.38, height + sy, -1.36) for sx in (-1, 1) for sy in (-0.22, 0.2)]
    gun_part.solid(mantlet, "sherman_gun", tex, gmap)
    gun_barrel(gun_part, "sherman_gun", tex, gmap, height, [(-1.30, -1.62, 0.11, 0.11, "front"),
                                                             (-1.62, -4.28, 0.085, 0.075, "none"),
                                                             (-4.28, -MUZZLE, 0.10, 0.10, "front")])
    parts.append(gun_part)


# ---- The T-34 ----

T34_GREEN = (90, 110, 58)


def t34(parts, textures):
    tex = Texture("t34", 128, 1.6)
    textures.append(tex)

    def hull_top(z, x, px, py):
        c = worn(T34_GREEN, z, x, 31)
        if 1.55 < z < 2.65 and abs(x) < 0.75 and (z * 9) % 1.0 < 0.4:
            return shade(c, 0.6)  # engine grille
        if abs(x) > 1.38:
            return worn(shade(T34_GREEN, 0.92), z, x, 37)  # the sloped upper sides
        if -2.1 < z < -1.75 and -0.75 < x < -0.25:
            return shade(c, 0.8)  # driver's hatch
        return c

    def hull_side(z, y, px, py):
        c = worn(T34_GREEN, z, y, 32)
        if 1.75 < z < 2.75 and 1.1 < y < 1.45:
            return shade(c, 0.85)  # external fuel tanks
        return c

    def hull_end(x, y, px, py):
        c = worn(T34_GREEN, x, y, 33)
        if abs(abs(x) - 0.75) < 0.12 and 1.0 < y < 1.2:
            return (60, 58, 50)
        return c

    def turret_side(z, y, px, py):
        c = worn(T34_GREEN, z, y, 34)
        if in_text(z, y, "212", 0.15, 2.25, 0.34):
            return (225, 225, 215)
        if in_star(z, y, -0.55, 2.25, 0.2):
            return (205, 30, 25)
        return c

    A = tank_atlas(tex, T34_GREEN, 36, 24, 20, {"hull_side": hull_side, "hull_top": hull_top, "hull_front": hull_end,
                                                "hull_rear": hull_end, "turret_side": turret_side})
    hull_map = box_mapping(A["hull_top"], A["hull_side"], A["hull_front"], A["hull_rear"])

    # The hull sits back, so that the turret stands forward over the long glacis.
    back = 0.16
    body = Part("T34_Tank", "T-34: long sloped glacis, sloped upper sides and rear, forward turret ring.")
    pts = []
    for x, y, z in ((1.74, 0.95, -2.74), (1.30, 1.80, -1.02), (1.30, 1.80, 2.60), (1.30, 1.42, 3.12),
                    (1.74, 0.95, 3.12)):
        pts += [(x, y, z + back), (-x, y, z + back)]
    body.solid(pts, "t34", tex, hull_map)
    nose = []
    for z, y in ((-2.76, 0.96), (-2.42, 0.36), (2.80, 0.36), (3.08, 0.96)):
        for x in (1.06, -1.06):
            nose.append((x, y, z + back))
    body.solid(nose, "t34", tex, hull_map, keep=lambda n, c: n[1] < 0.99)
    # Driver's hatch on the glacis and the bow machine-gun ball.
    g0, g1 = (-2.74 + back, 0.95), (-1.02 + back, 1.80)

    def on_glacis(z, lift):
        t = (z - g0[0]) / (g1[0] - g0[0])
        return g0[1] + t * (g1[1] - g0[1]) + lift
    hatch = []
    for z in (-2.28 + back, -1.86 + back):
        for x in (-0.78, -0.22):
            hatch += [(x, on_glacis(z, -0.02), z), (x, on_glacis(z, 0.07), z + 0.02)]
    body.solid(hatch, "t34", tex, hull_map, keep=lambda n, c: n[1] > -0.5 or n[2] < 0)
    body.solid(prism_z(0.55, on_glacis(-2.3 + back, 0.0), 0.09, -2.2 + back, -2.42 + back, sides=6), "t34", tex, hull_map)
    # Exhausts, and the fuel drums on the rear of the upper sides.
    for x in (-0.55, 0.55):
        body.solid(prism_z(x, 1.08, 0.07, 3.05 + back, 3.32, sides=6), "t34", tex, hull_map)
    for x in (-1.56, 1.56):
        body.solid(prism_z(x, 1.28, 0.16, 1.62 + back, 2.38 + back, sides=8), "t34", tex, hull_map)
    parts.append(body)

    track_profile = [(z + back, y) for z, y in ((-2.25, 0.0), (2.38, 0.0), (2.88, 0.14), (3.08, 0.46),
                                                 (2.95, 0.78), (2.60, 0.93), (-2.46, 0.93), (-2.78, 0.80),
                                                 (-2.92, 0.48), (-2.72, 0.16))]
    wheels = [(z + back, 0.41, 0.39) for z in (-1.83, -0.98, -0.13, 0.72, 1.57)]
    ttex = track_texture("t34_track", 36, (88, 84, 76), (40, 40, 38), T34_GREEN, wheels,
                         (2.62 + back, 0.46, 0.34, 6), (-2.52 + back, 0.46, 0.33, 0), track_profile)
    textures.append(ttex)
    tracks = Part("TRACK2", "T-34: wide tracks, five large road wheels painted on.")
    for sign in (-1, 1):
        tracks.track(track_profile, sign * 1.08, sign * 1.74, "t34_track", ttex, ttex.areas["side"],
                     ttex.areas["tread"])
    parts.append(tracks)

    turret = Part("Turret2", "T-34: six-sided turret with sloped sides and two hatches.")
    tmap = box_mapping(A["turret_top"], A["turret_side"], A["turret_end"], side_axis="mz")
    plan = [(0.60, -1.12), (1.10, -0.10), (0.84, 1.06)]
    pts = []
    for y, k in ((1.78, 1.0), (2.70, 0.80)):
        for x, z in plan:
            pts += [(x * k, y, z * (0.86 if k < 1 else 1)), (-x * k, y, z * (0.86 if k < 1 else 1))]
    turret.solid(pts, "t34", tex, tmap, keep=lambda n, c: n[1] > -0.99)
    for x in (-0.36, 0.36):
        turret.solid(prism_y(x, 0.30, 0.27, 2.66, 2.79, sides=8, radius1=0.24), "t34", tex, tmap,
                     keep=lambda n, c: n[1] > -0.99)
    # Periscopes at the front of the roof, and the ventilator dome between them.
    for x in (-0.40, 0.40):
        turret.solid(box_points(x - 0.08, x + 0.08, 2.66, 2.80, -0.62, -0.46), "t34", tex, tmap,
                     keep=lambda n, c: n[1] > -0.99)
    turret.solid(prism_y(0, -0.30, 0.13, 2.66, 2.76, sides=6, radius1=0.08), "t34", tex, tmap,
                 keep=lambda n, c: n[1] > -0.99)
    parts.append(turret)

    gun_part = Part("Gun2", "T-34: cast mantlet and the 76 mm gun.")
    height, pivot = T34_GUN
    gmap = lambda n: (A["gun"], "z", "y" if abs(n[0]) > abs(n[1]) else "x")
    mantlet = []
    for z, k in ((-0.82, 1.0), (-1.18, 1.0), (-1.42, 0.62)):
        for sx, sy in ((0.42, 0.28), (0.30, 0.34), (-0.30, 0.34), (-0.42, 0.28), (-0.42, -0.24), (-0.30, -0.30),
                       (0.30, -0.30), (0.42, -0.24)):
            mantlet.append((sx * k, height + sy * k, z))
    gun_part.solid(mantlet, "t34_gun", tex, gmap)
    gun_barrel(gun_part, "t34_gun", tex, gmap, height, [(-1.42, -4.40, 0.085, 0.07, "none"),
                                                         (-4.40, -MUZZLE, 0.082, 0.082, "front")])
    parts.append(gun_part)


# ---- The Tiger ----

DUNKELGELB = (172, 152, 100)


def tiger(parts, textures):
    tex = Texture("tiger", 128, 1.45)
    textures.append(tex)

    def cross_at(a, b, ca, cb, r):
        da, db = abs(a - ca), abs(b - cb)
        arm = r * 0.28
        if (da <= arm and db <= r) or (db <= arm and da <= r):
            return (20, 20, 20)
        if (da <= arm + r * 0.14 and db <= r + r * 0.1) or (db <= arm + r * 0.14 and da <= r + r * 0.1):
            return (240, 240, 232)
        return None

    def hull_side(z, y, px, py):
        c = worn(DUNKELGELB, z, y, 41)
        k = cross_at(z, y, 0.55, 1.43, 0.32)
        if k:
            return k
        if abs(y - 1.07) < 0.03:
            return shade(c, 0.7)  # the superstructure's lower edge
        return c

    def hull_top(z, x, px, py):
        c = worn(DUNKELGELB, z, x, 42)
        if 1.5 < z < 2.6 and abs(x) < 1.3 and (abs(x) < 0.15 or ((z * 8) % 1.0 < 0.35 and abs(x) > 0.3)):
            return shade(c, 0.65)  # engine deck grilles
        if -2.4 < z < -2.0 and 0.35 < abs(x) < 1.1:
            return shade(c, 0.82)  # hatches
        return c

    def hull_end(x, y, px, py):
        c = worn(DUNKELGELB, x, y, 43)
        if 1.3 < y < 1.5 and 0.2 < x < 1.2:
            return (40, 38, 32) if abs(x - 0.75) < 0.2 and abs(y - 1.42) < 0.03 else c  # driver's visor
        return c

    def turret_side(z, y, px, py):
        c = worn(DUNKELGELB, z, y, 44)
        if in_text(z, y, "131", 0.05, 2.42, 0.36):
            return (180, 20, 18) if not in_text(z, y, "131", 0.05, 2.42, 0.26) else (200, 24, 20)
        if 0.9 < abs(z) < 1.2 and abs(y - 2.15) < 0.05:
            return shade(c, 0.6)  # pistol port
        return c

    A = tank_atlas(tex, DUNKELGELB, 45, 26, 24, {"hull_side": hull_side, "hull_top": hull_top, "hull_front": hull_end,
                                                 "turret_side": turret_side})
    hull_map = box_mapping(A["hull_top"], A["hull_side"], A["hull_front"], A["hull_rear"])

    body = Part("Tiger_Tank", "Tiger: box hull overhanging the tracks, nose plate, and its tracks.")
    # The superstructure first: face 0 is shaded, so the whole body (tracks too) is lit in two levels.
    body.solid(box_points(-1.82, 1.82, 1.06, 1.80, -2.50, 2.86), "tiger", tex, hull_map)
    nose = []
    for z, y in ((-2.98, 1.02), (-2.92, 1.22), (-2.50, 1.30), (-2.60, 0.40), (2.80, 0.40), (2.96, 1.06)):
        for x in (1.18, -1.18):
            nose.append((x, y, z))
    body.solid(nose, "tiger", tex, hull_map, keep=lambda n, c: not (n[1] > 0.99 and c[2] > -2.4))
    # Driver's visor and the hull machine gun on the front plate.
    body.solid(box_points(0.35, 1.05, 1.32, 1.52, -2.58, -2.50), "tiger", tex, hull_map,
               keep=lambda n, c: n[2] < 0.99)
    body.solid(prism_z(-0.70, 1.42, 0.09, -2.50, -2.64, sides=6), "tiger", tex, hull_map)
    # Exhausts on the rear plate, and the front track guards.
    for x in (-0.55, 0.55):
        body.solid(prism_y(x, 2.94, 0.09, 1.15, 1.78, sides=6), "tiger", tex, hull_map)
    track_profile = [(-2.28, 0.0), (2.38, 0.0), (2.78, 0.16), (2.96, 0.50), (2.82, 0.84), (2.50, 0.98),
                     (-2.45, 0.98), (-2.85, 0.88), (-3.02, 0.60), (-2.84, 0.22)]
    wheels = []
    for i, z in enumerate((-1.82, -1.30, -0.78, -0.26, 0.26, 0.78, 1.30, 1.82)):
        wheels.append((z, 0.43 if i % 2 else 0.45, 0.41))
    ttex = track_texture("tiger_track", 32, (92, 86, 78), (40, 38, 34), shade(DUNKELGELB, 0.9), wheels,
                         (-2.64, 0.58, 0.32, 10), (2.56, 0.50, 0.32, 0), track_profile,
                         dark_tread=True, side_factor=1.6)
    textures.append(ttex)
    for sign in (-1, 1):
        body.track(track_profile, sign * 1.18, sign * 1.80, "tiger_track", ttex, ttex.areas["side"],
                   ttex.areas["tread"], ttex.areas["tread_dark"])
        guard = box_points(sign * 1.22, sign * 1.82, 1.00, 1.06, -2.98, -2.50)
        body.solid(guard, "tiger", tex, hull_map, keep=lambda n, c: n[1] > -0.9)
    parts.append(body)

    turret = Part("Turret", "Tiger: large horseshoe turret, flat front, cupola at the left rear, stowage bin.")
    tmap = box_mapping(A["turret_top"], A["turret_side"], A["turret_end"], side_axis="mz")
    pts = ring(1.80, 1.34, 1.22, 1.36, 16, flat_front=0.98) + ring(2.74, 1.30, 1.18, 1.32, 16, flat_front=0.94)
    pts += ring(2.88, 1.18, 1.08, 1.20, 16, flat_front=0.86)
    turret.solid(pts, "tiger", tex, tmap, keep=lambda n, c: n[1] > -0.99)
    turret.solid(prism_y(-0.62, 0.62, 0.32, 2.80, 3.10, sides=8, radius1=0.30), "tiger", tex, tmap,
                 keep=lambda n, c: n[1] > -0.99)
    turret.solid(box_points(-0.62, 0.62, 2.00, 2.58, 1.20, 1.70), "tiger", tex, tmap)
    parts.append(turret)

    gun_part = Part("gun_ti", "Tiger: broad mantlet and the long 88 mm gun with its muzzle brake.")
    height, pivot = TIGER_GUN
    gmap = lambda n: (A["gun"], "z", "y" if abs(n[0]) > abs(n[1]) else "x")
    gun_part.solid(box_points(-0.78, 0.78, height - 0.33, height + 0.31, -1.50, -1.20), "tiger_gun", tex, gmap)
    # Sleeve, the long barrel, and the two baffles of the muzzle brake.
    gun_barrel(gun_part, "tiger_gun", tex, gmap, height, [(-1.50, -1.82, 0.17, 0.14, "front"),
                                                           (-1.82, -4.24, 0.085, 0.075, "none"),
                                                           (-4.24, -4.36, 0.13, 0.13, "both"),
                                                           (-4.36, -4.44, 0.075, 0.075, "none"),
                                                           (-4.44, -MUZZLE, 0.13, 0.13, "both")])
    parts.append(gun_part)


# ---- The supply truck ----

GREY = (108, 112, 108)
CANVAS = (150, 142, 108)


def truck(parts, textures):
    tex = Texture("truck", 128, 1.6)
    textures.append(tex)

    def side(z, y, px, py):
        if y > 1.56 and z > -0.8:
            c = worn(CANVAS, z, y, 51, 0.1)
            if (z + 0.8) % 0.97 < 0.05:
                return shade(c, 0.8)  # hoops under the canvas
            return c
        c = worn(GREY, z, y, 52)
        if z > -0.85 and 1.0 < y <= 1.56:
            if abs(y - 1.28) < 0.02 or (z % 0.48) < 0.03:
                return shade(c, 0.7)  # drop-side planks
            return c
        if -1.95 < z < -1.0 and 1.9 < y < 2.4:
            return (40, 48, 54)  # side window
        if abs(z + 1.02) < 0.03 and 1.0 < y < 2.4:
            return shade(c, 0.65)  # door gap
        if -3.0 < z < -2.1 and 1.1 < y < 1.6 and (z * 12) % 1.0 < 0.4:
            return shade(c, 0.65)  # bonnet louvres
        return c

    def top(z, x, px, py):
        if z > -0.8:
            c = worn(CANVAS, z, x, 53, 0.1)
            return shade(c, 0.85) if (z + 0.8) % 0.97 < 0.05 else c
        c = worn(GREY, z, x, 54)
        if z < -2.0 and abs(x) < 0.03:
            return shade(c, 0.7)  # bonnet hinge
        return c

    def front(x, y, px, py):
        c = worn(GREY, x, y, 55)
        if 1.75 < y < 2.45 and abs(x) < 1.12 and abs(x) > 0.04:
            return (58, 70, 80)  # windscreen
        if abs(x) < 0.5 and 0.95 < y < 1.65:
            return (44, 44, 42) if (x * 14) % 1.0 < 0.5 else shade(c, 0.8)  # radiator grille
        if y > 1.56 and abs(x) < 1.5:
            return worn(CANVAS, x, y, 56, 0.1)  # the canvas seen from the front above the cab
        return c

    def rear(x, y, px, py):
        if y > 1.56:
            c = worn(shade(CANVAS, 0.92), x, y, 57, 0.1)
            if abs(x) < 0.7 and y < 2.6:
                return shade(c, 0.75)  # the open flap
            return c
        c = worn(GREY, x, y, 58)
        if abs(abs(x) - 1.2) < 0.1 and 1.1 < y < 1.22:
            return (150, 30, 26)  # tail lights
        return c

    def wheel(dz, dy, px, py):
        d = math.hypot(dz, dy)
        if d < 0.16:
            return (70, 72, 70)
        if d < 0.31:
            return (96, 98, 94) if (math.atan2(dy, dz) * 8 / (2 * math.pi)) % 1.0 > 0.3 else (70, 72, 70)
        return (42, 42, 42)

    def tyre(a, b, px, py):
        return (38, 38, 38) if (a * 8) % 1.0 > 0.3 else (26, 26, 26)

    tex.area("side", 0, 0, 128, 52, side)
    tex.area("top", 0, 52, 128, 32, top, lit=True)
    tex.area("front", 0, 84, 64, 28, front)
    tex.area("rear", 64, 84, 64, 28, rear)
    tex.area("wheel", 0, 112, 32, 16, wheel)
    tex.area("tyre", 32, 112, 32, 16, tyre, lit=True)
    tex.area("chassis", 64, 112, 64, 16, lambda a, b, px, py: worn((52, 54, 52), a, b, 59))
    A = tex.areas
    tmap = box_mapping(A["top"], A["side"], A["front"], A["rear"])

    part = Part("atruck", "Truck: bonnet, cab, mudguards, drop-side bed under a canvas cover, four wheels.")
    # The cab first, so the shaded material decides (the truck is lit in two levels).
    cab = box_points(-1.22, 1.22, 0.95, 2.52, -2.00, -0.95)
    cab = [p for p in cab if not (p[2] < -1.9 and p[1] > 2.0)] + [(sx * 1.22, 2.50, -1.82) for sx in (-1, 1)]
    cab += [(sx * 1.08, 2.60, z) for sx in (-1, 1) for z in (-1.78, -1.02)]
    part.solid(cab, "truck", tex, tmap)
    bonnet = []
    for z in (-3.08, -1.98):
        for x, y in ((0.66, 0.88), (0.66, 1.55), (0.52, 1.72)):
            bonnet += [(x, y, z), (-x, y, z)]
    part.solid(bonnet, "truck", tex, tmap, keep=lambda n, c: n[2] < 0.99)
    for sx in (-1, 1):
        guard = []
        for k in range(5):
            ang = math.pi * (0.12 + 0.76 * k / 4)
            z, y = -2.05 - 0.66 * math.cos(ang), 0.50 + 0.66 * math.sin(ang)
            guard += [(sx * 1.02, y, z), (sx * 1.46, y, z), (sx * 1.02, y + 0.06, z), (sx * 1.46, y + 0.06, z)]
        part.solid(guard, "truck", tex, tmap)
        # Headlights on the mudguards.
        part.solid(prism_z(sx * 0.80, 1.12, 0.11, -2.96, -3.14, sides=6), "truck", tex, tmap)
    # Bed with its drop sides, and the canvas cover on hoops.
    part.solid(box_points(-1.48, 1.48, 1.00, 1.56, -0.88, 3.08), "truck", tex, tmap,
               keep=lambda n, c: n[1] < 0.99)
    cover = []
    for z in (-0.88, 3.08):
        for x, y in ((1.46, 1.56), (1.46, 2.55), (1.30, 2.86), (0.80, 2.99), (0.0, 3.0)):
            cover += [(x, y, z), (-x, y, z)]
    part.solid(cover, "truck", tex, tmap, keep=lambda n, c: n[1] > -0.99)
    part.solid(box_points(-0.58, 0.58, 0.52, 1.00, -3.02, 3.00), "truck", tex,
               lambda n: (A["chassis"], "z", "y"))
    wmap = lambda n: (A["wheel"], "dz", "dy") if abs(n[0]) > 0.9 else (A["tyre"], "z", "x")
    # Octagonal wheels standing on a flat: their lowest face lies on the ground (y = 0).
    radius = 0.52
    centre = radius * math.cos(math.pi / 8)
    for z, x0, x1 in ((-2.05, 1.06, 1.40), (1.72, 0.92, 1.46)):
        for sx in (-1, 1):
            part.solid(prism_x(centre, z, radius, sx * x0, sx * x1, sides=8), "truck", tex, wmap, extra=(centre, z))
    parts.append(part)


# ---- Output ----

def write_obj(parts, path):
    lines = ["# The game's vehicles, written by make_vehicles.py: edit that script, not this file."]
    positions, coords = {}, {}
    body = []
    for part in parts:
        body += ["", f"# {part.comment} {part.triangles()} triangles.", f"o {part.name}", "s off"]
        material = None
        for mat, tex, corners, area in part.faces:
            if mat != material:
                body.append(f"usemtl {mat}")
                material = mat
            refs = []
            for p, (a, b) in corners:
                if p not in positions:
                    positions[p] = len(positions) + 1
                if area is None:
                    uv = (a, b)  # given directly
                else:
                    px, py = area.pixel(a, b)
                    uv = (round(px / tex.size * 512) / 512, round((1 - py / tex.size) * 512) / 512)
                if uv not in coords:
                    coords[uv] = len(coords) + 1
                refs.append(f"{positions[p]}/{coords[uv]}")
            body.append("f " + " ".join(refs))
    for p in positions:
        lines.append(f"v {p[0]:.10g} {p[1]:.10g} {p[2]:.10g}")
    for uv in coords:
        lines.append(f"vt {uv[0]:.10g} {uv[1]:.10g}")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines + body) + "\n")


def build():
    parts, textures = [], []
    sherman(parts, textures)
    tiger(parts, textures)
    t34(parts, textures)
    truck(parts, textures)
    # Grow every area over the faces mapped onto it before any coordinate is written.
    for part in parts:
        for _, _, corners, area in part.faces:
            for _, (a, b) in corners:
                if area:
                    area.grow(a, b)
    parts.insert(0, cube(textures[-1]))
    return parts, textures


def cube(texture):
    """A cube two units across with the whole texture on each face, for tests of the package."""
    part = Part("cube", "A cube two units across, the whole texture on each face.")
    for face in convex_hull(box_points(-1, 1, -1, 1, -1, 1)):
        part.faces.append(("cube", texture, list(zip(face, ((0, 0), (1, 0), (1, 1), (0, 1)))), None))
    return part


def main():
    parts, textures = build()
    write_obj(parts, os.path.join(HERE, "vehicles.obj"))
    os.makedirs(TEXTURES, exist_ok=True)
    for tex in textures:
        write_png(os.path.join(TEXTURES, tex.name + ".png"), tex.render())
    # The build remakes the archive when its manifest changes; mark it changed so that the
    # new textures go in.
    manifest = os.path.join(HERE, "..", "archive", "app.manifest")
    if os.path.exists(manifest):
        os.utime(manifest)
    for part in parts:
        print(f"{part.name:12s} {part.triangles():4d} triangles")


if __name__ == "__main__":
    main()
