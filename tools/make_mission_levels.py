#!/usr/bin/env python3
"""Writes the mission levels: scenes/forestRace_v4.json (the lap course) and scenes/race.json
(the timed race), their terrain and the mission cars.

    python3 tools/make_mission_levels.py            # writes the files under scenes/
    python3 tools/make_mission_levels.py --check    # fails when the files on disk differ

Both levels stand on one wooded land centred on the world's origin (x and z from -250 to
250) with a flat clearing in the middle, where the courses run: each level has its own copy of
the terrain ("forest" for the laps, "forestOval" for the race) with its course worn into the
ground as a dirt track. Trees thin out on steep rock (tools/rock_maps/). The terrain, the props, the
animals, the HUD helpers and the output format come from tools/make_hunt_level.py; the cars
are the kits' Car0..Car3 with the mission's lights, rollover watch and damage parts added
(MissionCar0..3), all four standing at the start under the car list that keeps the chosen one.

Sections: cars · pieces shared by both levels · the lap level · the race level · main.
"""
import argparse
import json
import math
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_hunt_level as hunt  # noqa: E402
from make_hunt_level import button, call, comp, label, obj, pedal, widget  # noqa: E402

ROOT = hunt.ROOT
SCENES = hunt.SCENES
TEMPLATES = hunt.TEMPLATES

HALF = hunt.MAP_SIZE / 2        # the terrain spans -HALF..HALF on x and z
LAP_TERRAIN = "forest"
RACE_TERRAIN = "forestOval"
CLEARING = 160.0                # radius of the flat middle, where the courses run
GPS_LAYER = hunt.MINIMAP_LAYER  # the GPS arrow: seen by the map camera only
WORLD_MASK = hunt.WORLD_MASK
MAP_MASK = 1 | (1 << GPS_LAYER)

# The lap course: cubes on a ring, taken in any order; two laps of seven pay the first 14 prizes.
LAP_RADIUS = 110.0
LAP_CUBES = 7
SINGLE_CHECKPOINTS = 5
PACKS = 4
PACK_PRIZE = 500
# The race: numbered gates on an oval, then the finish beside the start.
RACE_GATES = 6
RACE_TIME = 150.0               # seconds
START_ANGLE = -90.0             # degrees on the ring where the cars stand (south)
LAP_TRACK_WIDTH = 9.0           # the dirt tracks the courses run on
RACE_TRACK_WIDTH = 11.0


def terrain_descriptor(road, width):
    """The land of both levels, with `road` (a closed loop of world points) as its track."""
    track = {"points": [[round(x + HALF, 2), round(z + HALF, 2)] for x, z in road], "width": width,
             "closed": True}
    return {"size": [hunt.MAP_SIZE, 30, hunt.MAP_SIZE], "resolution": 257, "seed": 7107, "baseHeight": 0,
            "octaves": 5, "frequency": 0.006, "persistence": 0.45, "lacunarity": 2.1,
            "flats": [{"center": [HALF, HALF], "radius": CLEARING, "falloff": 45, "height": 6}],
            "tracks": [track]}


def lap_road():
    return [ring(LAP_RADIUS, d) for d in range(0, 360, 3)]


def ring(radius, degrees):
    a = math.radians(degrees)
    return (radius * math.cos(a), radius * math.sin(a))


def heading(frm, to):
    """Yaw in degrees that turns +z from `frm` toward `to`."""
    return round(math.degrees(math.atan2(to[0] - frm[0], to[1] - frm[1])) % 360, 1)


# ---------------------------------------------------------------------------------------------
# Cars


def lamp(name, position, size, material):
    return obj(name, [comp("MeshFilter", mesh="Box", size=size), comp("MeshRenderer", materials=[material])],
               position=position)


def glow(name, position, size, material, active=False):
    return obj(name, [comp("SpriteRenderer", size=size, materials=[material])], position=position, active=active)


