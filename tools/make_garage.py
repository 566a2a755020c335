#!/usr/bin/env python3
"""Writes the garage scene: scenes/garage.json.

    python3 tools/make_garage.py            # writes the file
    python3 tools/make_garage.py --check    # fails when the file on disk differs

The garage shows the cars of scenes/cars.json (the kit's templates Car0..3, by name, so a new
model of a car reaches the garage by itself) one at a time on a lit turntable, with the orbiting
camera, the screen of buttons and dialogs, each car's paints with their lock icons, and the
balance. The output helpers and the widget builders are the hunt level's (tools/make_hunt_level.py).
"""
import argparse
import json
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_hunt_level as hl  # noqa: E402
from make_hunt_level import button, call, comp, label, obj, widget  # noqa: E402

SCENES = hl.SCENES
STAND_TOP = 0.3  # height of the turntable's top, where the wheels stand
WHEEL_LIFT = 0.4  # the kit cars' wheel centres sit at their origin: lift them onto the plate
MAIN = "Garage"  # the object tagged MAIN: controller, screen and wallet
FULL = dict(anchor=(0, 0), anchor_max=(1, 1), size=(0, 0))
GOLD = "#ffd34d"


def paint_parts(template, root):
    """The object paths of the parts of the car at `root` that take the paint."""
    kit = json.loads((hl.TEMPLATES / f"{template}.json").read_text())
    paint = next((c for c in kit.get("children", []) if c["name"] == "Paint"), None)
    if paint is None:
        sys.exit(f"scenes/templates/{template}.json has no Paint object for the garage to paint")
    return [f"{root}/Paint/{c['name']}" for c in paint.get("children", [])]


def timed_colour(car, i):
    timed = [k for k, c in enumerate(car["colors"]) if c["state"] == "ClosedByTime"]
    if len(timed) > 1:
        sys.exit(f"scenes/cars.json: car {i} has more than one ClosedByTime colour")
    return timed[0] if timed else 0


def garage_car(i, car):
    colors = [dict(carMaterials=c["material"], colorState=c["state"],
                   color_lock=f"Canvas/ColorPanel/Color{k}/Lock{i}" if c["state"] != "Opened" else None)
              for k, c in enumerate(car["colors"])]
    for c in colors:
        if c["color_lock"] is None:
            del c["color_lock"]
    return {"template": car["template"], "position": [0, STAND_TOP + WHEEL_LIFT, 0],
            "set": {"Rigidbody": {"isKinematic": True}, "CarController": {"controlEnabled": False}},
            "components": [
                comp("CarLocked", carLocked=car["locked"], carPrice=car["price"]),
                comp("ColorSetting", carNum=i, colorableParts=paint_parts(car["template"], f"Cars/{car['template']}"),
                     carColorEntity=colors),
                comp("DailyBonus", carNum=i, colorNum=timed_colour(car, i),
                     timer="Canvas/DialogTimeRemain/Panel/Time", timer2="Canvas/ColorPanel/Timer"),
            ]}


