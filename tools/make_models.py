#!/usr/bin/env python3
"""Writes the game's low-poly models as glTF 2.0 binaries under assets/models/.

    python3 tools/make_models.py            # writes the .glb files
    python3 tools/make_models.py --check    # fails when a file on disk differs

Every model is built from code in one flat-shaded style (each face one colour, from vertex
colours), from one seeded generator, so the files only change when this script does. Any file
can be replaced by a model made in a modelling program: the game looks for the node names
listed below and nothing else.

  cars/pickup, cars/jeep, cars/truck, cars/buggy
      Body (primitives: paint, trim, glass), Hood and Doors (paint), WheelFL WheelFR WheelRL WheelRR (at the hubs),
      BrakeLampL/R, ReverseLampL/R, HeadLampL/R (lamps, each its own material)
  animals/<kind> (the 16 kinds, at their real sizes)
      Body > Neck > Head, Body > LegFL LegFR LegBL LegBR, Body > Tail; clips idle1 idle2
      walk run attack death (death ends lying on the side)
  trees/pine, trees/oak, trees/birch, trees/fir;  rocks/rock, rocks/boulder, rocks/slab
  weapons/rifle, weapons/shotgun (one node, Model: the gun's own model object draws it)

Coordinates while building are the game's: +x right, +y up, +z forward, metres. glTF is
right-handed with +x to the model's left, so the writer mirrors x (and the winding with it).

Sections: glb writer · mesh building · cars · animals · trees and rocks · weapons · main.
"""
import argparse
import json
import math
import random
import struct
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "assets" / "models"
SEED = 4417

# ---------------------------------------------------------------------------------------------
# glb writer