def mission_car(kit_name):
    """The kit's car with lamps, light sprites, the horn, the rollover watch and damage parts."""
    kit = json.loads((TEMPLATES / f"{kit_name}.json").read_text())
    paint = next(c for c in kit["children"] if c["name"] == "Paint")
    deform = [f"Paint/{c['name']}" for c in paint["children"]]
    z_front, z_back, x_side, y = 2.5, -2.5, 0.8, 0.62
    lamps = obj("Lamps", children=[
        lamp("IndicatorFL", [-x_side, y, z_front], [0.16, 0.1, 0.06], "LampOff"),
        lamp("IndicatorFR", [x_side, y, z_front], [0.16, 0.1, 0.06], "LampOff"),
        lamp("IndicatorBL", [-x_side, y, z_back], [0.16, 0.1, 0.06], "LampOff"),
        lamp("IndicatorBR", [x_side, y, z_back], [0.16, 0.1, 0.06], "LampOff"),
        lamp("HeadLamp", [0, 0.58, z_front + 0.01], [0.9, 0.08, 0.04], "LampOff"),
        lamp("StopLamp", [0, 0.76, z_back - 0.01], [0.7, 0.06, 0.04], "LampOff"),
        lamp("RearLamp", [0, 0.5, z_back - 0.01], [0.3, 0.06, 0.04], "LampOff"),
        glow("GlowFL", [-x_side, y, z_front + 0.06], [0.5, 0.5], "GlowAmber"),
        glow("GlowFR", [x_side, y, z_front + 0.06], [0.5, 0.5], "GlowAmber"),
        glow("GlowBL", [-x_side, y, z_back - 0.06], [0.5, 0.5], "GlowAmber"),
        glow("GlowBR", [x_side, y, z_back - 0.06], [0.5, 0.5], "GlowAmber"),
        glow("StopGlow", [0, 0.76, z_back - 0.06], [1.2, 0.35], "GlowRed"),
        glow("RearGlow", [0, 0.5, z_back - 0.06], [0.6, 0.3], "GlowWhite"),
        glow("Spot1", [-0.6, 0.6, z_front + 0.08], [0.9, 0.9], "GlowWhite"),
        glow("Spot2", [0.6, 0.6, z_front + 0.08], [0.9, 0.9], "GlowWhite"),
    ])
    lights = comp(
        "CarLights", delay=0.8, lightOnMaterial="Headlight", lightOnMaterialPovorot="IndicatorOn",
        lightOffMaterial="LampOff",
        frontLeftLightSprite="Lamps/GlowFL", frontRightLightSprite="Lamps/GlowFR",
        backLeftLightSprite="Lamps/GlowBL", backRightLightSprite="Lamps/GlowBR",
        stopLightSprite=["Lamps/StopGlow"], rearLightSprite=["Lamps/RearGlow"],
        frontLeftLight="Lamps/IndicatorFL", frontRightLight="Lamps/IndicatorFR",
        backLeftLight="Lamps/IndicatorBL", backRightLight="Lamps/IndicatorBR",
        rearLight="Lamps/RearLamp", stopLight="Lamps/StopLamp", frontLight="Lamps/HeadLamp",
        spotlight1="Lamps/Spot1", spotlight2="Lamps/Spot2", horn="horn", tick="indicator_tick",
        leftLightColor=[1, 0.62, 0.1, 1], rightLightColor=[1, 0.62, 0.1, 1],
        emergencyLightColor=[1, 0.2, 0.15, 1], frontLightColor=[1, 0.95, 0.6, 1],
        alphaBtnOff=0.45, alphaBtnOn=1)
    # Over the roof: it reaches the ground only when the car lies on its back.
    watch = obj("RollWatch", [comp("BoxCollider", size=[1.3, 0.3, 1.4], isTrigger=True), comp("Perevorot")],
                position=[0, 1.38, 0.35])
    return {"template": kit_name, "components": [lights, comp("DamageParts", deformMeshesList=deform)],
            "children": [lamps, watch]}


def hud_buttons(lights_panel):
    """The four light buttons and the horn of the driving screen, bound to CarButtons on MAIN."""
    def light(name, text, method, x):
        return button(name, text, (0, 1), (120, 70), (x, -120), [call("MAIN", "CarButtons", method)],
                      pivot=(0, 1), font=30, color=(1, 1, 1, 0.45))
    return widget(lights_panel, (0, 0), anchor_max=(1, 1), size=(0, 0), children=[
        light("LeftBtn", "<", "OnBtnOnLeftLight", 40),
        light("HazardBtn", "/!\\", "OnBtnEmergencyLight", 170),
        light("RightBtn", ">", "OnBtnOnRightLight", 300),
        light("OffBtn", "OFF", "OnBtnOffLeftRightLight", 430),
        light("FrontBtn", "LIGHT", "OnBtnFrontLight", 560),
        button("HornBtn", "HORN", (1, 0), (200, 110), (-270, 360), [call("MAIN", "CarButtons", "OnBtnHorn")],
               pivot=(1, 0), font=34),
    ])