def room():
    """Floor, walls, the turntable and the lights of the showroom."""
    def box(name, pos, size, material, collider=False):
        comps = [comp("MeshFilter", mesh="Box", size=size), comp("MeshRenderer", materials=[material])]
        if collider:
            comps.insert(0, comp("BoxCollider", center=[0, 0, 0], size=size))
        return obj(name, comps, position=pos)

    stripes = [box(f"Stripe{j}", [x, 0.011, 0], [0.12, 0.02, 16], "GarageStripe")
               for j, x in enumerate((-4.5, 4.5))]
    return [
        obj("Sun", [comp("Light", lightType="Directional", color=[1, 0.97, 0.92, 1], intensity=0.55)],
            rotation=[55, -30, 0]),
        obj("Environment", [comp("RenderSettings", fog=False, ambientLight=[0.42, 0.43, 0.46, 1])]),
        obj("KeyLight", [comp("Light", lightType="Spot", color=[1, 0.95, 0.85, 1], intensity=2.2, range=22,
                              spotAngle=70)], position=[0, 9, -2], rotation=[78, 0, 0]),
        obj("FillLight", [comp("Light", lightType="Point", color=[0.75, 0.85, 1, 1], intensity=1.1, range=16)],
            position=[-6, 4, -6]),
        obj("RimLight", [comp("Light", lightType="Point", color=[1, 0.8, 0.6, 1], intensity=0.9, range=14)],
            position=[6, 3.5, 5]),
        obj("Room", children=[
            box("Floor", [0, -0.05, 0], [40, 0.1, 40], "GarageFloor", collider=True),
            box("BackWall", [0, 4, 12], [40, 8, 0.2], "GarageWall"),
            box("LeftWall", [-14, 4, 0], [0.2, 8, 40], "GarageWall"),
            box("RightWall", [14, 4, 0], [0.2, 8, 40], "GarageWall"),
            box("Shelf", [-9, 1.2, 11.3], [6, 0.15, 1.2], "GarageTrim"),
            box("Bench", [9, 0.5, 11.2], [5, 1, 1.4], "GarageTrim"),
            *stripes,
        ]),
        obj("Stand", [
            comp("BoxCollider", center=[0, STAND_TOP / 2, 0], size=[6.4, STAND_TOP, 6.4]),
        ], [
            obj("Plate", [comp("MeshFilter", mesh="Cylinder", radius=3.4, height=STAND_TOP),
                          comp("MeshRenderer", materials=["GarageStand"])], position=[0, STAND_TOP / 2, 0]),
            obj("Rim", [comp("MeshFilter", mesh="Cylinder", radius=3.55, height=0.08),
                        comp("MeshRenderer", materials=["GarageTrim"])], position=[0, 0.04, 0]),
            obj("Target", position=[0, 1.0, 0]),
        ]),
    ]


def dialog(name, title, text, buttons, extra=()):
    """A dimmed screen with a panel: the title, a line of text and its buttons."""
    panel = widget("Panel", (0.5, 0.5), (1000, 520), components=[comp("Image", color=[0.08, 0.1, 0.09, 0.96])],
                   children=[
                       label("Title", title, (920, 90), 60, color=GOLD, anchor=(0.5, 1), pivot=(0.5, 1),
                             position=(0, -30)),
                       label("Text", text, (920, 150), 40, position=(0, 40)),
                       *extra,
                       *buttons,
                   ])
    return widget(name, **FULL, active=False, components=[comp("Image", color=[0, 0, 0, 0.55])],
                  children=[panel])


def close(name):
    return call(f"Canvas/{name}", "GameObject", "SetActive", False)


def dialog_button(text, x, calls, color=(0.16, 0.3, 0.16, 0.95)):
    return button(text.replace(" ", "").title() + "Btn", text, (0.5, 0), (300, 100), (x, 40), calls,
                  pivot=(0.5, 0), color=color, font=40)


def padlock(name, size):
    """A small padlock: a dark veil over the button, a shackle and a body."""
    w, h = size
    return widget(name, **FULL, components=[comp("Image", color=[0, 0, 0, 0.45], raycastTarget=False)], children=[
        widget("Shackle", (0.5, 0.5), (w * 0.34, h * 0.3), position=(0, h * 0.12),
               components=[comp("Image", color=[0.85, 0.85, 0.8, 1], raycastTarget=False)], children=[
                   widget("Hole", (0.5, 0.5), (w * 0.2, h * 0.22), position=(0, -h * 0.04),
                          components=[comp("Image", color=[0.2, 0.2, 0.2, 1], raycastTarget=False)]),
               ]),
        widget("Body", (0.5, 0.5), (w * 0.5, h * 0.34), position=(0, -h * 0.12),
               components=[comp("Image", color=[0.95, 0.75, 0.2, 1], raycastTarget=False)]),
    ])


def colour_panel(cars, library):
    size = (120, 120)
    buttons = []
    paints = [c["material"] for c in cars[0]["colors"]]
    for k, material in enumerate(paints):
        rgb = library[material]["color"]
        locks = []
        for i, car in enumerate(cars):
            if car["colors"][k]["state"] != "Opened":
                lock = padlock(f"Lock{i}", size)
                lock["active"] = False
                locks.append(lock)
        x = (k - (len(paints) - 1) / 2) * 140
        buttons.append(widget(f"Color{k}", (0.5, 0.5), size, position=(x, -10), components=[
            comp("Image", color=[*rgb, 1]),
            comp("Button", onClick=[call(MAIN, "GarageController", "SetColor", k)]),
        ], children=locks))
    return widget("ColorPanel", (0.5, 0), (900, 200), (0.5, 0), (0, 30),
                  components=[comp("Image", color=[0.06, 0.07, 0.06, 0.7])], children=[
                      label("Caption", "PAINT", (400, 50), 34, "MiddleLeft", "#c8c8a0", (0, 1), (0, 1), (24, -6)),
                      label("Timer", "", (300, 50), 34, "MiddleRight", GOLD, (1, 1), (1, 1), (-24, -6)),
                      *buttons,
                  ])


