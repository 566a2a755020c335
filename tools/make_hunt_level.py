#!/usr/bin/env python3
"""Writes the hunt level: scenes/hunt.json and the templates it is built from.

    python3 tools/make_hunt_level.py            # writes the files under scenes/
    python3 tools/make_hunt_level.py --check    # fails when the files on disk differ

The level is made here rather than by hand because it holds hundreds of props, a herd and a
large HUD whose references must agree. Everything is placed from one seeded generator, so the
output only changes when this script does. Heights come from the terrain at load time: props,
spawn points and the car's start carry a TerrainSnap and the files give only x and z.

Inputs: scenes/cars.json (the garage's cars and paints, shared with the garage), the kits' car
and on-foot templates (scenes/templates/Car0..3.json, PlayerFPS.json), scenes/materials.json
(every material named here must exist there), assets/models (every model named here must
exist there: tools/make_models.py writes them) and tools/rock_maps/hunt.pgm, the rock the window
draws on the terrain, where the forest thins out (the frontend's RockMap test writes the maps).
Outputs: scenes/hunt.json, scenes/templates/{animal kinds, trees, rocks, map icons,
FloatingMessage, BloodDecal, HitPuff}.json, and the hunt's own cars and walker (HuntCar0..3.json,
Hunter.json): the kits' templates with the level's components added, the kits' files untouched.

Sections: output helpers · animal kinds · templates · the level · main.
"""
import argparse
import json
import math
import random
import sys
from pathlib import Path

from make_models import animal_frame

ROOT = Path(__file__).resolve().parent.parent
SCENES = ROOT / "scenes"
TEMPLATES = SCENES / "templates"

MAP_SIZE = 500.0          # the terrain's width and length (scenes/terrains/hunt.json)
CAR_PARK = (60.0, 60.0)   # the flat circle of the terrain file, where the car starts
ROCK_MAPS = ROOT / "tools" / "rock_maps"
PROPS_LAYER = 8           # trees and rocks: left off the minimap
MINIMAP_LAYER = 9         # map icons: seen by the minimap camera only
MINIMAP_MASK = 1 | (1 << MINIMAP_LAYER)
WALKER_RADIUS = 0.35      # the on-foot player's capsule (scenes/templates/PlayerFPS.json)
EXIT_CLEARANCE = 0.45     # between the walker getting out and the car's body
WORLD_MASK = -1 & ~(1 << MINIMAP_LAYER)  # the driving camera leaves the icons out
HEAD_FIT = 0.75           # the head ball's radius over the model's head size: the skull inside
MIN_HEAD_RADIUS = 0.06    # the smallest heads (fox, rabbit) stay a fair target

# ---------------------------------------------------------------------------------------------
# Output helpers


def comp(type_, **fields):
    """One component of an object."""
    out = {"type": type_}
    out.update(fields)
    return out


def obj(name, components=(), children=(), **keys):
    """One object; keys are position, rotation, scale, tag, layer, active."""
    out = {"name": name}
    out.update(keys)
    if components:
        out["components"] = list(components)
    if children:
        out["children"] = list(children)
    return out


def r3(v, digits=2):
    return [round(float(x), digits) for x in v]


def _tidy(value):
    """Whole numbers without a decimal point, the rest to four decimals."""
    if isinstance(value, float):
        value = round(value, 4)
        return int(value) if value.is_integer() else value
    if isinstance(value, list):
        return [_tidy(v) for v in value]
    if isinstance(value, dict):
        return {k: _tidy(v) for k, v in value.items()}
    return value


def _inline(value):
    """True for values short and flat enough to print on one line."""
    if isinstance(value, list):
        flat = all(not isinstance(v, (list, dict)) for v in value)
        single = len(value) == 1 and isinstance(value[0], dict) and _inline(value[0])
        return (flat or single) and len(json.dumps(value)) <= 100
    if isinstance(value, dict):
        return all(not isinstance(v, (list, dict)) or _inline(v) for v in value.values()) and \
            len(json.dumps(value)) <= 130
    return True