# ---------------------------------------------------------------------------------------------
# Pieces shared by both levels


def world(rng, keep_clear, terrain):
    """Sun, sky, `terrain`, the map's edge and the props, clear of the points `keep_clear`."""
    local = [(x + HALF, z + HALF) for x, z in keep_clear]
    trees, rocks = hunt.props(rng, local, park=(HALF, HALF), tree_count=240, rock_count=45,
                              rock_map=hunt.RockMap(terrain))
    for p in trees + rocks:
        p["position"][0] = round(p["position"][0] - HALF, 2)
        p["position"][2] = round(p["position"][2] - HALF, 2)

    def wall(name, center, size):
        return obj(name, [comp("BoxCollider", center=[0, 0, 0], size=size)], position=center)

    size = hunt.MAP_SIZE
    return [
        obj("Sun", [comp("Light", lightType="Directional", color=[1, 0.96, 0.88, 1], intensity=1.1)],
            rotation=[50, 35, 0]),
        obj("Environment", [comp("RenderSettings", fog=True, fogColor=[0.66, 0.74, 0.8, 1], fogDensity=0.001,
                                 ambientLight=[0.36, 0.38, 0.4, 1])]),
        obj("Terrain", [
            comp("Terrain", terrainData=terrain),
            comp("TerrainCollider"),
            comp("MeshFilter", mesh="Terrain", terrain=terrain, size=[size, 30, size]),
            comp("MeshRenderer", materials=["Grass"]),
            comp("HitHandler", soundOnHit=True, hitSounds=["hit_ground"], decalTemplate="BulletHole"),
        ], tag="Terrain", position=[-HALF, 0, -HALF]),
        obj("Bounds", children=[
            wall("North", [0, 20, HALF + 1], [size + 4, 80, 2]),
            wall("South", [0, 20, -HALF - 1], [size + 4, 80, 2]),
            wall("East", [HALF + 1, 20, 0], [2, 80, size + 4]),
            wall("West", [-HALF - 1, 20, 0], [2, 80, size + 4]),
        ]),
        obj("Props", children=[obj("Trees", children=trees), obj("Rocks", children=rocks)]),
    ]


def cars(cars_json, start, yaw, kinematic):
    """The car list: every car, side by side at the start; the list keeps the chosen one."""
    children = []
    right = (math.cos(math.radians(yaw)), -math.sin(math.radians(yaw)))
    for i, car in enumerate(cars_json):
        offset = (i - 1.5) * 4.5
        x, z = start[0] + right[0] * offset, start[1] + right[1] * offset
        o = {"template": "Mission" + car["template"], "name": f"Car{i}",
             "position": [round(x, 2), 9, round(z, 2)], "rotation": [0, yaw, 0]}
        if kinematic:
            o["set"] = {"Rigidbody": {"isKinematic": True}}
        children.append(o)
    return [
        obj("StartPoint", [comp("TerrainSnap", heightOffset=0.9)], position=[start[0], 0, start[1]],
            rotation=[0, yaw, 0]),
        obj("CarList", [comp("GameCarList")], children),
    ]


def main_camera(start, yaw):
    """The driving camera with the gauges in front of it and the checkpoint voice."""
    dial = dict(size=[0.17, 0.17])

    def gauge(name, behaviour, x, top_field, top, label_text):
        return obj(name, [comp("SpriteRenderer", materials=["GaugeDial"], **dial)], [
            obj("Needle", [comp(behaviour, **{top_field: top}),
                           comp("SpriteRenderer", size=[0.014, 0.014], materials=["GaugeNeedle"])], [
                obj("Tip", [comp("SpriteRenderer", size=[0.006, 0.07], materials=["GaugeNeedle"])],
                    position=[0, 0.032, -0.001]),
            ], position=[0, 0, -0.002]),
            obj("Label", [comp("TextMesh", text=label_text, characterSize=0.002, anchor="MiddleCenter",
                               color=[1, 1, 1, 1])], position=[0, -0.045, -0.003]),
        ], position=[x, -0.44, 1])

    back = ring(9, 0)
    a = math.radians(yaw)
    cam = [start[0] - math.sin(a) * back[0], 4, start[1] - math.cos(a) * back[0]]
    return obj("Main Camera", [
        comp("Camera", fieldOfView=60, nearClipPlane=0.3, farClipPlane=900, cullingMask=WORLD_MASK),
        comp("AudioListener"),
        comp("CarCamera", distance=7.5, height=2.8, lookHeight=1.2),
        comp("AudioSource", clip="checkpoint", playOnAwake=False, spatialBlend=0),
        comp("soundPlayer"),
    ], [
        obj("Gauges", children=[
            gauge("Speedometer", "Speedometr", -0.1, "topSpeed", 150, "km/h"),
            gauge("Tachometer", "Tachometr", 0.1, "topRPM", 8000, "rpm"),
        ]),
    ], tag="MainCamera", position=[round(v, 2) for v in cam], rotation=[10, yaw, 0])