class Glb:
    """Collects nodes, meshes, materials and clips and writes one .glb."""

    def __init__(self):
        self.nodes, self.meshes, self.materials, self.animations = [], [], [], []
        self.accessors, self.views = [], []
        self.blob = bytearray()
        self.roots = []
        self.material_index = {}

    def material(self, name, color=(1, 1, 1, 1), emission=None, blend=False):
        if name in self.material_index:
            return self.material_index[name]
        m = {"name": name, "pbrMetallicRoughness": {"baseColorFactor": [round(c, 4) for c in color],
                                                     "metallicFactor": 0.0, "roughnessFactor": 0.9}}
        if emission:
            m["emissiveFactor"] = [round(c, 4) for c in emission]
        if blend:
            m["alphaMode"] = "BLEND"
        self.materials.append(m)
        self.material_index[name] = len(self.materials) - 1
        return self.material_index[name]

    def _view(self, data, target=None):
        while len(self.blob) % 4:
            self.blob.append(0)
        view = {"buffer": 0, "byteOffset": len(self.blob), "byteLength": len(data)}
        if target:
            view["target"] = target
        self.blob.extend(data)
        self.views.append(view)
        return len(self.views) - 1

    def _accessor(self, values, kind, component=5126, target=None, bounds=False):
        width = {"SCALAR": 1, "VEC3": 3, "VEC4": 4}[kind]
        flat = [v for item in values for v in (item if width > 1 else (item,))]
        fmt = {5126: "f", 5125: "I"}[component]
        data = struct.pack("<%d%s" % (len(flat), fmt), *flat)
        acc = {"bufferView": self._view(data, target), "componentType": component, "count": len(values),
               "type": kind}
        if bounds:
            cols = [[item[i] if width > 1 else item for item in values] for i in range(width)]
            acc["min"] = [round(min(c), 5) for c in cols]
            acc["max"] = [round(max(c), 5) for c in cols]
        self.accessors.append(acc)
        return len(self.accessors) - 1

    def mesh(self, name, parts):
        """parts: list of (Mesh, material index); each a primitive."""
        prims = []
        for m, material in parts:
            if not m.tris:
                continue
            pos, nor, col, idx = m.export()
            prims.append({"attributes": {
                "POSITION": self._accessor(pos, "VEC3", target=34962, bounds=True),
                "NORMAL": self._accessor(nor, "VEC3", target=34962),
                "COLOR_0": self._accessor(col, "VEC3", target=34962)},
                "indices": self._accessor(idx, "SCALAR", 5125, target=34963), "material": material})
        self.meshes.append({"name": name, "primitives": prims})
        return len(self.meshes) - 1

    def node(self, name, mesh=None, position=(0, 0, 0), parent=None):
        n = {"name": name}
        if mesh is not None:
            n["mesh"] = mesh
        if any(abs(v) > 1e-9 for v in position):
            n["translation"] = [round(-position[0], 5), round(position[1], 5), round(position[2], 5)]
        self.nodes.append(n)
        index = len(self.nodes) - 1
        if parent is None:
            self.roots.append(index)
        else:
            self.nodes[parent].setdefault("children", []).append(index)
        return index

    def clip(self, name, tracks):
        """tracks: list of (node, "rotation"|"translation", [(time, value)]); rotations are
        (axis, degrees) in the game's frame, translations positions."""
        samplers, channels = [], []
        for node, path, keys in tracks:
            times = [round(t, 4) for t, _ in keys]
            if path == "rotation":
                values = [quat_gltf(*v) for _, v in keys]
                out = self._accessor(values, "VEC4")
            else:
                values = [(-v[0], v[1], v[2]) for _, v in keys]
                out = self._accessor(values, "VEC3")
            inp = self._accessor(times, "SCALAR", bounds=True)
            samplers.append({"input": inp, "output": out, "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1, "target": {"node": node, "path": path}})
        self.animations.append({"name": name, "samplers": samplers, "channels": channels})

    def write(self):
        doc = {"asset": {"version": "2.0", "generator": "hunt4x4 tools/make_models.py"},
               "scene": 0, "scenes": [{"nodes": self.roots}], "nodes": self.nodes, "meshes": self.meshes,
               "materials": self.materials, "accessors": self.accessors, "bufferViews": self.views,
               "buffers": [{"byteLength": 0}]}
        if self.animations:
            doc["animations"] = self.animations
        while len(self.blob) % 4:
            self.blob.append(0)
        doc["buffers"][0]["byteLength"] = len(self.blob)
        text = json.dumps(doc, separators=(",", ":")).encode()
        while len(text) % 4:
            text += b" "
        total = 12 + 8 + len(text) + 8 + len(self.blob)
        return (struct.pack("<III", 0x46546C67, 2, total) + struct.pack("<II", len(text), 0x4E4F534A) + text +
                struct.pack("<II", len(self.blob), 0x004E4942) + bytes(self.blob))


def quat_gltf(axis, degrees):
    """A rotation about `axis` (game frame) as a glTF quaternion x, y, z, w."""
    ax, ay, az = axis
    n = math.sqrt(ax * ax + ay * ay + az * az) or 1.0
    s = math.sin(math.radians(degrees) / 2) / n
    w = math.cos(math.radians(degrees) / 2)
    # The game's (w, x, y, z) mirrored in x becomes (w, x, -y, -z).
    return (round(ax * s, 6), round(-ay * s, 6), round(-az * s, 6), round(w, 6))


# ---------------------------------------------------------------------------------------------
# Mesh building: convex pieces of flat faces, each face one colour


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    n = math.sqrt(dot(a, a)) or 1.0
    return (a[0] / n, a[1] / n, a[2] / n)


def shade(color, k):
    return tuple(max(0.0, min(1.0, c * k)) for c in color)


class Mesh:
    """Flat-shaded triangles: every triangle has its own three vertices."""

    def __init__(self):
        self.tris = []  # (a, b, c, colour), outward by construction

    def tri(self, a, b, c, color, centre=None):
        n = cross(sub(b, a), sub(c, a))
        if centre is not None:
            mid = ((a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3)
            if dot(n, sub(mid, centre)) < 0:
                b, c = c, b
        self.tris.append((a, b, c, color))

    def hull(self, points, color, rng=None, vary=0.0, centre=None):
        """The faces of a convex point set (brute force: the sets are small)."""
        pts = [tuple(p) for p in points]
        if centre is None:
            centre = tuple(sum(p[i] for p in pts) / len(pts) for i in range(3))
        faces = []
        count = len(pts)
        for i in range(count):
            for j in range(i + 1, count):
                for k in range(j + 1, count):
                    n = cross(sub(pts[j], pts[i]), sub(pts[k], pts[i]))
                    if dot(n, n) < 1e-12:
                        continue
                    side = [dot(n, sub(pts[m], pts[i])) for m in range(count) if m not in (i, j, k)]
                    eps = 1e-7 * math.sqrt(dot(n, n))
                    if all(s <= eps for s in side) or all(s >= -eps for s in side):
                        faces.append((i, j, k))
        # Triangles in one plane make one polygon, fanned again below.
        planes = {}
        for i, j, k in faces:
            n = norm(cross(sub(pts[j], pts[i]), sub(pts[k], pts[i])))
            if dot(n, sub(pts[i], centre)) < 0:
                n = (-n[0], -n[1], -n[2])
            d = dot(n, pts[i])
            key = (round(n[0], 4), round(n[1], 4), round(n[2], 4), round(d, 4))
            planes.setdefault(key, set()).update((i, j, k))
        for key, members in sorted(planes.items()):
            n = key[:3]
            poly = sorted(members)
            c = tuple(sum(pts[m][i] for m in poly) / len(poly) for i in range(3))
            u = norm(sub(pts[poly[0]], c))
            v = cross(n, u)
            poly.sort(key=lambda m: math.atan2(dot(sub(pts[m], c), v), dot(sub(pts[m], c), u)))
            col = color if not rng else shade(color, 1 + rng.uniform(-vary, vary))
            for t in range(1, len(poly) - 1):
                self.tri(pts[poly[0]], pts[poly[t]], pts[poly[t + 1]], col, centre)

    def box(self, centre, size, color, taper=(1.0, 1.0), shift=(0.0, 0.0)):
        """A box; `taper` scales the top face's x and z, `shift` moves it (a cab, a roof)."""
        cx, cy, cz = centre
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        pts = []
        for y, sx, sz, ox, oz in ((-hy, 1, 1, 0, 0), (hy, taper[0], taper[1], shift[0], shift[1])):
            for x in (-hx, hx):
                for z in (-hz, hz):
                    pts.append((cx + x * sx + ox, cy + y, cz + z * sz + oz))
        self.hull(pts, color, centre=(cx, cy, cz))

    def cylinder(self, centre, radius, length, axis, color, sides=8, cap=None, radius2=None):
        """A prism along x, y or z ('x', 'y', 'z'); `radius2` makes it a frustum or cone."""
        r2 = radius if radius2 is None else radius2
        ring = []
        for end, r in ((-0.5, radius), (0.5, r2)):
            for s in range(sides):
                a = 2 * math.pi * (s + 0.5) / sides
                u, v = math.cos(a) * r, math.sin(a) * r
                t = end * length
                p = {"x": (t, u, v), "y": (u, t, v), "z": (u, v, t)}[axis]
                ring.append((centre[0] + p[0], centre[1] + p[1], centre[2] + p[2]))
        if r2 < 1e-6:
            tip = {"x": (length / 2, 0, 0), "y": (0, length / 2, 0), "z": (0, 0, length / 2)}[axis]
            ring = ring[:sides] + [(centre[0] + tip[0], centre[1] + tip[1], centre[2] + tip[2])]
        c = tuple(centre)
        n = len(ring)
        base = ring[:sides]
        top = ring[sides:] if r2 >= 1e-6 else None
        for s in range(sides):
            a, b = base[s], base[(s + 1) % sides]
            if top is None:
                self.tri(a, b, ring[-1], color, c)
            else:
                ta, tb = top[s], top[(s + 1) % sides]
                self.tri(a, b, tb, color, c)
                self.tri(a, tb, ta, color, c)
        capc = cap or color
        for s in range(1, sides - 1):
            self.tri(base[0], base[s], base[s + 1], capc, c)
            if top is not None:
                self.tri(top[0], top[s], top[s + 1], capc, c)
        del n

    def blob(self, centre, radii, color, rng, jitter=0.12, vary=0.08, detail=1):
        """An irregular rounded lump: a jittered icosphere."""
        pts, faces = icosphere(detail)
        out = []
        for p in pts:
            k = 1 + rng.uniform(-jitter, jitter)
            out.append((centre[0] + p[0] * radii[0] * k, centre[1] + p[1] * radii[1] * k,
                        centre[2] + p[2] * radii[2] * k))
        for a, b, c in faces:
            self.tri(out[a], out[b], out[c], shade(color, 1 + rng.uniform(-vary, vary)), tuple(centre))

    def export(self):
        pos, nor, col, idx = [], [], [], []
        for a, b, c, color in self.tris:
            n = norm(cross(sub(b, a), sub(c, a)))
            # Mirror x, and with it the winding: glTF faces are counter-clockwise from outside.
            for p in (a, c, b):
                pos.append((round(-p[0], 5), round(p[1], 5), round(p[2], 5)))
                nor.append((round(-n[0], 5), round(n[1], 5), round(n[2], 5)))
                col.append(tuple(round(x, 4) for x in color[:3]))
                idx.append(len(idx))
        return pos, nor, col, idx


def icosphere(detail):
    t = (1 + math.sqrt(5)) / 2
    verts = [norm(v) for v in [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
                               (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2),
             (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5),
             (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    for _ in range(detail):
        cache = {}

        def mid(i, j):
            key = (min(i, j), max(i, j))
            if key not in cache:
                a, b = verts[i], verts[j]
                verts.append(norm(((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2)))
                cache[key] = len(verts) - 1
            return cache[key]
        nxt = []
        for a, b, c in faces:
            ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
            nxt += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = nxt
    return verts, faces


# ---------------------------------------------------------------------------------------------
# Cars: sized to the vehicle kit's templates (their colliders and wheel hubs)

TYRE = (0.07, 0.07, 0.075)
RIM = (0.62, 0.62, 0.64)
PLASTIC = (0.13, 0.13, 0.14)
CHROME = (0.75, 0.76, 0.78)
SEAT = (0.24, 0.21, 0.18)
CANVAS = (0.42, 0.41, 0.3)
WHITE = (1.0, 1.0, 1.0)

CARS = {
    # wheel hubs (x, z front, z rear), wheel radius and width
    "pickup": dict(track=0.79, front=1.45, rear=-1.45, radius=0.38, width=0.26),
    "jeep": dict(track=0.78, front=1.225, rear=-1.225, radius=0.42, width=0.3),
    "truck": dict(track=0.95, front=1.55, rear=-1.95, radius=0.52, width=0.4),
    "buggy": dict(track=0.86, front=1.25, rear=-1.25, radius=0.4, width=0.34),
}


def wheel_mesh(radius, width, offroad):
    m = Mesh()
    m.cylinder((0, 0, 0), radius, width, "x", TYRE, sides=14, cap=(0.1, 0.1, 0.1))
    m.cylinder((0, 0, 0), radius * 0.6, width * 1.06, "x", RIM, sides=10)
    m.cylinder((0, 0, 0), radius * 0.18, width * 1.14, "x", CHROME, sides=6)
    if offroad:  # tread blocks
        for s in range(14):
            a = 2 * math.pi * s / 14
            c = (0, math.sin(a) * radius, math.cos(a) * radius)
            m.box(c, (width * 0.9, 0.05, 0.07), TYRE)
    return m


def lamp(m, centre, size):
    m.box(centre, size, WHITE)


def car(name):
    dims = CARS[name]
    glb = Glb()
    paint_mat = glb.material("Paint", (0.7, 0.07, 0.05, 1))
    trim_mat = glb.material("Trim")
    glass_mat = glb.material("Glass", (0.2, 0.28, 0.34, 0.6), blend=True)
    paint, trim, glass = Mesh(), Mesh(), Mesh()
    hood, doors = Mesh(), Mesh()  # painted panels of their own (the garage paints each)
    lamps = {}
    r, t = dims["radius"], dims["track"]
    fz, rz = dims["front"], dims["rear"]

    def arches(y_top, depth):
        for z in (fz, rz):
            for x in (-1, 1):
                trim.box((x * (t + 0.02), y_top, z), (0.2, 0.08, r * 2.3), PLASTIC)

    if name == "pickup":
        paint.box((0, 0.42, 0.0), (1.76, 0.5, 4.7), WHITE)                     # lower body
        hood.box((0, 0.73, 1.75), (1.72, 0.14, 1.25), WHITE, taper=(0.96, 0.92))  # bonnet
        doors.box((0, 1.04, 0.3), (1.7, 0.66, 1.5), WHITE, taper=(0.86, 0.72), shift=(0, -0.08))  # cab
        paint.box((-0.85, 0.86, -1.5), (0.06, 0.36, 1.8), WHITE)               # bed sides
        paint.box((0.85, 0.86, -1.5), (0.06, 0.36, 1.8), WHITE)
        paint.box((0, 0.86, -2.37), (1.76, 0.36, 0.06), WHITE)                 # tailgate
        trim.box((0, 0.7, -1.5), (1.64, 0.04, 1.76), PLASTIC)                  # bed floor
        glass.box((0, 1.1, 1.06), (1.5, 0.46, 0.04), WHITE)
        glass.box((0, 1.1, -0.43), (1.46, 0.4, 0.04), WHITE)
        glass.box((-0.86, 1.12, 0.3), (0.03, 0.36, 1.1), WHITE)
        glass.box((0.86, 1.12, 0.3), (0.03, 0.36, 1.1), WHITE)
        trim.box((0, 0.22, 2.42), (1.82, 0.2, 0.16), PLASTIC)
        trim.box((0, 0.22, -2.42), (1.82, 0.2, 0.16), CHROME)
        trim.box((0, 0.52, 2.37), (1.0, 0.28, 0.05), PLASTIC)
        arches(0.66, 0)
        front_y, rear_y, lamp_x, front_z, rear_z = 0.55, 0.55, 0.66, 2.37, -2.41
    elif name == "jeep":
        paint.box((0, 0.5, -0.15), (1.7, 0.62, 3.6), WHITE)
        hood.box((0, 0.86, 1.15), (1.6, 0.12, 1.25), WHITE, taper=(0.95, 0.95))
        doors.box((0, 0.66, 1.25), (1.92, 0.06, 0.95), WHITE)                 # fenders
        doors.box((0, 0.66, -1.25), (1.92, 0.06, 0.9), WHITE)
        trim.box((0, 0.86, -0.5), (1.2, 0.3, 0.8), SEAT)
        trim.box((0, 1.1, -0.2), (1.1, 0.5, 0.12), SEAT)                      # seat backs
        for x in (-0.72, 0.72):                                               # roll bar
            trim.box((x, 1.12, -0.75), (0.07, 0.6, 0.07), PLASTIC)
        trim.box((0, 1.4, -0.75), (1.5, 0.07, 0.07), PLASTIC)
        trim.box((0, 1.17, 0.55), (1.56, 0.06, 0.06), PLASTIC)                # screen frame
        glass.box((0, 1.16, 0.55), (1.5, 0.5, 0.04), WHITE)
        trim.cylinder((0, 0.85, -2.08), 0.36, 0.22, "z", TYRE, sides=12)      # spare wheel
        trim.cylinder((0, 0.85, -2.08), 0.2, 0.24, "z", RIM, sides=8)
        trim.box((0, 0.24, 2.0), (1.86, 0.18, 0.18), PLASTIC)
        trim.box((0, 0.24, -2.0), (1.8, 0.18, 0.16), PLASTIC)
        trim.box((0, 0.58, 1.94), (0.9, 0.36, 0.05), PLASTIC)
        front_y, rear_y, lamp_x, front_z, rear_z = 0.62, 0.55, 0.6, 1.95, -1.98
    elif name == "truck":
        paint.box((0, 0.55, -0.1), (2.16, 0.5, 5.8), WHITE)                    # frame
        doors.box((0, 1.62, 1.95), (2.1, 1.4, 1.5), WHITE, taper=(0.97, 0.85), shift=(0, -0.06))  # cab
        hood.box((0, 1.05, 2.6), (2.04, 0.5, 0.3), WHITE)                       # nose
        trim.box((0, 1.6, -1.2), (2.24, 1.5, 3.5), CANVAS)                     # canvas cargo
        for z in (-2.9, -1.2, 0.5):
            trim.box((0, 2.37, z), (2.28, 0.06, 0.08), shade(CANVAS, 0.7))
        trim.box((0, 0.82, -1.2), (2.26, 0.08, 3.5), PLASTIC)
        glass.box((0, 1.95, 2.69), (1.8, 0.58, 0.04), WHITE)
        glass.box((-1.06, 1.95, 1.95), (0.03, 0.5, 1.0), WHITE)
        glass.box((1.06, 1.95, 1.95), (0.03, 0.5, 1.0), WHITE)
        trim.box((0, 0.35, 2.8), (2.26, 0.26, 0.22), PLASTIC)
        trim.box((0, 0.35, -3.0), (2.2, 0.2, 0.16), PLASTIC)
        trim.box((0, 1.0, 2.76), (1.3, 0.32, 0.04), CHROME)
        arches(1.02, 0)
        front_y, rear_y, lamp_x, front_z, rear_z = 1.0, 0.62, 0.8, 2.76, -3.0
    else:  # buggy
        paint.box((0, 0.3, 0.0), (1.36, 0.36, 3.3), WHITE, taper=(0.95, 0.9))
        hood.box((0, 0.52, 1.2), (1.2, 0.12, 1.0), WHITE, taper=(0.8, 0.9))
        doors.box((-0.74, 0.46, -0.25), (0.12, 0.26, 1.4), WHITE)
        doors.box((0.74, 0.46, -0.25), (0.12, 0.26, 1.4), WHITE)
        paint.box((0, 1.3, -1.55), (1.6, 0.05, 0.5), WHITE)                     # wing
        trim.box((0, 0.62, -0.4), (0.9, 0.3, 0.6), SEAT)
        for x in (-0.62, 0.62):
            trim.box((x, 0.88, 0.45), (0.06, 0.74, 0.06), PLASTIC)
            trim.box((x, 0.88, -1.05), (0.06, 0.74, 0.06), PLASTIC)
            trim.box((x, 1.22, -0.3), (0.06, 0.06, 1.56), PLASTIC)
            trim.box((x * 0.6, 1.2, -1.4), (0.05, 0.2, 0.05), PLASTIC)
        trim.box((0, 1.22, -0.3), (1.3, 0.05, 0.06), PLASTIC)
        trim.box((0, 0.55, -1.5), (0.8, 0.3, 0.5), (0.2, 0.2, 0.2))           # engine
        trim.cylinder((0.3, 0.6, -1.82), 0.06, 0.3, "z", CHROME, sides=6)     # exhaust
        trim.box((0, 0.22, 1.72), (1.3, 0.12, 0.12), PLASTIC)
        trim.box((0, 0.22, -1.74), (1.2, 0.12, 0.12), PLASTIC)
        front_y, rear_y, lamp_x, front_z, rear_z = 0.45, 0.4, 0.45, 1.71, -1.71
    # Lamps: their own nodes at the car's origin, so that a game object of the same name can
    # switch their material.
    for side, x in (("L", -1), ("R", 1)):
        hm, bm, rm = Mesh(), Mesh(), Mesh()
        lamp(hm, (x * lamp_x, front_y, front_z), (0.26, 0.18, 0.05))
        lamp(bm, (x * (lamp_x + 0.1), rear_y, rear_z), (0.2, 0.16, 0.05))
        lamp(rm, (x * (lamp_x - 0.14), rear_y, rear_z), (0.1, 0.1, 0.05))
        lamps["HeadLamp" + side] = (hm, glb.material("HeadLamp", (1, 0.97, 0.85, 1), emission=(0.9, 0.85, 0.7)))
        lamps["BrakeLamp" + side] = (bm, glb.material("BrakeLamp", (0.45, 0.03, 0.03, 1), emission=(0.15, 0, 0)))
        lamps["ReverseLamp" + side] = (rm, glb.material("ReverseLamp", (0.75, 0.75, 0.72, 1)))
    glb.node("Body", glb.mesh("Body", [(paint, paint_mat), (trim, trim_mat), (glass, glass_mat)]))
    glb.node("Hood", glb.mesh("Hood", [(hood, paint_mat)]))
    glb.node("Doors", glb.mesh("Doors", [(doors, paint_mat)]))
    wheel = glb.mesh("Wheel", [(wheel_mesh(r, dims["width"], name in ("jeep", "truck", "buggy")), trim_mat)])
    for label, x, z in (("WheelFL", -t, fz), ("WheelFR", t, fz), ("WheelRL", -t, rz), ("WheelRR", t, rz)):
        glb.node(label, wheel, (x, 0, z))
    for label in sorted(lamps):
        m, mat = lamps[label]
        glb.node(label, glb.mesh(label, [(m, mat)]))
    return glb


# ---------------------------------------------------------------------------------------------
# Animals
#
# length: nose to rump (no tail), height: at the shoulder, metres. Colours are the coat's main,
# its belly and its darker parts; features add ears, horns, manes, trunks and patterns.

ANIMALS = {
    "rabbit": dict(length=0.42, height=0.2, coat=(0.55, 0.5, 0.44), belly=(0.82, 0.78, 0.72),
                   dark=(0.35, 0.3, 0.26), neck=0.2, head=0.1, leg=0.45, tail=0.06, ears="long"),
    "fox": dict(length=0.72, height=0.38, coat=(0.8, 0.38, 0.12), belly=(0.92, 0.88, 0.82),
                dark=(0.18, 0.12, 0.1), neck=0.3, head=0.13, leg=0.6, tail=0.42, ears="pointed", snout=1.4),
    "wolf": dict(length=1.2, height=0.8, coat=(0.5, 0.49, 0.46), belly=(0.75, 0.73, 0.7),
                 dark=(0.25, 0.24, 0.23), neck=0.35, head=0.2, leg=0.62, tail=0.45, ears="pointed", snout=1.3),
    "stag": dict(length=1.9, height=1.25, coat=(0.5, 0.33, 0.19), belly=(0.72, 0.6, 0.45),
                 dark=(0.28, 0.2, 0.12), neck=0.6, head=0.24, leg=0.64, tail=0.12, ears="small",
                 antlers=True, snout=1.3, neck_up=50),
    "bear": dict(length=2.0, height=1.1, coat=(0.33, 0.22, 0.13), belly=(0.3, 0.2, 0.12),
                 dark=(0.18, 0.12, 0.08), neck=0.35, head=0.34, leg=0.45, tail=0.08, ears="round", bulk=1.35,
                 snout=1.0, hump=True),
    "elephant": dict(length=5.5, height=3.1, coat=(0.48, 0.46, 0.44), belly=(0.44, 0.42, 0.4),
                     dark=(0.34, 0.32, 0.3), neck=0.5, head=0.75, leg=0.5, tail=0.7, ears="elephant",
                     trunk=True, tusks=True, bulk=1.25, snout=0.8, thick_legs=1.6),
    "hippopotamus": dict(length=3.8, height=1.5, coat=(0.44, 0.36, 0.38), belly=(0.6, 0.45, 0.42),
                         dark=(0.3, 0.24, 0.26), neck=0.35, head=0.55, leg=0.3, tail=0.25, ears="small",
                         bulk=1.55, snout=1.5, thick_legs=1.7),
    "lion": dict(length=1.9, height=1.15, coat=(0.78, 0.6, 0.34), belly=(0.85, 0.72, 0.5),
                 dark=(0.45, 0.28, 0.12), neck=0.4, head=0.3, leg=0.58, tail=0.8, ears="round", mane=True,
                 snout=1.1),
    "rhinoceros": dict(length=3.6, height=1.7, coat=(0.5, 0.49, 0.47), belly=(0.46, 0.45, 0.43),
                       dark=(0.34, 0.33, 0.31), neck=0.4, head=0.55, leg=0.42, tail=0.45, ears="pointed",
                       horns="rhino", bulk=1.35, snout=1.5, thick_legs=1.5),
    "zebra": dict(length=2.3, height=1.35, coat=(0.93, 0.92, 0.88), belly=(0.93, 0.92, 0.88),
                  dark=(0.08, 0.08, 0.08), neck=0.75, head=0.3, leg=0.62, tail=0.5, ears="pointed",
                  stripes=True, short_mane=True, snout=1.6, neck_up=45),
    "gazelle": dict(length=1.05, height=0.7, coat=(0.74, 0.55, 0.32), belly=(0.95, 0.92, 0.85),
                    dark=(0.2, 0.14, 0.1), neck=0.4, head=0.14, leg=0.68, tail=0.12, ears="pointed",
                    horns="gazelle", snout=1.4, neck_up=50),
    "hyena": dict(length=1.3, height=0.82, coat=(0.66, 0.56, 0.4), belly=(0.72, 0.64, 0.5),
                  dark=(0.25, 0.2, 0.14), neck=0.35, head=0.22, leg=0.6, tail=0.3, ears="round", spots=True,
                  slope=0.75, snout=1.1, short_mane=True),
    "buffalo": dict(length=3.0, height=1.6, coat=(0.18, 0.15, 0.13), belly=(0.22, 0.19, 0.16),
                    dark=(0.1, 0.09, 0.08), neck=0.45, head=0.38, leg=0.48, tail=0.6, ears="small",
                    horns="buffalo", bulk=1.25, snout=1.2, hump=True),
    "giraffe": dict(length=2.6, height=3.1, coat=(0.86, 0.66, 0.34), belly=(0.93, 0.85, 0.66),
                    dark=(0.5, 0.27, 0.12), neck=2.0, head=0.3, leg=0.62, tail=0.8, ears="pointed",
                    ossicones=True, patches=True, snout=1.6, neck_up=62, short_mane=True),
    "cheetah": dict(length=1.3, height=0.82, coat=(0.86, 0.7, 0.4), belly=(0.95, 0.9, 0.78),
                    dark=(0.12, 0.1, 0.08), neck=0.35, head=0.17, leg=0.66, tail=0.75, ears="round", spots=True,
                    snout=0.9, slim=0.8),
    "leopard": dict(length=1.4, height=0.7, coat=(0.84, 0.64, 0.32), belly=(0.93, 0.86, 0.7),
                    dark=(0.15, 0.1, 0.06), neck=0.35, head=0.19, leg=0.58, tail=0.85, ears="round", spots=True,
                    snout=0.9),
}


def coat_colour(a, y, z, rng, body_len):
    """The coat's colour at a face: patterns by height and along the body."""
    c = a["coat"]
    if a.get("stripes") and math.sin(z / body_len * 40) > 0.1:
        return a["dark"]
    if (a.get("spots") or a.get("patches")) and rng.random() < (0.35 if a.get("patches") else 0.25):
        return a["dark"] if a.get("spots") else shade(a["dark"], 1.3)
    return shade(c, 1 + rng.uniform(-0.05, 0.05))


def patterned(m, a, rng, body_len):
    """Recolours a coat mesh's faces with the kind's pattern and a paler belly."""
    out = []
    for p, q, r, color in m.tris:
        if color == a["coat"]:
            ny = norm(cross(sub(q, p), sub(r, p)))[1]
            cy = (p[1] + q[1] + r[1]) / 3
            cz = (p[2] + q[2] + r[2]) / 3
            color = a["belly"] if ny < -0.55 else coat_colour(a, cy, cz, rng, body_len)
        out.append((p, q, r, color))
    m.tris = out


def animal_frame(kind):
    """A kind's proportions in metres: the model below is built from these, and the hunting
    level (tools/make_hunt_level.py) fits the animal's hit zones to them. Positions are the
    rest pose's, in the model's frame (+y up, +z forward, the ground at y = 0)."""
    a = ANIMALS[kind]
    L, H = a["length"], a["height"]
    bulk = a.get("bulk", 1.0) * a.get("slim", 1.0)
    f = dict(leg_len=H * a["leg"])              # shoulder to hoof
    f["body_h"] = (H - f["leg_len"]) * 1.1 * bulk  # torso depth
    f["body_w"] = f["body_h"] * 0.8 * (1.0 if bulk <= 1 else 1.05)
    f["body_y"] = f["leg_len"] + f["body_h"] * 0.42  # torso centre above the ground
    f["torso_len"] = L * 0.78
    f["neck_len"] = H * a["neck"] if kind != "giraffe" else 2.0
    up = math.radians(a.get("neck_up", 30))
    f["neck_w"] = f["body_w"] * (0.45 if kind != "giraffe" else 0.22)
    f["ny"], f["nz"] = math.sin(up) * f["neck_len"], math.cos(up) * f["neck_len"]
    hs = a["head"] * (H if kind not in ("rabbit",) else 1.2)
    f["hs"] = min(hs, 0.9) if kind != "giraffe" else 0.32  # the head's size
    f["snout"] = a.get("snout", 1.2)
    # Node offsets: the neck's base from the body's centre, the head's centre from the neck's base.
    f["neck_pos"] = (0, f["body_h"] * 0.2, f["torso_len"] * 0.42)
    f["head_pos"] = (0, f["ny"] + f["hs"] * 0.1, f["nz"] + f["hs"] * 0.2)
    f["neck_at"] = (0, f["body_y"] + f["neck_pos"][1], f["neck_pos"][2])
    f["head_at"] = tuple(n + h for n, h in zip(f["neck_at"], f["head_pos"]))
    return f


def animal(kind, rng):
    a = ANIMALS[kind]
    f = animal_frame(kind)
    glb = Glb()
    fur = glb.material("Fur")
    H = a["height"]
    leg_len, body_h, body_w = f["leg_len"], f["body_h"], f["body_w"]
    body_y, torso_len = f["body_y"], f["torso_len"]
    coat, dark = a["coat"], a["dark"]

    # Body: a blocky barrel, lower and narrower behind for a sloping back (hyena).
    body = Mesh()
    slope = a.get("slope", 1.0)
    body.box((0, 0, 0), (body_w, body_h, torso_len), coat, taper=(0.82, 0.9))
    body.box((0, -body_h * 0.05 * (1 - slope), -torso_len * 0.38), (body_w * 0.9, body_h * 0.85 * slope, torso_len * 0.3),
             coat, taper=(0.8, 0.85))
    body.box((0, body_h * 0.05, torso_len * 0.36), (body_w * 1.02, body_h * 1.05, torso_len * 0.32), coat,
             taper=(0.85, 0.85))
    if a.get("hump"):
        body.box((0, body_h * 0.5, torso_len * 0.28), (body_w * 0.7, body_h * 0.35, torso_len * 0.34), coat,
                 taper=(0.5, 0.6))
    patterned(body, a, rng, torso_len)

    # Neck: from the shoulders, up and forward; the head at its end.
    neck_len, neck_w, ny, nz = f["neck_len"], f["neck_w"], f["ny"], f["nz"]
    neck = Mesh()
    neck.hull([(x * neck_w / 2, y, z) for x in (-1, 1)
               for y, z in ((-neck_w * 0.6, 0), (neck_w * 0.6, 0), (ny - neck_w * 0.4, nz), (ny + neck_w * 0.4, nz))],
              coat, centre=(0, ny / 2, nz / 2))
    if a.get("mane"):
        neck.blob((0, ny * 0.6, nz * 0.6), (neck_w * 1.3, neck_w * 1.5, neck_w * 1.2), a["dark"], rng, 0.15, 0.1)
    if a.get("short_mane"):
        neck.box((0, ny * 0.5 + neck_w * 0.55, nz * 0.5), (neck_w * 0.25, neck_w * 0.4, neck_len * 0.9), dark)
    patterned(neck, a, rng, torso_len)

    hs, snout = f["hs"], f["snout"]
    head = Mesh()
    head.box((0, 0, 0), (hs * 0.9, hs * 0.9, hs * 1.0), coat, taper=(0.9, 0.9))
    head.box((0, -hs * 0.15, hs * (0.45 + snout * 0.3)), (hs * 0.6, hs * 0.55, hs * snout * 0.65), coat,
             taper=(0.85, 0.9))
    head.box((0, -hs * 0.05, hs * (0.45 + snout * 0.62)), (hs * 0.34, hs * 0.3, hs * 0.06), dark)  # nose
    for x in (-1, 1):
        head.box((x * hs * 0.4, hs * 0.12, hs * 0.32), (hs * 0.08, hs * 0.1, hs * 0.1), (0.05, 0.04, 0.03))  # eyes
        ears = a["ears"]
        if ears == "long":
            head.box((x * hs * 0.22, hs * 1.1, -hs * 0.15), (hs * 0.22, hs * 1.5, hs * 0.1), coat, taper=(0.7, 0.6))
        elif ears == "pointed":
            head.cylinder((x * hs * 0.32, hs * 0.62, -hs * 0.2), hs * 0.16, hs * 0.45, "y", coat, sides=4, radius2=0)
        elif ears == "round":
            head.box((x * hs * 0.36, hs * 0.52, -hs * 0.2), (hs * 0.22, hs * 0.22, hs * 0.1), coat)
        elif ears == "small":
            head.box((x * hs * 0.4, hs * 0.46, -hs * 0.25), (hs * 0.16, hs * 0.16, hs * 0.1), coat)
        elif ears == "elephant":
            head.box((x * hs * 0.75, -hs * 0.1, -hs * 0.35), (hs * 0.1, hs * 1.3, hs * 1.1), shade(coat, 0.9),
                     taper=(1, 0.8))
    if a.get("antlers"):
        brown = (0.5, 0.4, 0.28)
        for x in (-1, 1):
            base = (x * hs * 0.3, hs * 0.5, -hs * 0.1)
            head.cylinder((base[0] + x * 0.12, base[1] + 0.3, base[2] - 0.05), 0.035, 0.65, "y", brown, sides=5)
            for k, (dy, dz) in enumerate(((0.18, 0.22), (0.4, 0.16), (0.58, -0.05))):
                head.cylinder((base[0] + x * (0.16 + k * 0.06), base[1] + dy + 0.1, base[2] + dz), 0.025, 0.3, "z",
                              brown, sides=4)
            head.cylinder((base[0] + x * 0.28, base[1] + 0.66, base[2] - 0.05), 0.025, 0.35, "x", brown, sides=4)
    horns = a.get("horns")
    ivory = (0.88, 0.84, 0.72)
    if horns == "gazelle":
        for x in (-1, 1):
            head.cylinder((x * hs * 0.22, hs * 0.95, -hs * 0.3), hs * 0.08, hs * 1.1, "y", (0.2, 0.17, 0.13),
                          sides=5, radius2=0.005)
    elif horns == "buffalo":
        for x in (-1, 1):
            head.box((x * hs * 0.55, hs * 0.5, -hs * 0.05), (hs * 0.9, hs * 0.18, hs * 0.3), (0.25, 0.23, 0.2),
                     taper=(0.6, 0.6))
            head.cylinder((x * hs * 1.02, hs * 0.72, -hs * 0.05), hs * 0.09, hs * 0.5, "y", (0.25, 0.23, 0.2),
                          sides=5, radius2=0.01)
    elif horns == "rhino":
        head.cylinder((0, hs * 0.35, hs * (0.45 + snout * 0.45)), hs * 0.17, hs * 0.8, "y", ivory, sides=6,
                      radius2=0.01)
        head.cylinder((0, hs * 0.42, hs * 0.5), hs * 0.12, hs * 0.45, "y", ivory, sides=6, radius2=0.01)
    if a.get("ossicones"):
        for x in (-1, 1):
            head.cylinder((x * hs * 0.18, hs * 0.65, -hs * 0.15), hs * 0.06, hs * 0.5, "y", dark, sides=5)
    if a.get("trunk"):
        for k in range(4):
            head.cylinder((0, -hs * (0.3 + k * 0.45), hs * (0.75 - k * 0.04)), hs * (0.2 - k * 0.03), hs * 0.5,
                          "y", coat, sides=6)
    if a.get("tusks"):
        for x in (-1, 1):
            head.cylinder((x * hs * 0.25, -hs * 0.45, hs * 0.75), hs * 0.07, hs * 0.8, "z", ivory, sides=5,
                          radius2=0.01)
    patterned(head, a, rng, torso_len)

    # Legs: pivots at the shoulders and hips, hanging to the ground, hooves or paws darker.
    legs = {}
    thick = body_w * 0.22 * a.get("thick_legs", 1.0)
    for label, x, z in (("LegFL", -1, 1), ("LegFR", 1, 1), ("LegBL", -1, -1), ("LegBR", 1, -1)):
        m = Mesh()
        top = body_y - leg_len  # the pivot sits at body_y; the leg reaches the ground
        length = body_y
        m.box((0, -length * 0.3, 0), (thick * 1.2, length * 0.6, thick * 1.35), coat, taper=(0.8, 0.8))
        m.box((0, -length * 0.75, 0), (thick * 0.8, length * 0.45, thick * 0.85), coat, taper=(0.9, 0.9))
        m.box((0, -length + 0.02 * H, thick * 0.1), (thick * 0.95, 0.04 * H + 0.02, thick * 1.1), dark)
        patterned(m, a, rng, torso_len)
        legs[label] = (m, (x * body_w * 0.32, 0, z * torso_len * 0.36))
        del top

    tail = Mesh()
    tail_len = H * a["tail"]
    tail.cylinder((0, -tail_len * 0.5, 0), max(body_w * 0.06, 0.015), tail_len, "y", coat, sides=5,
                  radius2=max(body_w * 0.04, 0.01))
    if kind in ("lion", "zebra", "buffalo", "elephant", "giraffe", "rhinoceros", "hippopotamus"):
        tail.box((0, -tail_len, 0), (body_w * 0.12, tail_len * 0.22, body_w * 0.12), dark)
    if kind == "rabbit":
        tail = Mesh()
        tail.blob((0, 0, -0.02), (0.045, 0.045, 0.04), (0.95, 0.95, 0.93), rng, 0.1, 0.03, detail=0)

    # Nodes: Body at the torso's centre; the rest hang from it.
    b = glb.node("Body", glb.mesh("Body", [(body, fur)]), (0, body_y, 0))
    n = glb.node("Neck", glb.mesh("Neck", [(neck, fur)]), f["neck_pos"], b)
    h = glb.node("Head", glb.mesh("Head", [(head, fur)]), f["head_pos"], n)
    leg_nodes = {}
    for label in ("LegFL", "LegFR", "LegBL", "LegBR"):
        m, p = legs[label]
        leg_nodes[label] = glb.node(label, glb.mesh(label, [(m, fur)]), (p[0], 0, p[2]), b)
    t = glb.node("Tail", glb.mesh("Tail", [(tail, fur)]), (0, body_h * 0.3, -torso_len * 0.5), b)

    # Clips over one second each (the animator's state sets the pace).
    X, Y, Z = (1, 0, 0), (0, 1, 0), (0, 0, 1)
    rest = (X, 0)
    tail_rest = (X, -25 if kind not in ("fox", "wolf", "cheetah", "leopard", "lion") else -45)

    def swing(deg, phase_pairs, keys=8):
        out = {}
        for label, phase in phase_pairs.items():
            out[label] = [(i / keys, (X, deg * math.sin(2 * math.pi * (i / keys + phase)))) for i in range(keys + 1)]
        return out

    gait = {"LegFL": 0.0, "LegBR": 0.0, "LegFR": 0.5, "LegBL": 0.5}
    gallop = {"LegFL": 0.0, "LegFR": 0.1, "LegBL": 0.5, "LegBR": 0.6}

    def clip(name, leg_keys, body_keys=None, neck_keys=None, head_keys=None, tail_keys=None, body_pos=None):
        tracks = []
        for label, keys in leg_keys.items():
            tracks.append((leg_nodes[label], "rotation", keys))
        if body_keys:
            tracks.append((b, "rotation", body_keys))
        if body_pos:
            tracks.append((b, "translation", body_pos))
        if neck_keys:
            tracks.append((n, "rotation", neck_keys))
        if head_keys:
            tracks.append((h, "rotation", head_keys))
        tracks.append((t, "rotation", tail_keys or [(0, tail_rest), (1, tail_rest)]))
        glb.clip(name, tracks)

    still = {label: [(0, rest), (1, rest)] for label in leg_nodes}
    # idle1: grazing, the neck bowed to the ground and back up.
    clip("idle1", still, neck_keys=[(0, (X, 10)), (0.35, (X, 55 if kind != "giraffe" else 25)),
                                    (0.75, (X, 55 if kind != "giraffe" else 25)), (1, (X, 10))],
         tail_keys=[(0, tail_rest), (0.5, (Z, 20)), (1, tail_rest)])
    # idle2: watching, the head turning left and right.
    clip("idle2", still, head_keys=[(0, (Y, 0)), (0.3, (Y, 35)), (0.7, (Y, -35)), (1, (Y, 0))],
         tail_keys=[(0, tail_rest), (0.25, (Z, -25)), (0.5, tail_rest), (0.75, (Z, 25)), (1, tail_rest)])
    clip("walk", swing(24, gait), neck_keys=[(i / 4, (X, 4 * math.sin(math.pi * i))) for i in range(5)],
         tail_keys=[(i / 4, (Z, 12 * math.sin(math.pi * i / 2))) for i in range(5)])
    run_body = [(i / 8, (0, body_y + 0.06 * H * abs(math.sin(math.pi * i / 4)), 0)) for i in range(9)]
    clip("run", swing(48, gallop), body_keys=[(i / 8, (X, 6 * math.sin(2 * math.pi * i / 8))) for i in range(9)],
         neck_keys=[(i / 8, (X, -10 + 8 * math.sin(2 * math.pi * i / 8))) for i in range(9)],
         tail_keys=[(0, (X, -70)), (1, (X, -70))], body_pos=run_body)
    # attack: a lunge, front legs up and the head thrown forward.
    clip("attack", {"LegFL": [(0, rest), (0.4, (X, -55)), (1, rest)], "LegFR": [(0, rest), (0.45, (X, -50)), (1, rest)],
                    "LegBL": [(0, rest), (0.4, (X, 20)), (1, rest)], "LegBR": [(0, rest), (0.4, (X, 20)), (1, rest)]},
         body_keys=[(0, (X, 0)), (0.4, (X, -22)), (1, (X, 0))],
         neck_keys=[(0, (X, 0)), (0.45, (X, 30)), (1, (X, 0))],
         tail_keys=[(0, (X, -60)), (1, (X, -60))])
    # death: the knees give, then the body rolls onto its side and stays there.
    lie = body_w * 0.5
    clip("death", {"LegFL": [(0, rest), (0.4, (X, -30)), (1, (X, -20))], "LegFR": [(0, rest), (0.4, (X, -30)), (1, (X, -20))],
                   "LegBL": [(0, rest), (0.4, (X, 30)), (1, (X, 15))], "LegBR": [(0, rest), (0.4, (X, 30)), (1, (X, 15))]},
         body_keys=[(0, (Z, 0)), (0.35, (Z, 10)), (0.8, (Z, 90)), (1, (Z, 90))],
         body_pos=[(0, (0, body_y, 0)), (0.35, (0, body_y * 0.8, 0)), (0.8, (0, lie, 0)), (1, (0, lie, 0))],
         neck_keys=[(0, (X, 0)), (0.8, (X, 25)), (1, (X, 30))],
         tail_keys=[(0, tail_rest), (1, (X, -5))])
    return glb


# ---------------------------------------------------------------------------------------------
# Trees and rocks

BARK = (0.36, 0.25, 0.16)


def tree(kind, rng):
    glb = Glb()
    mat = glb.material("Tree")
    trunk, crown = Mesh(), Mesh()
    if kind == "pine":
        trunk.cylinder((0, 2.3, 0), 0.24, 4.6, "y", BARK, sides=6, radius2=0.14)
        for k, (y, r, hgt) in enumerate(((3.2, 2.1, 2.6), (4.8, 1.7, 2.4), (6.3, 1.25, 2.2), (7.6, 0.8, 1.9))):
            crown.cylinder((0, y, 0), r, hgt, "y", shade((0.13, 0.32, 0.15), 1 + 0.06 * k), sides=7, radius2=0.0)
    elif kind == "fir":
        trunk.cylinder((0, 1.8, 0), 0.2, 3.6, "y", BARK, sides=6, radius2=0.12)
        for k in range(6):
            y = 1.6 + k * 1.0
            crown.cylinder((0, y, 0), 1.7 - k * 0.25, 1.6, "y", shade((0.1, 0.27, 0.17), 1 + 0.05 * k), sides=6,
                           radius2=0.0)
    elif kind == "oak":
        trunk.cylinder((0, 1.6, 0), 0.42, 3.2, "y", BARK, sides=7, radius2=0.3)
        trunk.cylinder((0.6, 3.4, 0.2), 0.16, 1.6, "x", BARK, sides=5)
        trunk.cylinder((-0.4, 3.5, -0.3), 0.15, 1.4, "z", BARK, sides=5)
        for cx, cy, cz, r in ((0, 5.2, 0, 2.4), (1.5, 4.6, 0.6, 1.6), (-1.4, 4.7, -0.4, 1.7), (0.3, 4.4, -1.5, 1.5),
                              (-0.3, 6.4, 0.3, 1.6)):
            crown.blob((cx, cy, cz), (r, r * 0.8, r), (0.22, 0.42, 0.14), rng, 0.16, 0.12, detail=0)
    else:  # birch
        for k in range(5):
            y0 = k * 1.1
            trunk.cylinder((0, y0 + 0.55, 0), 0.17 - k * 0.01, 1.1, "y",
                           (0.88, 0.87, 0.82) if k % 2 == 0 else (0.78, 0.77, 0.72), sides=5)
        for cx, cy, cz, rx, ry in ((0, 5.8, 0, 1.4, 2.2), (0.6, 4.6, 0.3, 1.0, 1.4), (-0.5, 6.9, -0.2, 0.9, 1.2)):
            crown.blob((cx, cy, cz), (rx, ry, rx), (0.45, 0.62, 0.22), rng, 0.16, 0.12, detail=0)
    glb.node("Trunk", glb.mesh("Trunk", [(trunk, mat)]))
    glb.node("Crown", glb.mesh("Crown", [(crown, mat)]))
    return glb


def rock(kind, rng):
    glb = Glb()
    mat = glb.material("Stone")
    m = Mesh()
    grey = (0.5, 0.48, 0.45)
    if kind == "rock":       # fits a 2.2 x 1.4 x 1.7 box around the origin
        m.blob((0, 0, 0), (1.1, 0.7, 0.85), grey, rng, 0.16, 0.1, detail=1)
        m.blob((0.5, 0.25, 0.2), (0.6, 0.45, 0.5), shade(grey, 0.9), rng, 0.15, 0.1, detail=0)
    elif kind == "boulder":  # fits a sphere of 1.3
        m.blob((0, 0, 0), (1.3, 1.15, 1.25), shade(grey, 1.05), rng, 0.12, 0.1, detail=1)
    else:                    # a flat slab
        m.blob((0, 0, 0), (1.6, 0.45, 1.2), shade(grey, 0.95), rng, 0.18, 0.12, detail=1)
    glb.node("Stone", glb.mesh("Stone", [(m, mat)]))
    return glb


# ---------------------------------------------------------------------------------------------
# Weapons: along +z, the grip at the origin (where the hand holds it)

WOOD = (0.42, 0.26, 0.13)
STEEL = (0.16, 0.16, 0.17)


def weapon(kind):
    glb = Glb()
    mat = glb.material("Gun")
    m = Mesh()
    if kind == "rifle":
        m.box((0, -0.03, -0.22), (0.05, 0.11, 0.34), WOOD, taper=(1, 0.9))     # stock
        m.box((0, -0.0, 0.1), (0.05, 0.07, 0.4), WOOD)                        # fore-end
        m.box((0, 0.03, 0.02), (0.045, 0.06, 0.22), STEEL)                    # receiver
        m.cylinder((0, 0.035, 0.45), 0.012, 0.55, "z", STEEL, sides=6)       # barrel
        m.cylinder((0, 0.09, 0.04), 0.02, 0.3, "z", (0.08, 0.08, 0.09), sides=8)  # scope
        m.cylinder((0, 0.09, 0.2), 0.026, 0.05, "z", (0.08, 0.08, 0.09), sides=8)
        m.box((0, -0.05, 0.0), (0.03, 0.06, 0.04), STEEL)                     # trigger guard
    else:
        m.box((0, -0.03, -0.2), (0.055, 0.12, 0.32), WOOD, taper=(1, 0.9))
        m.box((0, 0.0, 0.12), (0.06, 0.06, 0.3), WOOD)
        m.box((0, 0.03, 0.0), (0.05, 0.06, 0.18), STEEL)
        m.cylinder((-0.014, 0.04, 0.38), 0.014, 0.6, "z", STEEL, sides=6)
        m.cylinder((0.014, 0.04, 0.38), 0.014, 0.6, "z", STEEL, sides=6)
    glb.node("Model", glb.mesh("Gun", [(m, mat)]))
    return glb


# ---------------------------------------------------------------------------------------------
# Main


def models():
    rng = random.Random(SEED)
    out = {}
    for name in CARS:
        out[f"cars/{name}.glb"] = car(name)
    for kind in ANIMALS:
        out[f"animals/{kind}.glb"] = animal(kind, rng)
    for kind in ("pine", "oak", "birch", "fir"):
        out[f"trees/{kind}.glb"] = tree(kind, rng)
    for kind in ("rock", "boulder", "slab"):
        out[f"rocks/{kind}.glb"] = rock(kind, rng)
    for kind in ("rifle", "shotgun"):
        out[f"weapons/{kind}.glb"] = weapon(kind)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="fail when a file on disk differs")
    parser.add_argument("--out", default=str(OUT), help="the folder to write into (default assets/models)")
    args = parser.parse_args()
    out = Path(args.out)
    stale = []
    for rel, glb in models().items():
        data = glb.write()
        path = out / rel
        if args.check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(rel)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
    if stale:
        sys.exit("out of date (run tools/make_models.py): " + ", ".join(stale))


if __name__ == "__main__":
    main()