def screen(cars, library, reward):
    drag = widget("DragArea", **FULL, components=[comp("Image", color=[0, 0, 0, 0]),
                                                   comp("TouchRotate", csc="Main Camera")])
    top = widget("Top", (0, 1), (0, 130), (0.5, 1), anchor_max=(1, 1),
                 components=[comp("Image", color=[0.04, 0.05, 0.04, 0.75], raycastTarget=False)], children=[
                     button("MenuBtn", "MENU", (0, 0.5), (200, 90), (40, 0), [call(MAIN, "ExitByEscBtn", "Exit")],
                            pivot=(0, 0.5), color=(0.2, 0.22, 0.2, 0.95), font=36),
                     label("Title", "GARAGE", (500, 100), 72, "MiddleLeft", "#e8d9a8", (0, 0.5), (0, 0.5), (270, 0)),
                     label("MoneyCaption", "MONEY", (200, 60), 34, "MiddleRight", "#c8c8a0", (1, 0.5), (1, 0.5),
                           (-760, 0)),
                     label("Money", "0", (340, 90), 64, "MiddleLeft", GOLD, (1, 0.5), (1, 0.5), (-400, 0)),
                     button("FreeCoinsBtn", "FREE COINS", (1, 0.5), (330, 90), (-40, 0),
                            [call(MAIN, "GarageController", "OnBtnFreeCoins")], pivot=(1, 0.5),
                            color=(0.55, 0.38, 0.05, 0.95), font=36),
                 ])
    arrows = [
        button("PrevBtn", "<", (0, 0.5), (130, 200), (40, 40), [call(MAIN, "GarageController", "OnBtnPrev")],
               pivot=(0, 0.5), font=90),
        button("NextBtn", ">", (1, 0.5), (130, 200), (-40, 40), [call(MAIN, "GarageController", "OnBtnNext")],
               pivot=(1, 0.5), font=90),
    ]
    bottom = [
        button("SelectBtn", "SELECT", (1, 0), (320, 120), (-30, 40),
               [call(MAIN, "GarageController", "OnBtnSelect")], pivot=(1, 0), color=(0.12, 0.42, 0.14, 0.95),
               font=52),
        button("BuyBtn", "BUY", (1, 0), (320, 120), (-30, 40), [call(MAIN, "GarageController", "OnBtnBuy")],
               pivot=(1, 0), color=(0.6, 0.4, 0.05, 0.95), font=52, active=False),
        label("PriceLbl", "price : 0", (600, 80), 52, "MiddleCenter", GOLD, (0.5, 0), (0.5, 0), (0, 260)),
        widget("LockIcon", (0.5, 0), (110, 110), position=(-280, 245), pivot=(0.5, 0), active=False,
               children=[padlock("Padlock", (110, 110))]),
    ]
    bottom[2]["active"] = False
    bought = "THIS CAR IS YOURS NOW WHEN YOU SAY YES."
    dialogs = [
        dialog("DialogBuying", "BUY THIS CAR?", bought, [
            dialog_button("YES", -170, [call(MAIN, "GarageController", "PlayerBuyCar"), close("DialogBuying")]),
            dialog_button("NO", 170, [close("DialogBuying")], color=(0.3, 0.12, 0.1, 0.95))]),
        dialog("DialogNoMoney", "NOT ENOUGH MONEY", "Hunt for more, or watch a video for free coins.", [
            dialog_button("FREE COINS", -170, [close("DialogNoMoney"),
                                               call(MAIN, "GarageController", "OnBtnFreeCoins")]),
            dialog_button("OK", 170, [close("DialogNoMoney")], color=(0.3, 0.12, 0.1, 0.95))]),
        dialog("DialogFreeCoins", "FREE COINS", f"Watch a short video and get {reward} coins.", [
            dialog_button("WATCH", -170, [close("DialogFreeCoins"),
                                          call(MAIN, "GarageController", "OnBtnShowRewardedVideo")]),
            dialog_button("NO", 170, [close("DialogFreeCoins")], color=(0.3, 0.12, 0.1, 0.95))]),
        dialog("DialogShowVideo", "UNLOCK THIS PAINT", "Watch a short video to unlock this colour.", [
            dialog_button("WATCH", -170, [close("DialogShowVideo"),
                                          call(MAIN, "GarageController", "OnBtnUnlockColor")]),
            dialog_button("NO", 170, [close("DialogShowVideo")], color=(0.3, 0.12, 0.1, 0.95))]),
        dialog("DialogTimeRemain", "DAILY BONUS PAINT", "This colour opens for you in", [
            dialog_button("OK", 0, [close("DialogTimeRemain")])],
            extra=[label("Time", "00:00:00", (600, 110), 90, color=GOLD, position=(0, -60))]),
        dialog("DialogNoConnection", "NO CONNECTION", "Check your internet connection and try again.", [
            dialog_button("OK", 0, [close("DialogNoConnection")])]),
        dialog("DialogNoVideo", "NO VIDEO", "No video is available right now. Try again later.", [
            dialog_button("OK", 0, [close("DialogNoVideo")])]),
    ]
    return obj("Canvas", [comp("Canvas", referenceResolution=[1920, 1080], matchWidthOrHeight=0.5)], [
        drag, top, *arrows, colour_panel(cars, library), *bottom, *dialogs,
    ])