def gps_map():
    """The GPS arrow over the player and the map camera that looks down on the whole level."""
    return [
        hunt.on_layer(obj("GPSArrow", [
            comp("GPSArrow"),
            comp("MeshFilter", mesh="Box", size=[9, 1, 14]),
            comp("MeshRenderer", materials=["ArrowMarker"]),
        ]), GPS_LAYER),
        obj("MapCamera", [
            comp("Camera", orthographic=True, orthographicSize=HALF, nearClipPlane=1, farClipPlane=1000,
                 depth=-1, clearFlags="SolidColor", backgroundColor=[0.1, 0.16, 0.1, 1],
                 cullingMask=MAP_MASK, targetTexture="MiniMap"),
        ], position=[0, 600, 0], rotation=[90, 0, 0]),
        obj("GPSMap", [comp("ScreenPicture", texture="MiniMap", textureWidth=256, textureHeight=256)],
            position=[0.89, 0.79, 1], scale=[0.17, 0.3, 1]),
    ]


def mission_hud(pause_call=None):
    """The level HUD the controller and GUIController2 switch; `pause_call` is what its pause
    button calls (the controller's pause unless the level has its own)."""
    full = dict(anchor=(0, 0), anchor_max=(1, 1), size=(0, 0))
    gc = "MAIN"
    return obj("HUD", [comp("Canvas", referenceResolution=[1920, 1080], matchWidthOrHeight=0.5)], [
        label("Money", "0", (460, 70), 56, "MiddleLeft", "#ffd34d", (0, 1), (0, 1), (40, -30)),
        button("PauseBtn", "II", (1, 1), (110, 90), (-340, -30),
               [pause_call or call(gc, "GameController", "SetPause")], pivot=(1, 1), font=44),
        widget("Buttons", **full, children=[
            button("EnterExitBtn", "GET OUT / IN", (1, 0.5), (300, 90), (-60, 80),
                   [call(gc, "GameController", "EnterExitCar")], pivot=(1, 0.5), font=34),
            button("ResetCarBtn", "RESET CAR", (1, 0.5), (300, 90), (-60, 80),
                   [call(gc, "CarReset", "ResetCar")], pivot=(1, 0.5), active=False, font=34,
                   color=(0.6, 0.15, 0.1, 0.85)),
        ]),
        widget("CarControls", **full, children=[
            widget("Pedals", **full, children=[
                pedal("Gas", "GAS", "Throttle", 1, (-60, 60), (180, 280)),
                pedal("Brake", "BRAKE", "Brake", 1, (-270, 60), (180, 200)),
                pedal("SteerLeft", "<", "Steer", -1, (60, 60), (200, 200)),
                pedal("SteerRight", ">", "Steer", 1, (290, 60), (200, 200)),
            ]),
            hud_buttons("LightButtons"),
        ]),
        widget("FpsControls", **full, active=False, children=[
            label("Hint", "ON FOOT: E to drive", (600, 60), 34, anchor=(0.5, 0), pivot=(0.5, 0), position=(0, 30)),
        ]),
        widget("Messages", (0.5, 0.5), (600, 100), position=(0, 160)),
        widget("PausePanel", **full, active=False, components=[comp("Image", color=[0, 0, 0, 0.55])], children=[
            label("Title", "PAUSED", (800, 110), 90, anchor=(0.5, 1), pivot=(0.5, 1), position=(0, -80)),
            button("ResumeBtn", "RESUME", (0.5, 0.5), (360, 90), (0, 120), [call(gc, "GameController", "SetPause")]),
            button("StatsBtn", "STATS", (0.5, 0.5), (360, 90), (0, 10),
                   [call(gc, "GameController", "OnBtnStatistic", True)]),
            button("RestartBtn", "RESTART", (0.5, 0.5), (360, 90), (0, -100),
                   [call(gc, "GameController", "OnRestartBtn")]),
            button("MenuBtn", "MENU", (0.5, 0.5), (360, 90), (0, -210), [call(gc, "GameController", "OnMenuBtn")]),
            button("OptionsBtn", "OPTIONS", (0.5, 0.5), (360, 90), (0, -320), [call(gc, "PauseOptions", "Open")]),
        ]),
        widget("Damaged", **full, active=False, components=[
            comp("Image", color=[0.8, 0, 0, 0.35], raycastTarget=False)]),
        widget("GameOver", **full, active=False, components=[comp("Image", color=[0, 0, 0, 0.6])], children=[
            label("Title", "GAME OVER", (900, 110), 90, anchor=(0.5, 1), pivot=(0.5, 1), position=(0, -30),
                  color="#ff5040"),
            button("RestartBtn", "RESTART", (0.5, 0), (300, 90), (-180, 40),
                   [call(gc, "GameController", "OnRestartBtn")], pivot=(0.5, 0)),
            button("MenuBtn", "MENU", (0.5, 0), (300, 90), (180, 40),
                   [call(gc, "GameController", "OnMenuBtn")], pivot=(0.5, 0)),
        ]),
        widget("StatisticPanel", (0.5, 0.5), (900, 500), active=False,
               components=[comp("Image", color=[0.05, 0.07, 0.05, 0.88])], children=[
                   label("Title", "MISSION", (800, 70), 48, anchor=(0.5, 1), pivot=(0.5, 1), position=(0, -20)),
                   label("Hint", "Every checkpoint pays; two laps end the course.", (800, 60), 32),
                   button("BackBtn", "BACK", (0.5, 0), (240, 80), (0, 20),
                          [call(gc, "GameController", "OnBtnStatistic", False)], pivot=(0.5, 0), font=34),
               ]),
    ])