def dumps(value, indent=0):
    """JSON with flat lists and small records on one line, the rest indented by two."""
    value = _tidy(value)
    if _inline(value) or not isinstance(value, (list, dict)):
        return json.dumps(value, ensure_ascii=False)
    pad = "  " * (indent + 1)
    end = "  " * indent
    if isinstance(value, list):
        return "[\n" + ",\n".join(pad + dumps(v, indent + 1) for v in value) + "\n" + end + "]"
    items = [pad + json.dumps(k) + ": " + dumps(v, indent + 1) for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + end + "}"


# ---------------------------------------------------------------------------------------------
# Animal kinds
#
# The body and head colliders are fitted to the kind's model (animal_frame in make_models.py).
# Speeds in units per second, ranges in units. Predators have an attack state and strike within
# attackRange; the others only flee.

KINDS = {
    "Rabbit": dict(animal="rabbit", mass=3, fur="FurGrey",
                   walk=1.5, run=7, hp=30, maxRange=14, attackRange=0, award=1500, score=5),
    "Fox": dict(animal="fox", mass=8, fur="FurRed",
                walk=2, run=8, hp=50, maxRange=16, attackRange=0, award=3000, score=10),
    "Gazelle": dict(animal="gazelle", mass=35, fur="FurTan",
                    walk=2.5, run=10, hp=80, maxRange=28, attackRange=0, award=6000, score=15),
    "Stag": dict(animal="stag", mass=150, fur="FurBrown",
                 walk=2, run=8, hp=150, maxRange=25, attackRange=0, award=10000, score=25),
    "Wolf": dict(animal="wolf", mass=40, fur="FurGrey",
                 walk=2.5, run=9, hp=120, maxRange=28, attackRange=2, award=12000, score=30),
    "Buffalo": dict(animal="buffalo", mass=700, fur="FurDark",
                    walk=1.5, run=7, hp=400, maxRange=22, attackRange=0, award=16000, score=35),
    "Bear": dict(animal="bear", mass=300, fur="FurBear",
                 walk=1.5, run=8, hp=320, maxRange=25, attackRange=3, award=20000, score=45),
    "Lion": dict(animal="lion", mass=190, fur="FurTan",
                 walk=2, run=10, hp=220, maxRange=30, attackRange=3, award=25000, score=60),
}

# The on-foot guns, tuned for the level: a rifle body shot drops a stag in two (one to the
# head), a bear in four; the shotgun is for close range.
RIFLE = dict(damage=100, spread=0, fireRate=1.0, zoomFov=[24, 12, 6])
SHOTGUN = dict(damage=30, spread=2.5)

HERD = {"Rabbit": 2, "Fox": 2, "Gazelle": 3, "Stag": 3, "Wolf": 2, "Buffalo": 2, "Bear": 2, "Lion": 2}

STATES = [  # name, seconds, loops
    ("idle1", 2.0, True), ("idle2", 3.0, True), ("walk", 1.0, True), ("run", 0.6, True),
    ("death", 1.5, False),
]
ATTACK_STATE = ("attack", 0.8, False)
WANDER = ["idle1", "idle2", "walk", "walk", "run"]  # a wander decision picks one of these


def animal_template(kind):
    k = KINDS[kind]
    predator = k["attackRange"] > 0
    f = animal_frame(k["animal"])
    # The body zone: a capsule along the model's torso; the head zone: a ball on its head node.
    r = f["body_h"] / 2
    length, body_y = f["torso_len"], f["body_y"]
    leg = body_y - r
    head = max(f["hs"] * HEAD_FIT, MIN_HEAD_RADIUS)
    head_pos = f["head_at"]
    feet = max(0.05, (leg + r * 0.5) / 2)  # a ball under the body that it stands and slides on
    states = [{"name": n, "length": s, "loop": loop} for n, s, loop in STATES]
    if predator:
        states.append({"name": ATTACK_STATE[0], "length": ATTACK_STATE[1], "loop": ATTACK_STATE[2]})
    icon = "Predator" if predator else "Animal"
    enemy = dict(
        animal=k["animal"], walkSpeed=k["walk"], runSpeed=k["run"], hp=k["hp"], maxRange=k["maxRange"],
        attackRange=k["attackRange"], moneyAward=k["award"], anims=WANDER,
        idle1AnimName="idle1", idle2AnimName="idle2", walkAnimName="walk", runAnimName="run",
        deathAnimName="death", attackAnimName="attack" if predator else "", body=".")
    sounds = [comp("PlaySoundScript", stateName="death", soundClip="call_" + k["animal"])]
    if predator:
        sounds.append(comp("PlaySoundScript", stateName="attack", soundClip="call_" + k["animal"]))
    # The look comes from the kind's model (tools/make_models.py); a capsule stands in when the
    # file cannot be read.
    model = obj("Model", [comp("ModelRoot", model="animals/" + k["animal"], fallbackMesh="Capsule",
                               fallbackRadius=round(r, 3), fallbackHeight=round(length, 3),
                               fallbackCenter=[0, round(body_y, 3), 0], fallbackMaterial=k["fur"])])
    head_obj = obj("Head", [
        comp("SphereCollider", radius=round(head, 3)),
        comp("Hit_Head", rootObject=".", hitSounds=["hit_head"], decalTemplate="BloodDecal", decayTime=8),
    ], position=r3(head_pos, 3))
    return obj(kind, [
        # Rotation X, Z frozen; it stands on the terrain instead of being held up by contacts.
        comp("Rigidbody", mass=k["mass"], drag=1, angularDrag=0.5, constraints=80, followGround=True,
             groundOffset=0.05),
        comp("CapsuleCollider", center=[0, round(body_y, 3), 0], radius=round(r, 3), height=round(length, 3), direction=2),
        comp("SphereCollider", center=[0, round(feet, 3), 0], radius=round(feet, 3)),
        comp("TerrainSnap", heightOffset=0.05),
        comp("Enemy2", **enemy),
        comp("Animator", states=states),
        comp("AudioSource", volume=0.8, playOnAwake=False, spatialBlend=1, minDistance=3, maxDistance=120),
        *sounds,
        comp("Hit_Body", rootObject=".", hitSounds=["hit_body"], decalTemplate="BloodDecal", decayTime=8),
        comp("EnemyIcon", iconPrefabNear=icon + "IconNear", iconPrefabFar=icon + "IconFar",
             objectsDistance=50, maxDistance=220),
    ], [model, head_obj], tag="Enemy")


# ---------------------------------------------------------------------------------------------
# Templates: props, map icons, the floating message, the blood decal


def on_layer(o, layer):
    """`o` and its children on `layer`."""
    for c in o.get("children", []):
        on_layer(c, layer)
    keys = list(o.items())
    o.clear()
    o.update(keys[:1] + [("layer", layer)] + keys[1:])
    return o


def tree(name, model, trunk_r, trunk_h):
    return on_layer(obj(name, [
        comp("CapsuleCollider", center=[0, trunk_h / 2, 0], radius=trunk_r + 0.05, height=trunk_h),
        comp("TerrainSnap", heightOffset=-0.15),
        comp("HitHandler", soundOnHit=True, hitSounds=["hit_ground"], decalTemplate="BulletHole"),
        comp("ModelRoot", model=model, fallbackMesh="Cylinder", fallbackRadius=trunk_r * 4, fallbackHeight=trunk_h * 1.6,
             fallbackCenter=[0, trunk_h * 0.8, 0], fallbackMaterial="Leaves"),
    ]), PROPS_LAYER)


def rock(name, model, mesh, size, snap):
    collider = comp("BoxCollider", center=[0, 0, 0], size=size) if mesh == "Box" else \
        comp("SphereCollider", radius=size[0])
    fallback = dict(fallbackMesh=mesh, fallbackCenter=[0, 0, 0], fallbackMaterial="Rock")
    fallback.update(dict(fallbackSize=size) if mesh == "Box" else dict(fallbackRadius=size[0]))
    return obj(name, [
        collider,
        comp("ModelRoot", model=model, **fallback),
        comp("TerrainSnap", **snap),
        comp("HitHandler", soundOnHit=True, hitSounds=["hit_ground"], decalTemplate="BulletHole"),
    ], layer=PROPS_LAYER)


def icon(name, material, size):
    # Map icons lie flat under the minimap camera once turned by their owner (pitch 90).
    return obj(name, [comp("MeshFilter", mesh="Box", size=size), comp("MeshRenderer", materials=[material])],
               layer=MINIMAP_LAYER)


def hunt_car(kit_name):
    """The kit's car with the level's paint job and a door zone where the walker gets in."""
    kit = json.loads((TEMPLATES / f"{kit_name}.json").read_text())
    paint = next(c for c in kit["children"] if c["name"] == "Paint")
    door = next(c for c in kit["children"] if c["name"] == "Entrance")
    box = next(c for c in door["components"] if c["type"] == "BoxCollider")
    keys = {k: door[k] for k in ("position", "rotation") if k in door}
    # The walker gets out here: clear of every solid part of the car by EXIT_CLEARANCE.
    solid = [c for c in kit["children"] for comp_ in c.get("components", [])
             if comp_["type"] == "BoxCollider" and not comp_.get("isTrigger")]
    half = max(comp_["size"][0] / 2 + abs(comp_.get("center", [0])[0])
               for c in solid for comp_ in c["components"] if comp_["type"] == "BoxCollider")
    side = -1 if keys["position"][0] < 0 else 1
    keys["position"] = [round(side * (half + WALKER_RADIUS + EXIT_CLEARANCE), 2), *keys["position"][1:]]
    return {"template": kit_name, "set": {"AudioSource": {"volume": 0.6}}, "components": [
        comp("CarSettingsLevel", colorableParts=[f"Paint/{c['name']}" for c in paint["children"]]),
    ], "children": [obj("DoorZone", [dict(box), comp("CarEntrance")], tag="CarEntrance", **keys)]}


def hunter():
    """The kit's on-foot player with the touch controls of the level."""
    touch_only = {f"{zone}/TouchZone": {"touchOnly": True}
                  for zone in ("TouchMove", "TouchShoot", "TouchZoom", "TouchZoomUp", "TouchZoomDown")}
    return {"template": "PlayerFPS", "set": {
        "FPSCamera/Rifle/Gun": RIFLE, "FPSCamera/Shotgun/Gun": SHOTGUN, **touch_only,
        # Shots sit under the limiter's ceiling with the engine and the music playing.
        "FPSCamera/Rifle/AudioSource": {"volume": 0.55}, "FPSCamera/Shotgun/AudioSource": {"volume": 0.55},
    }, "components": [
        comp("FPSInputController", touchMove="TouchMove", touchAim="TouchAim", touchShoot="TouchShoot",
             touchZoom="TouchZoom", touchZoomUp="TouchZoomUp", touchZoomDown="TouchZoomDown",
             TouchSensMult=0.05, text={"x": -40, "y": -500, "width": 100, "height": 0}, font=40),
    ]}


def templates(cars):
    out = {kind: animal_template(kind) for kind in KINDS}
    for car in cars:
        out["Hunt" + car["template"]] = hunt_car(car["template"])
    out["Hunter"] = hunter()
    out["Pine"] = tree("Pine", "trees/pine", 0.22, 4.5)
    out["Oak"] = tree("Oak", "trees/oak", 0.38, 3.5)
    out["Birch"] = tree("Birch", "trees/birch", 0.16, 5.0)
    out["Rock"] = rock("Rock", "rocks/rock", "Box", [2.2, 1.4, 1.7], dict(heightOffset=0.35, alignToNormal=True))
    out["Boulder"] = rock("Boulder", "rocks/boulder", "Sphere", [1.3], dict(heightOffset=0.5))
    # Near icons stand in the x-y plane (turned flat by pitch 90); far icons lie in x-z and
    # point along z, at the player they look at.
    out["AnimalIconNear"] = icon("AnimalIconNear", "IconAnimal", [6, 6, 0.5])
    out["AnimalIconFar"] = icon("AnimalIconFar", "IconAnimal", [4, 0.5, 7])
    out["PredatorIconNear"] = icon("PredatorIconNear", "IconPredator", [7, 7, 0.5])
    out["PredatorIconFar"] = icon("PredatorIconFar", "IconPredator", [4.5, 0.5, 8])
    out["FloatingMessage"] = obj("FloatingMessage", [
        comp("RectLayout", sizeDelta=[500, 90]),
        comp("Text", text="+0", fontSize=60, alignment="MiddleCenter", color="#ffd34d", raycastTarget=False),
        comp("FloatingMessages", speed=100),
    ])
    out["HitPuff"] = obj("HitPuff", [
        comp("MeshFilter", mesh="Sphere", radius=0.22),
        comp("MeshRenderer", materials=["Blood"]),
    ])
    out["BloodDecal"] = obj("BloodDecal", [
        comp("MeshFilter", mesh="Plane", size=[0.14, 0, 0.14]),
        comp("MeshRenderer", materials=["Blood"]),
    ])
    return out


# ---------------------------------------------------------------------------------------------
# The level


def poisson(rng, count, min_dist, accept, tries=20000):
    """Up to `count` points in the map, at least `min_dist` apart, each passing `accept`."""
    points = []
    for _ in range(tries):
        if len(points) == count:
            break
        p = (rng.uniform(0, MAP_SIZE), rng.uniform(0, MAP_SIZE))
        if accept(p) and all(math.dist(p, q) >= min_dist for q in points):
            points.append(p)
    if len(points) < count:
        sys.exit(f"could only place {len(points)} of {count} points {min_dist} apart")
    return points


def spawn_points(rng):
    def ok(p):
        return 25 <= p[0] <= MAP_SIZE - 25 and 25 <= p[1] <= MAP_SIZE - 25 and math.dist(p, CAR_PARK) >= 90
    return poisson(rng, 32, 55, ok)


class RockMap:
    """The rock weight (0..1) of a terrain's ground cover at each sample, as the window draws it:
    tools/rock_maps/NAME.pgm, a grey picture with one pixel a sample, over a MAP_SIZE square."""

    def __init__(self, name):
        path = ROCK_MAPS / f"{name}.pgm"
        try:
            data = path.read_bytes()
        except OSError as e:
            sys.exit(f"{path.relative_to(ROOT)}: cannot be read ({e.strerror}); write the rock maps with "
                     "HUNT_UPDATE_ROCK_MAPS=1 ./build/asan/tests/test_frontend --gtest_filter='RockMap.*'")
        head = data.split(b"\n", 3)
        if len(head) != 4 or head[0] != b"P5" or head[2] != b"255":
            sys.exit(f"{path.relative_to(ROOT)}: not an 8-bit grey PGM picture")
        width, height = map(int, head[1].split())
        if width != height or width < 2 or len(head[3]) != width * height:
            sys.exit(f"{path.relative_to(ROOT)}: a {width} x {height} picture of {len(head[3])} bytes")
        self.side, self.pixels = width, head[3]
        self.cell = MAP_SIZE / (width - 1)

    def at(self, x, z):
        """Bilinear rock weight at a local point of the terrain (clamped to it)."""
        last = self.side - 1
        gx = min(max(x / self.cell, 0.0), last)
        gz = min(max(z / self.cell, 0.0), last)
        ix, iz = min(int(gx), last - 1), min(int(gz), last - 1)
        fx, fz = gx - ix, gz - iz

        def px(i, j):
            return self.pixels[j * self.side + i] / 255.0
        near = px(ix, iz) + (px(ix + 1, iz) - px(ix, iz)) * fx
        far = px(ix, iz + 1) + (px(ix + 1, iz + 1) - px(ix, iz + 1)) * fx
        return near + (far - near) * fz


def smoothstep(lo, hi, t):
    t = min(max((t - lo) / (hi - lo), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def tree_chance(rock):
    """How likely a tree stands where the ground shows `rock`: the forest thins out as the slope
    turns to rock, and none grow where the window draws bare rock (past half)."""
    return 1.0 - smoothstep(0.1, 0.55, rock)


def props(rng, spawns, park=CAR_PARK, tree_count=260, rock_count=60, rock_map=None):
    """Trees in forest patches and rocks scattered over the open ground, clear of `park` (the
    car's start) and of the points `spawns`. With `rock_map`, trees thin out on steep rock: each
    keeps its place with tree_chance of the rock there (a generator of its own decides, so the
    rest of the level stays where it was)."""
    forests = [(rng.uniform(60, 440), rng.uniform(60, 440), rng.uniform(35, 70)) for _ in range(9)]

    def density(p):
        return min(1.0, 0.06 + sum(math.exp(-(math.dist(p, (x, z)) / r) ** 2) for x, z, r in forests))

    start = park

    def clear(p, park, spawn):
        inside = 6 <= p[0] <= MAP_SIZE - 6 and 6 <= p[1] <= MAP_SIZE - 6
        return inside and math.dist(p, start) >= park and all(math.dist(p, s) >= spawn for s in spawns)

    trees = []
    kinds = ["Pine", "Pine", "Oak", "Birch"]
    for _ in range(40000):
        if len(trees) == tree_count:
            break
        p = (rng.uniform(0, MAP_SIZE), rng.uniform(0, MAP_SIZE))
        if rng.random() > density(p) or not clear(p, 40, 9):
            continue
        if any(math.dist(p, q) < 7 for q, _ in trees):
            continue
        trees.append((p, rng.choice(kinds)))
    rocks = []
    for _ in range(20000):
        if len(rocks) == rock_count:
            break
        p = (rng.uniform(0, MAP_SIZE), rng.uniform(0, MAP_SIZE))
        if not clear(p, 35, 8) or any(math.dist(p, q) < 5 for q, _ in trees + rocks):
            continue
        rocks.append((p, rng.choice(["Rock", "Rock", "Boulder"])))

    def instance(i, p, name):
        s = rng.uniform(0.8, 1.25)
        return {"template": name, "name": f"{name}{i:03d}", "position": [round(p[0], 2), 0, round(p[1], 2)],
                "rotation": [0, round(rng.uniform(0, 360), 1), 0], "scale": [round(s, 2)] * 3}

    placed = [instance(i, p, n) for i, (p, n) in enumerate(trees, 1)]
    if rock_map is not None:
        thin = random.Random(4099)
        placed = [t for (p, _), t in zip(trees, placed) if thin.random() < tree_chance(rock_map.at(*p))]
        for i, t in enumerate(placed, 1):
            t["name"] = f"{t['template']}{i:03d}"
    return placed, [instance(i, p, n) for i, (p, n) in enumerate(rocks, 1)]


def herd(rng, spawns):
    animals = []
    order = [kind for kind, n in HERD.items() for _ in range(n)]
    for i, kind in enumerate(order):
        count = sum(1 for k in order[: i + 1] if k == kind)
        x, z = spawns[i]  # where it stands until the spawn-point manager scatters the herd
        animals.append({"template": kind, "name": f"{kind}{count}", "position": [round(x, 2), 0, round(z, 2)],
                        "rotation": [0, round(rng.uniform(0, 360), 1), 0]})
    return animals


def rect(anchor_min, anchor_max, size, pivot=None, position=(0, 0)):
    fields = dict(anchorMin=list(anchor_min), anchorMax=list(anchor_max), sizeDelta=list(size))
    if pivot is not None:
        fields["pivot"] = list(pivot)
    return comp("RectLayout", **fields), [position[0], position[1], 0]


def widget(name, anchor, size, pivot=None, position=(0, 0), components=(), children=(), anchor_max=None,
           **keys):
    layout, pos = rect(anchor, anchor_max or anchor, size, pivot, position)
    return obj(name, [layout, *components], children, position=pos, **keys)


def label(name, text, size, font, align="MiddleCenter", color="#ffffff", anchor=(0.5, 0.5), pivot=None,
          position=(0, 0)):
    return widget(name, anchor, size, pivot, position,
                  [comp("Text", text=text, fontSize=font, alignment=align, color=color, raycastTarget=False)])


def button(name, text, anchor, size, position, calls, pivot=None, color=(0.1, 0.12, 0.1, 0.75), active=True,
           font=40):
    keys = {} if active else {"active": False}
    return widget(name, anchor, size, pivot, position,
                  [comp("Image", color=list(color)), comp("Button", onClick=calls)],
                  [label("Label", text, list(size), font)], **keys)


def call(target, component, method, argument=None):
    out = {"target": target, "component": component, "method": method}
    if argument is not None:
        out["argument"] = argument
    return out


def pedal(name, text, axis, value, position, size):
    return widget(name, (1, 0) if axis != "Steer" else (0, 0), size, (1, 0) if axis != "Steer" else (0, 0),
                  position, [comp("Image", color=[1, 1, 1, 0.25]), comp("AxisPedal", axisName=axis, value=value)],
                  [label("Label", text, list(size), 44)])


def hud(car_names):
    full = dict(anchor=(0, 0), anchor_max=(1, 1), size=(0, 0))
    rows = []
    for i, kind in enumerate(KINDS):
        y = 230 - i * 62
        rows.append(widget(kind, (0.5, 0.5), (760, 56), position=(0, y), children=[
            label("Name", kind, (360, 56), 36, "MiddleLeft", position=(-200, 0)),
            label("Count", "0", (160, 56), 36, "MiddleRight", position=(110, 0)),
            label("Points", "0", (180, 56), 36, "MiddleRight", position=(280, 0)),
        ]))
    claws = []
    for n, x in (("Claw1", -260), ("Claw2", 240)):
        stripes = [widget(f"Stripe{j}", (0.5, 0.5), (26, 420), position=(x + j * 60, 40 - j * 30),
                          components=[comp("Image", color=[0.35, 0, 0, 0.9], raycastTarget=False)])
                   for j in range(3)]
        claws.append(widget(n, **full, children=stripes, active=False))
    # Scaled by the width: on a narrow or portrait screen the layout keeps its 1920-unit row.
    pedals = [f"HUD/CarControls/{p}" for p in ("Gas", "Brake", "SteerLeft", "SteerRight")]
    return obj("HUD", [
        comp("Canvas", referenceResolution=[1920, 1080], matchWidthOrHeight=0),
        comp("TouchControls", touchOnly=pedals),
        comp("HitFeedback", puffTemplate="HitPuff", messageText="HUD/HuntMessage"),
        comp("FirstRunHints", hintText="HUD/Hint"),
        comp("LoadoutLabel", label="HUD/Loadout", carNames=car_names),
        comp("PausePanel", panel="HUD/PausePanel", music="Music", options="HUD"),
        comp("OptionsPanel"),
        comp("ExitView"),
    ], [
        label("Coin", "$", (50, 70), 56, "MiddleCenter", "#ffd34d", (0, 1), (0, 1), (40, -30)),
        label("Money", "0", (420, 70), 56, "MiddleLeft", "#ffd34d", (0, 1), (0, 1), (95, -30)),
        label("Loadout", "", (620, 50), 30, "MiddleLeft", "#e8e8d0", (0, 1), (0, 1), (40, -200)),
        label("Hint", "", (900, 100), 34, "MiddleCenter", "#ffffff", (0.5, 1), (0.5, 1), (0, -100)),
        label("HuntMessage", "", (1000, 60), 38, "MiddleCenter", "#ffe27a", (0.5, 1), (0.5, 1), (0, -265)),
        label("Score", "Score 0", (520, 60), 44, anchor=(0.5, 1), pivot=(0.5, 1), position=(0, -30)),
        button("StatsBtn", "STATS", (0, 1), (200, 70), (40, -115), [call("HUD/StatisticPanel", "GameObject",
                                                                           "SetActive", True)], pivot=(0, 1), font=34),
        button("PauseBtn", "PAUSE", (0, 1), (200, 70), (260, -115), [call("HUD", "PausePanel", "Pause")],
               pivot=(0, 1), font=34),
        widget("CarControls", **full, children=[
            pedal("Gas", "GAS", "Throttle", 1, (-60, 60), (180, 280)),
            pedal("Brake", "BRAKE", "Brake", 1, (-270, 60), (180, 200)),
            pedal("SteerLeft", "<", "Steer", -1, (60, 60), (200, 200)),
            pedal("SteerRight", ">", "Steer", 1, (290, 60), (200, 200)),
            button("ExitCarBtn", "GET OUT", (1, 0.5), (240, 90), (-60, 60),
                   [call("GameController", "GameController2", "ExitCar")], pivot=(1, 0.5)),
        ]),
        widget("FpsControls", **full, active=False, children=[
            button("EnterCarBtn", "GET IN", (0.5, 0), (260, 90), (0, 330),
                   [call("GameController", "GameController2", "EnterCar")], active=False),
        ]),
        widget("Messages", (0.5, 0.5), (600, 100), position=(0, 160)),
        widget("Damaged", **full, active=False, components=[
            comp("Image", color=[0.8, 0, 0, 0.35], raycastTarget=False),
            comp("LionClaw", image=["HUD/Damaged/Claw1", "HUD/Damaged/Claw2"]),
        ], children=claws),
        widget("GameOver", **full, active=False, components=[comp("Image", color=[0, 0, 0, 0.6])], children=[
            label("Title", "GAME OVER", (900, 110), 90, anchor=(0.5, 1), pivot=(0.5, 1), position=(0, -30),
                  color="#ff5040"),
            button("RestartBtn", "RESTART", (0.5, 0), (300, 90), (-180, 40),
                   [call("GameController", "Utils2", "LoadScene", 2)], pivot=(0.5, 0)),
            button("MenuBtn", "MENU", (0.5, 0), (300, 90), (180, 40),
                   [call("GameController", "Utils2", "LoadScene", 1)], pivot=(0.5, 0)),
        ]),
        widget("PausePanel", (0.5, 0.5), (620, 600), active=False,
               components=[comp("Image", color=[0.05, 0.07, 0.05, 0.9])], children=[
                   label("Title", "PAUSED", (560, 90), 64, anchor=(0.5, 1), pivot=(0.5, 1), position=(0, -25)),
                   button("ResumeBtn", "RESUME", (0.5, 0.5), (420, 86), (0, 115), [call("HUD", "PausePanel", "OnResumeBtn")]),
                   button("RestartBtn", "RESTART", (0.5, 0.5), (420, 86), (0, 15),
                          [call("HUD", "PausePanel", "OnLeaveBtn"), call("GameController", "Utils2", "LoadScene", 2)]),
                   button("OptionsBtn", "OPTIONS", (0.5, 0.5), (420, 86), (0, -85), [call("HUD", "PausePanel", "OnOptionsBtn")]),
                   button("MenuBtn", "MENU", (0.5, 0.5), (420, 86), (0, -185),
                          [call("HUD", "PausePanel", "OnLeaveBtn"), call("GameController", "Utils2", "LoadScene", 1)]),
               ]),
        widget("StatisticPanel", (0.5, 0.5), (900, 760), active=False,
               components=[comp("Image", color=[0.05, 0.07, 0.05, 0.88])], children=[
                   label("Title", "HUNTING STATISTICS", (800, 70), 48, anchor=(0.5, 1), pivot=(0.5, 1),
                         position=(0, -20)),
                   widget("Header", (0.5, 0.5), (760, 50), position=(0, 292), children=[
                       label("Name", "ANIMAL", (360, 50), 30, "MiddleLeft", "#c8c8a0", position=(-200, 0)),
                       label("Count", "BAGGED", (160, 50), 30, "MiddleRight", "#c8c8a0", position=(110, 0)),
                       label("Points", "POINTS", (180, 50), 30, "MiddleRight", "#c8c8a0", position=(280, 0)),
                   ]),
                   widget("Rows", (0.5, 0.5), (760, 500), children=rows),
                   widget("Total", (0.5, 0), (760, 60), (0.5, 0), (0, 110), children=[
                       label("Label", "SCORE", (360, 60), 40, "MiddleLeft", position=(-200, 0)),
                       label("Value", "0", (340, 60), 40, "MiddleRight", "#ffd34d", position=(200, 0)),
                   ]),
                   button("BackBtn", "BACK", (0.5, 0), (240, 80), (0, 20),
                          [call("HUD/StatisticPanel", "GameObject", "SetActive", False)], pivot=(0.5, 0), font=34),
               ]),
    ])


def level(cars):
    rng = random.Random(2024)
    spawns = spawn_points(rng)
    trees, rocks = props(rng, spawns, rock_map=RockMap("hunt"))
    animals = herd(rng, spawns)
    paints = [c["material"] for c in cars[0]["colors"]]
    half = MAP_SIZE / 2

    def wall(name, center, size):
        return obj(name, [comp("BoxCollider", center=[0, 0, 0], size=size)], position=center)

    stats_rows = [dict(animalType=k["animal"], animalScore=k["score"],
                       animalKillCountTxt=f"HUD/StatisticPanel/Rows/{kind}/Count",
                       animalScoreSumTxt=f"HUD/StatisticPanel/Rows/{kind}/Points")
                  for kind, k in KINDS.items()]
    objects = [
        obj("Sun", [comp("Light", lightType="Directional", color=[1, 0.96, 0.88, 1], intensity=1.1)],
            rotation=[50, 35, 0]),
        obj("Environment", [comp("RenderSettings", fog=True, fogColor=[0.68, 0.76, 0.82, 1], fogDensity=0.0008,
                                 ambientLight=[0.36, 0.38, 0.4, 1])]),
        obj("Terrain", [
            comp("Terrain", terrainData="hunt"),
            comp("TerrainCollider"),
            comp("MeshFilter", mesh="Terrain", terrain="hunt", size=[MAP_SIZE, 36, MAP_SIZE]),
            comp("MeshRenderer", materials=["Grass"]),
            comp("HitHandler", soundOnHit=True, hitSounds=["hit_ground"], decalTemplate="BulletHole"),
        ], tag="Terrain"),
        # The map's edge: the car and the walker stay on the terrain.
        obj("Bounds", children=[
            wall("North", [half, 20, MAP_SIZE + 1], [MAP_SIZE + 4, 80, 2]),
            wall("South", [half, 20, -1], [MAP_SIZE + 4, 80, 2]),
            wall("East", [MAP_SIZE + 1, 20, half], [2, 80, MAP_SIZE + 4]),
            wall("West", [-1, 20, half], [2, 80, MAP_SIZE + 4]),
        ]),
        obj("CarSpawnPoint", [comp("TerrainSnap", heightOffset=1.0)], position=[CAR_PARK[0], 0, CAR_PARK[1]],
            rotation=[0, 45, 0]),
        obj("SpawnPoints", [comp("SpawnPoints", animals="Animals")], [
            obj(f"SpawnPoint{i:02d}", [comp("TerrainSnap", heightOffset=0.3)],
                position=[round(x, 2), 0, round(z, 2)]) for i, (x, z) in enumerate(spawns, 1)
        ]),
        obj("Animals", children=animals),
        obj("Props", children=[obj("Trees", children=trees), obj("Rocks", children=rocks)]),
        obj("CarCamera", [
            comp("Camera", fieldOfView=60, nearClipPlane=0.3, farClipPlane=900, cullingMask=WORLD_MASK),
            comp("AudioListener"),
            comp("CarCamera", distance=7, height=2.6, lookHeight=1.2),
        ], tag="MainCamera", position=[CAR_PARK[0] - 5, 4, CAR_PARK[1] - 5]),
        obj("MiniMapCamera", [
            comp("Camera", orthographic=True, orthographicSize=80, nearClipPlane=1, farClipPlane=1000,
                 depth=-1, clearFlags="SolidColor", backgroundColor=[0.1, 0.16, 0.1, 1],
                 cullingMask=MINIMAP_MASK, targetTexture="MiniMap"),
        ], position=[CAR_PARK[0], 600, CAR_PARK[1]], rotation=[90, 0, 0]),
        obj("MiniMapIndicators", children=[
            obj("PlayerIndicator", [comp("MeshFilter", mesh="Box", size=[6, 9, 0.5]),
                                    comp("MeshRenderer", materials=["IconPlayer"])], layer=MINIMAP_LAYER),
            obj("CarIndicatorNear", [comp("MeshFilter", mesh="Box", size=[7, 11, 0.5]),
                                     comp("MeshRenderer", materials=["IconCar"])], layer=MINIMAP_LAYER),
            obj("CarIndicatorFar", [comp("MeshFilter", mesh="Box", size=[5, 8, 0.5]),
                                    comp("MeshRenderer", materials=["IconCar"])], layer=MINIMAP_LAYER,
                active=False),
        ]),
        # The round map picture in the top-right corner (the window draws it as a disc).
        obj("MiniMap", [
            comp("ScreenPicture", texture="MiniMap", textureWidth=256, textureHeight=256),
            comp("MiniMap", playerFpsIndicatorTransform="MiniMapIndicators/PlayerIndicator",
                 playerCarIndicatorTransformNear="MiniMapIndicators/CarIndicatorNear",
                 playerCarIndicatorTransformFar="MiniMapIndicators/CarIndicatorFar",
                 miniMapCamera="MiniMapCamera", carDistance=45),
        ], position=[0.89, 0.79, 1], scale=[0.17, 0.3, 1]),
        obj("CarArrow", [
            comp("CarArrow", offsetY=6),
            comp("MeshFilter", mesh="Box", size=[0.8, 0.8, 1.6]),
            comp("MeshRenderer", materials=["ArrowMarker"]),
        ]),
        obj("Music", [
            comp("MusicPlayer", audioClipGame=["music_1", "music_2", "music_3", "music_4"],
                 audioClipPause="music_3", audioClipLeaderboard="win", gameMusic="Music#0", pauseMusic="Music#1"),
            comp("AudioSource", volume=0.4, playOnAwake=False, spatialBlend=0, music=True, ignoreListenerPause=True),
            comp("AudioSource", volume=0.4, playOnAwake=False, spatialBlend=0, loop=True, music=True,
                 ignoreListenerPause=True),
        ]),
        obj("GameController", [
            comp("GameController2",
                 playerFirstPersonPrefab="Hunter",
                 playerCarPrefab=["Hunt" + c["template"] for c in cars],
                 carMaterial=paints,
                 floatingMessages="FloatingMessage",
                 playerCarCamera="CarCamera",
                 carSpawnPoint="CarSpawnPoint",
                 animalSpawnPoints="SpawnPoints",
                 stats="GameController",
                 playerCarGui="HUD/CarControls",
                 playerFpsGui="HUD/FpsControls",
                 damagedGui="HUD/Damaged",
                 gameOverGui="HUD/GameOver",
                 statisticPanel="HUD/StatisticPanel",
                 messagesGUI="HUD/Messages",
                 enterCarBtn="HUD/FpsControls/EnterCarBtn",
                 backStatsBtn="HUD/StatisticPanel/BackBtn"),
            comp("PlayerMoney", withSound=False, moneyTxt=["HUD/Money"]),
            comp("Stats", scoreTableTxt="HUD/StatisticPanel/Total/Value", scoreScreenTxt="HUD/Score",
                 animalEntity=stats_rows),
            comp("Utils2"),
        ], tag="MAIN"),
        hud([json.loads((TEMPLATES / f"{c['template']}.json").read_text())["name"] for c in cars]),
    ]
    return {"objects": objects}


# ---------------------------------------------------------------------------------------------
# Main


def check_cars(cars):
    paints = [c["material"] for c in cars[0]["colors"]]
    for i, car in enumerate(cars):
        if [c["material"] for c in car["colors"]] != paints:
            sys.exit(f"scenes/cars.json: car {i} must offer the paints of car 0 in the same order")


def materials_used(value, found):
    if isinstance(value, dict):
        for k, v in value.items():
            if k in ("materials", "carMaterial"):
                found.update(v)
            elif k == "fallbackMaterial":
                found.add(v)
            else:
                materials_used(v, found)
    elif isinstance(value, list):
        for v in value:
            materials_used(v, found)


def models_used(value, found):
    if isinstance(value, dict):
        if value.get("type") == "ModelRoot":
            found.add(value["model"])
        for v in value.values():
            models_used(v, found)
    elif isinstance(value, list):
        for v in value:
            models_used(v, found)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="fail when the files on disk differ")
    args = parser.parse_args()

    cars = json.loads((SCENES / "cars.json").read_text())["cars"]
    check_cars(cars)
    files = {SCENES / "hunt.json": level(cars)}
    for name, template in templates(cars).items():
        files[TEMPLATES / f"{name}.json"] = template

    library = json.loads((SCENES / "materials.json").read_text())["materials"]
    used = set()
    for content in files.values():
        materials_used(content, used)
    missing = sorted(used - set(library))
    if missing:
        sys.exit("scenes/materials.json lacks " + ", ".join(missing))
    models = set()
    for content in files.values():
        models_used(content, models)
    absent = sorted(m for m in models if not (ROOT / "assets" / "models" / (m + ".glb")).exists())
    if absent:
        sys.exit("assets/models lacks " + ", ".join(absent) + " (run tools/make_models.py)")

    write_or_check(files, args.check, "tools/make_hunt_level.py")


def write_or_check(files, check, tool):
    """Writes each file's JSON text; with `check`, writes nothing and fails naming every file on
    disk that differs from what `tool` would write."""
    stale = []
    for path, content in files.items():
        text = dumps(content) + "\n"
        if check:
            if not path.exists() or path.read_text() != text:
                stale.append(path.relative_to(ROOT))
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
    if stale:
        sys.exit(f"out of date (run {tool}): " + ", ".join(map(str, stale)))


if __name__ == "__main__":
    main()