def garage(cars, library):
    reward = 1000
    car_paths = [f"Cars/{c['template']}" for c in cars]
    main = obj(MAIN, [
        comp("GarageController", freeCoinsReward=reward, cars=car_paths),
        comp("GarageGUIController", selectBtn="Canvas/SelectBtn", priceLbl="Canvas/PriceLbl", buyBtn="Canvas/BuyBtn",
             lockIcon="Canvas/LockIcon", dialogBuying="Canvas/DialogBuying", dialogNoMoney="Canvas/DialogNoMoney",
             dialogFreeCoins="Canvas/DialogFreeCoins", dialogShowVideo="Canvas/DialogShowVideo",
             dialogTimeRemain="Canvas/DialogTimeRemain", dialogNoConnection="Canvas/DialogNoConnection",
             dialogNoVideo="Canvas/DialogNoVideo", moneyTxt=["Canvas/Top/Money"], colorPanel="Canvas/ColorPanel"),
        comp("PlayerMoney", moneyTxt=["Canvas/Top/Money"]),
        # Back to the menu (Escape or the MENU button); an open dialog closes first.
        comp("ExitByEscBtn", levelName="menu",
             closeFirst=[f"Canvas/{d}" for d in ("DialogBuying", "DialogNoMoney", "DialogFreeCoins", "DialogShowVideo",
                                                 "DialogTimeRemain", "DialogNoConnection", "DialogNoVideo")]),
    ], tag="MAIN")
    camera = obj("Main Camera", [
        comp("Camera", fieldOfView=50, nearClipPlane=0.1, farClipPlane=200, clearFlags="SolidColor",
             backgroundColor=[0.12, 0.13, 0.14, 1]),
        comp("AudioListener"),
        comp("CarServiceCamera", target="Stand/Target", rotateSpeed=14, autoRotateDelay=3, autoSpeed=12,
             settings=dict(autoRotate=True, interactable=True, distance=9.5, startAngle=[16, -140],
                           xMinLimit=5, xMaxLimit=60)),
    ], tag="MainCamera", position=[5.5, 3, -6.5], rotation=[16, -140, 0])
    objects = [*room(), obj("Cars", children=[garage_car(i, c) for i, c in enumerate(cars)]), camera, main,
               screen(cars, library, reward)]
    return {"objects": objects}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="fail when the file on disk differs")
    args = parser.parse_args()
    cars = json.loads((SCENES / "cars.json").read_text())["cars"]
    hl.check_cars(cars)
    library = json.loads((SCENES / "materials.json").read_text())["materials"]
    content = garage(cars, library)
    used = set()
    hl.materials_used(content, used)
    for car in cars:
        used.update(c["material"] for c in car["colors"])
    missing = sorted(used - set(library))
    if missing:
        sys.exit("scenes/materials.json lacks " + ", ".join(missing))
    hl.write_or_check({SCENES / "garage.json": content}, args.check, "tools/make_garage.py")


if __name__ == "__main__":
    main()