def main_object(pause_panel="HUD/PausePanel"):
    """The "MAIN" object: controller, HUD switchboard, wallet, music, light buttons, reset, and
    the options the pause screen `pause_panel` opens."""
    return obj("MAIN", [
        comp("GameController", cameraCar="Main Camera", playerCar="CarList/Car0", playerFirstPersonPrefab="Hunter",
             carGui="HUD/CarControls", fpsGui="HUD/FpsControls"),
        comp("GUIController2", pauseGUI="HUD/PausePanel", pedalsGUI="HUD/CarControls/Pedals",
             buttonsGUI="HUD/Buttons", enterExitBtn="HUD/Buttons/EnterExitBtn",
             changeCamBtn="HUD/CarControls/LightButtons", resetCarBtn="HUD/Buttons/ResetCarBtn",
             btnPause="HUD/PauseBtn", statisticPanel="HUD/StatisticPanel", damagedGui="HUD/Damaged",
             gameOverGui="HUD/GameOver", messagesGUI="HUD/Messages", money="HUD/Money",
             floatingMessages="FloatingMessage"),
        comp("PlayerMoney", withSound=False, moneyTxt=["HUD/Money"]),
        comp("MusicPlayer", audioClipGame=["music_2", "music_4"], audioClipPause="music_3",
             audioClipLeaderboard="win", gameMusic="MAIN#0", pauseMusic="MAIN#1"),
        comp("AudioSource", volume=0.45, playOnAwake=False, spatialBlend=0, ignoreListenerPause=True),
        comp("AudioSource", volume=0.45, playOnAwake=False, spatialBlend=0, loop=True, ignoreListenerPause=True),
        comp("CarButtons"),
        comp("CarReset"),
        comp("OptionsPanel"),
        comp("PauseOptions", options="MAIN", pausePanel=pause_panel),
    ], [
        obj("chepointCounter", [comp("TextMesh", characterSize=0.3, anchor="MiddleCenter", color=[1, 1, 1, 1]),
                                comp("Animator", states=[{"name": "fadeOut", "length": 2.5, "loop": False}])]),
        obj("Award", [comp("TextMesh", characterSize=0.5, anchor="MiddleCenter", color=[1, 0.85, 0.2, 1]),
                      comp("Animator", states=[{"name": "fadeOut", "length": 2.5, "loop": False}])]),
    ], tag="MAIN")


def animals(rng, names, keep_away):
    """Animals of the hunt's kinds, tagged "Enemy", wandering over the whole terrain."""
    out = []
    for i, kind in enumerate(names, 1):
        for _ in range(200):
            x, z = rng.uniform(-200, 200), rng.uniform(-200, 200)
            if all(math.dist((x, z), p) > 35 for p in keep_away):
                break
        out.append({"template": kind, "name": f"{kind}{i}", "position": [round(x, 2), 0, round(z, 2)],
                    "rotation": [0, round(rng.uniform(0, 360), 1), 0],
                    "set": {"Enemy2": {"minWorldX": -230, "maxWorldX": 230, "minWorldZ": -230, "maxWorldZ": 230}}})
    return out


# ---------------------------------------------------------------------------------------------
# The lap level


def roamer():
    return obj("Roamer", [comp("Enemy", Myself="Roamer/Model", Speed=4)], [
        obj("Model", [comp("Animation", clips=[{"name": "Run", "length": 0.6}], clip="Run")], [
            obj("Body", [comp("MeshFilter", mesh="Capsule", radius=0.55, height=2.2),
                         comp("MeshRenderer", materials=["FurDark"])], position=[0, 1.1, 0], rotation=[90, 0, 0]),
            obj("Head", [comp("MeshFilter", mesh="Sphere", radius=0.4), comp("MeshRenderer", materials=["FurDark"])],
                position=[0, 1.5, 1.2]),
        ]),
    ], position=[40, 6, -40])


def forest_race(cars_json):
    rng = random.Random(5)
    start = ring(LAP_RADIUS, START_ANGLE)
    yaw = heading(start, ring(LAP_RADIUS, START_ANGLE + 10))
    cubes = [ring(LAP_RADIUS, START_ANGLE + 360 * (i + 0.5) / LAP_CUBES) for i in range(LAP_CUBES)]
    road = lap_road()
    singles = [ring(LAP_RADIUS + (8 if i % 2 else -8), START_ANGLE + 360 * (i + 0.25) / SINGLE_CHECKPOINTS)
               for i in range(SINGLE_CHECKPOINTS)]
    packs = [ring(LAP_RADIUS * 0.5, 45 + 90 * i) for i in range(PACKS)]
    objects = world(rng, road + singles + packs, LAP_TERRAIN)
    objects += cars(cars_json, start, yaw, kinematic=False)
    objects += [
        main_object(),
        main_camera(start, yaw),
        obj("Checkpoints", [comp("Checkpoints2")], [
            obj(f"Cube{i + 1}", [
                comp("BoxCollider", size=[6, 5, 6], isTrigger=True),
                comp("MeshFilter", mesh="Box", size=[2, 2, 2]),
                comp("MeshRenderer", materials=["CheckCube"]),
                comp("CheckCube", rotateSpeed=60),
                comp("TerrainSnap", heightOffset=1.8),
            ], position=[round(x, 2), 0, round(z, 2)], rotation=[0, 45 * i, 0]) for i, (x, z) in enumerate(cubes)
        ]),
        obj("CheckPoints", children=[
            obj(f"CheckPoint{i + 1}", [
                comp("BoxCollider", size=[5, 6, 5], isTrigger=True),
                comp("MeshFilter", mesh="Cylinder", radius=0.25, height=6),
                comp("MeshRenderer", materials=["CheckPole"]),
                comp("CheckPoint"),
                comp("TerrainSnap", heightOffset=3),
            ], position=[round(x, 2), 0, round(z, 2)]) for i, (x, z) in enumerate(singles)
        ]),
        obj("PrizeMoney", [comp("PrizeMoney", prizeAmount=PACK_PRIZE, money="MAIN",
                                pack=[f"Packs/Pack{i + 1}" for i in range(PACKS)])]),
        obj("Packs", children=[
            obj(f"Pack{i + 1}", [
                comp("BoxCollider", size=[3, 3, 3], isTrigger=True),
                comp("MeshFilter", mesh="Box", size=[1.2, 0.6, 0.8]),
                comp("MeshRenderer", materials=["MoneyPack"]),
                comp("MoneyPack", prizeMoney="PrizeMoney"),
                comp("TerrainSnap", heightOffset=0.8),
            ], position=[round(x, 2), 0, round(z, 2)]) for i, (x, z) in enumerate(packs)
        ]),
        obj("Animals", children=animals(rng, ["Rabbit", "Fox", "Gazelle", "Stag", "Wolf", "Bear", "Stag", "Fox"],
                                        cubes + [start])),
        roamer(),
        *gps_map(),
        mission_hud(),
    ]
    return {"objects": objects}


# ---------------------------------------------------------------------------------------------
# The race level


def race_hud():
    """The race's own screen layer on the object named "GUIController"."""
    full = dict(anchor=(0, 0), anchor_max=(1, 1), size=(0, 0))
    g = "GUIController"
    pause_menu = [
        widget("Shade", **full, components=[comp("Image", color=[0, 0, 0, 0.55])]),
        label("Title", "PAUSED", (800, 110), 90, position=(0, 250)),
        button("ResumeBtn", "RESUME", (0.5, 0.5), (360, 90), (0, 60), [call(g, "Paused", "SetPause")]),
        button("RestartBtn", "RESTART", (0.5, 0.5), (360, 90), (0, -50),
               [call("MAIN", "GameController", "OnRestartBtn")]),
        button("MenuBtn", "MENU", (0.5, 0.5), (360, 90), (0, -160), [call("MAIN", "GameController", "OnMenuBtn")]),
        button("OptionsBtn", "OPTIONS", (0.5, 0.5), (360, 90), (0, -270), [call("MAIN", "PauseOptions", "Open")]),
    ]
    for element in pause_menu:
        element["active"] = False  # the pause shows them
    return obj("GUIController", [
        comp("Canvas", referenceResolution=[1920, 1080], matchWidthOrHeight=0.5, sortingOrder=1),
        comp("GUIController", pedals="HUD/CarControls/Pedals", menuPause="GUIController/MenuPause",
             menuTimeIsOut="GUIController/MenuTimeIsOut", countdown="GUIController/Countdown",
             timerT="GUIController/Timer", missionStatus="GUIController/MissionStatus",
             labelYouWinT="GUIController/LabelYouWin"),
        comp("Paused", guiController="GUIController"),
        comp("RaceMission", raceTime=RACE_TIME, finish="Finish"),
    ], [
        widget("Timer", (0.5, 1), (520, 70), (0.5, 1), (0, -30), active=False, components=[
            comp("Text", text="Time: 0.00", fontSize=52, alignment="MiddleCenter", color="#ffffff",
                 raycastTarget=False),
            comp("Timer", guiController="GUIController")]),
        widget("MissionStatus", (0.5, 1), (700, 60), (0.5, 1), (0, -200), components=[  # under the lights
            comp("Text", text="", fontSize=40, alignment="MiddleCenter", color="#ffd34d", raycastTarget=False)]),
        widget("Countdown", (0.5, 0.5), (600, 220), active=False, components=[
            comp("Text", text="", fontSize=180, alignment="MiddleCenter", color="#ffffff", raycastTarget=False),
            comp("Countdown", timer="GUIController/Timer"),
            comp("AudioSource", playOnAwake=False, spatialBlend=0)]),
        widget("LabelYouWin", (0.5, 0.5), (900, 160), active=False, components=[
            comp("Text", text="YOU WIN !", fontSize=120, alignment="MiddleCenter", color="#7dff6a",
                 raycastTarget=False)]),
        widget("MenuPause", **full, children=pause_menu),
        widget("MenuTimeIsOut", **full, active=False, components=[comp("Image", color=[0, 0, 0, 0.6])], children=[
            label("Title", "TIME IS OUT", (900, 120), 96, color="#ff5040", position=(0, 200)),
            button("RestartBtn", "RESTART", (0.5, 0.5), (360, 90), (0, 0), [call("MAIN", "GameController",
                                                                                  "OnRestartBtn")]),
            button("MenuBtn", "MENU", (0.5, 0.5), (360, 90), (0, -110), [call("MAIN", "GameController", "OnMenuBtn")]),
        ]),
    ])


def race_course_points():
    """Gates on an oval through the clearing, counter-clockwise from the start."""
    def oval(d):
        a = math.radians(d)
        return (120 * math.cos(a), 85 * math.sin(a))
    start = oval(-90)
    gates = [oval(-90 + 360 * (i + 1) / (RACE_GATES + 1)) for i in range(RACE_GATES)]
    finish = oval(-90 - 360 / (RACE_GATES + 1) * 0.35)
    road = [oval(d) for d in range(0, 360, 3)]
    return start, oval(-80), gates, finish, road


def race(cars_json):
    rng = random.Random(6)
    start, toward, gates, finish, road = race_course_points()
    yaw = heading(start, toward)
    objects = world(rng, road, RACE_TERRAIN)
    objects += cars(cars_json, start, yaw, kinematic=True)

    def gate(name, position, face, components, text):
        return obj(name, [comp("BoxCollider", size=[14, 6, 3], isTrigger=True), *components,
                          comp("TerrainSnap", heightOffset=0)], [
            obj("PostL", [comp("MeshFilter", mesh="Cylinder", radius=0.3, height=6),
                          comp("MeshRenderer", materials=["RaceGate"])], position=[-7, 3, 0]),
            obj("PostR", [comp("MeshFilter", mesh="Cylinder", radius=0.3, height=6),
                          comp("MeshRenderer", materials=["RaceGate"])], position=[7, 3, 0]),
            obj("Banner", [comp("MeshFilter", mesh="Box", size=[14.6, 1, 0.2]),
                           comp("MeshRenderer", materials=["RaceGate"])], position=[0, 6, 0]),
            obj("Number", [comp("TextMesh", text=text, characterSize=0.08, anchor="MiddleCenter",
                                color=[1, 1, 1, 1])], position=[0, 6, -0.2], rotation=[0, 180, 0]),
        ], position=[round(position[0], 2), 0, round(position[1], 2)], rotation=[0, face, 0])

    def face(i, points):
        p = points[i]
        q = points[i + 1] if i + 1 < len(points) else finish
        return heading(p, q)

    objects += [
        main_object("GUIController/MenuPause"),
        main_camera(start, yaw),
        obj("RaceCourse", children=[
            gate(f"Checkpoint{i + 1}", p, face(i, gates), [comp("CheckpointTrigger", id=i)], str(i + 1))
            for i, p in enumerate(gates)
        ]),
        gate("Finish", finish, heading(finish, start), [comp("FinishTrigger", checkpoint=[False] * RACE_GATES)],
             "FINISH"),
        obj("Animals", children=animals(rng, ["Rabbit", "Gazelle", "Stag", "Fox"], road)),
        *gps_map(),
        mission_hud(call("GUIController", "Paused", "SetPause")),
        race_hud(),
    ]
    return {"objects": objects}


# ---------------------------------------------------------------------------------------------
# Main


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="fail when the files on disk differ")
    args = parser.parse_args()

    cars_json = json.loads((SCENES / "cars.json").read_text())["cars"]
    # The terrains first: a new one needs them on disk before its rock map can be written.
    hunt.write_or_check({
        SCENES / "terrains" / f"{LAP_TERRAIN}.json": terrain_descriptor(lap_road(), LAP_TRACK_WIDTH),
        SCENES / "terrains" / f"{RACE_TERRAIN}.json": terrain_descriptor(race_course_points()[4],
                                                                          RACE_TRACK_WIDTH),
    }, args.check, "tools/make_mission_levels.py")
    files = {
        SCENES / "forestRace_v4.json": forest_race(cars_json),
        SCENES / "race.json": race(cars_json),
    }
    for car in cars_json:
        files[TEMPLATES / f"Mission{car['template']}.json"] = mission_car(car["template"])

    library = json.loads((SCENES / "materials.json").read_text())["materials"]
    used = set()
    for content in files.values():
        hunt.materials_used(content, used)
    for content in files.values():
        sprite_materials(content, used)
    missing = sorted(used - set(library))
    if missing:
        sys.exit("scenes/materials.json lacks " + ", ".join(missing))

    hunt.write_or_check(files, args.check, "tools/make_mission_levels.py")


def sprite_materials(value, found):
    """Materials named by the car lights' fields."""
    if isinstance(value, dict):
        for k, v in value.items():
            if k in ("lightOnMaterial", "lightOnMaterialPovorot", "lightOffMaterial"):
                found.add(v)
            else:
                sprite_materials(v, found)
    elif isinstance(value, list):
        for v in value:
            sprite_materials(v, found)


if __name__ == "__main__":
    main()
