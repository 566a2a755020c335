#!/usr/bin/env python3
"""Writes the application shell's scenes: scenes/startup.json, scenes/menu.json, scenes/ads.json.

    python3 tools/make_shell_scenes.py            # writes the files under scenes/
    python3 tools/make_shell_scenes.py --check    # fails when the files on disk differ

startup (build index 0): the privacy prompt with its two buttons over the splash picture, the
rewarded-video manager that survives every scene change (with the game-services facade under
it), and the version patch of config/build.json. menu (1): a small 3D diorama behind the main
menu's buttons, the options panel, the quit dialog and the loading notice. ads (7): the preview scene and its level
list. The widget helpers are the hunt level's (tools/make_hunt_level.py).

Sections: shared pieces · start-up · menu · preview · main.
"""
import argparse
import json
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_hunt_level import ROOT, SCENES, button, call, comp, label, obj, widget, write_or_check  # noqa: E402

CONFIG = ROOT / "config" / "build.json"
SPLASH_LAYER = 10  # the splash picture's diorama: seen by its own camera only
FULL = dict(anchor=(0, 0), anchor_max=(1, 1), size=(0, 0))
ORANGE = (0.86, 0.55, 0.17, 1)
DARK = (0.06, 0.08, 0.06, 0.82)

# ---------------------------------------------------------------------------------------------
# Shared pieces


def mesh(name, shape, material, position, rotation=None, layer=None, **size):
    keys = {"position": [round(v, 3) for v in position]}
    if rotation:
        keys["rotation"] = list(rotation)
    if layer is not None:
        keys["layer"] = layer
    return obj(name, [comp("MeshFilter", mesh=shape, **size), comp("MeshRenderer", materials=[material])], **keys)


def model(name, path, position, yaw=0, scale=1.0, layer=None, **fallback):
    """One of the game's models, for pictures: nothing drives or hits it."""
    keys = {"position": [round(v, 3) for v in position]}
    if yaw:
        keys["rotation"] = [0, yaw, 0]
    if scale != 1.0:
        keys["scale"] = [scale, scale, scale]
    if layer is not None:
        keys["layer"] = layer
    return obj(name, [comp("ModelRoot", model=path, **fallback)], **keys)


def pine(name, position, scale=1.0, layer=None):
    x, z = position
    kind = ("pine", "fir", "oak")[int(x * 7 + z * 3) % 3]
    return model(name, "trees/" + kind, (x, 0, z), scale=scale, layer=layer, fallbackMesh="Capsule",
                 fallbackRadius=1.3, fallbackHeight=5.2, fallbackCenter=[0, 4.2, 0], fallbackMaterial="PineLeaves")


def diorama(layer=None):
    """Grass, a forest edge and a red pickup: the picture behind the menu and in the splash."""
    trees = [pine(f"Pine{i}", p, s, layer) for i, (p, s) in enumerate([
        ((-9, 14), 1.2), ((-5, 18), 1.0), ((-1, 22), 1.4), ((4, 17), 1.1), ((9, 20), 1.3), ((13, 15), 1.0),
        ((-13, 10), 0.9), ((17, 11), 1.2), ((-17, 19), 1.3), ((22, 24), 1.5), ((-24, 26), 1.4), ((1, 30), 1.6),
    ], 1)]
    rocks = [model(f"Rock{i}", "rocks/rock", p, yaw=40 * i, scale=r, layer=layer, fallbackMesh="Sphere",
                   fallbackMaterial="Rock") for i, (p, r) in enumerate([
        ((-4.5, 0.1, 5), 0.7), ((6, 0.0, 7.5), 0.9), ((-7.5, 0.0, 8), 0.5)], 1)]
    return [
        obj("Sun", [comp("Light", lightType="Directional", color=[1, 0.93, 0.8, 1], intensity=1.15)],
            rotation=[38, 140, 0]),
        obj("Environment", [comp("RenderSettings", fog=True, fogColor=[0.72, 0.8, 0.86, 1], fogDensity=0.012,
                                 ambientLight=[0.42, 0.44, 0.46, 1])]),
        mesh("Ground", "Box", "Grass", (0, -0.5, 10), layer=layer, size=[120, 1, 120]),
        obj("Forest", children=trees + rocks, **({"layer": layer} if layer is not None else {})),
        model("Pickup", "cars/pickup", [1.5, 0.4, 4], -35, layer=layer, fallbackMesh="Box",
              fallbackSize=[1.8, 1.4, 4.6], fallbackCenter=[0, 0.9, 0], fallbackMaterial="CarPaintRed"),
    ]


def config():
    return json.loads(CONFIG.read_text())


# ---------------------------------------------------------------------------------------------
# Start-up


def startup(cfg):
    prompt = widget("PanelPrivacy", **FULL, active=False, components=[comp("Image", color=[0, 0, 0, 0.72])],
                    children=[
        widget("Dialog", (0.5, 0.5), (1240, 660), components=[comp("Image", color=[0.1, 0.12, 0.1, 0.97])],
               children=[
            label("Title", "YOUR PRIVACY", (1100, 90), 64, color="#ffd34d", anchor=(0.5, 1), pivot=(0.5, 1),
                  position=(0, -40)),
            widget("Body", (0.5, 0.5), (1080, 300), position=(0, 30), components=[
                comp("Text", text=("This free game shows rewarded videos from advertising partners. With your "
                                   "consent they may use data from this device to choose the videos you see. "
                                   "You can play either way, and you are asked only once."),
                     fontSize=40, alignment="MiddleCenter", color="#e6e6dc", raycastTarget=False)]),
            button("AcceptBtn", "ACCEPT", (0.5, 0), (420, 110), (230, 60),
                   [call("Canvas/Splash", "ScreenFader", "Accept")], pivot=(0.5, 0), color=ORANGE, font=46),
            button("DeclineBtn", "NO, THANKS", (0.5, 0), (420, 110), (-230, 60),
                   [call("Canvas/Splash", "ScreenFader", "Renouncement")], pivot=(0.5, 0), color=(0.3, 0.32, 0.3, 1),
                   font=46),
        ]),
    ])
    return {"objects": [
        obj("Main Camera", [comp("Camera", clearFlags="SolidColor", backgroundColor=[0.02, 0.03, 0.02, 1],
                                 cullingMask=0)], tag="MainCamera", position=[0, 1, -10]),
        obj("SplashCamera", [comp("Camera", fieldOfView=50, nearClipPlane=0.3, farClipPlane=200,
                                  clearFlags="SolidColor", backgroundColor=[0.55, 0.7, 0.85, 1],
                                  cullingMask=1 << SPLASH_LAYER, targetTexture="Splash", depth=-1)],
            position=[-3.5, 2.2, -5.5], rotation=[8, 20, 0]),
        obj("SplashTitle", [comp("TextMesh", text="HUNT 4x4", color=[1, 0.83, 0.3, 1], characterSize=0.12,
                                 anchor="MiddleCenter", fontSize=120)],
            position=[1.2, 4.4, 6], rotation=[0, 20, 0], layer=SPLASH_LAYER),
        obj("Diorama", children=diorama(SPLASH_LAYER), layer=SPLASH_LAYER),
        # The manager survives every scene change; the services facade lives under it.
        obj("AdsManager", [comp("AdsManager", networkAZoneV4VC="rewardedVideo")],
            [obj("Social", [comp("SocialInstance", autoConnect=True)])]),
        obj("Patches", [comp("Patches", newVersionCode=int(cfg["versionCode"]))]),
        obj("Canvas", [comp("Canvas", referenceResolution=[1920, 1080], matchWidthOrHeight=0.5)], [
            widget("Splash", **FULL, components=[
                comp("Image", sprite="Splash", color=[1, 1, 1, 0], raycastTarget=False),
                comp("ScreenFader", fadeSpeed=1.5, showLogoDelay=5, panelPrivacy="Canvas/PanelPrivacy",
                     adsm="AdsManager"),
            ]),
            prompt,
        ]),
    ]}


# ---------------------------------------------------------------------------------------------
# Menu


def menu(cfg):
    main = "MenuController"

    def big(name, text, y, calls, **keys):
        return button(name, text, (0, 0.5), (560, 96), (120, y), calls, pivot=(0, 0.5), color=ORANGE, font=48,
                      **keys)

    def half(name, text, x, calls):  # the game services' pair, side by side under the big buttons
        return button(name, text, (0, 0.5), (275, 86), (x, -352), calls, pivot=(0, 0.5), color=ORANGE, font=30)

    def small(name, text, x, calls):
        return button(name, text, (1, 0), (250, 90), (x, 50), calls, pivot=(1, 0), color=DARK, font=30)

    loading_notice = call(main, "MainMenuController", "ShowLoading")  # while the change waits
    services = [
        half("LeaderboardBtn", "LEADERBOARD", 120, [call(main, "Utils2", "OpenLeadBoard")]),
        half("AchievementsBtn", "ACHIEVEMENTS", 405, [call(main, "Utils2", "OpenAchiv")]),
    ]
    for b in services:  # the game services serve every build but Amazon's
        b["components"].append(comp("AmazonSwitcher", isAmazon=False))
    exit_panel = widget("ExitPanel", **FULL, active=False, components=[comp("Image", color=[0, 0, 0, 0.7])],
                        children=[
        widget("Dialog", (0.5, 0.5), (900, 420), components=[comp("Image", color=[0.1, 0.12, 0.1, 0.97])],
               children=[
            label("Question", "Quit the game?", (800, 120), 64, anchor=(0.5, 1), pivot=(0.5, 1), position=(0, -50)),
            button("YesBtn", "QUIT", (0.5, 0), (320, 110), (-190, 50), [call(main, "MainMenuController", "OnBtnExitOk")],
                   pivot=(0.5, 0), color=(0.7, 0.2, 0.15, 1), font=46),
            button("NoBtn", "KEEP PLAYING", (0.5, 0), (320, 110), (190, 50),
                   [call("Canvas/ExitPanel", "GameObject", "SetActive", False)], pivot=(0.5, 0), color=ORANGE,
                   font=40),
        ]),
    ])
    return {"objects": [
        obj("Main Camera", [comp("Camera", fieldOfView=55, nearClipPlane=0.3, farClipPlane=250,
                                 clearFlags="SolidColor", backgroundColor=[0.55, 0.7, 0.85, 1]),
                            comp("AudioListener")],
            tag="MainCamera", position=[-4.5, 2.3, -6], rotation=[8, 28, 0]),
        obj("Diorama", children=diorama()),
        obj(main, [
            comp("MainMenuController", playLevelName="forestRace_v4", garageLevelName="garage",
                 bundleIdentifier=cfg["applicationIdentifier"], socialGroupLink=cfg.get("socialGroupLink", ""),
                 socialGroupLink2=cfg.get("socialGroupLink2", ""), loadingLbl="Canvas/LoadingLbl",
                 exitPanel="Canvas/ExitPanel", errorLbl="Canvas/ErrorLbl", options=main, menuPanel="Canvas"),
            comp("OptionsPanel"),
            comp("Utils2"),
            comp("PlayerMoney", withSound=False, moneyTxt=["Canvas/Money"]),
        ], tag="MAIN"),
        obj("Canvas", [comp("Canvas", referenceResolution=[1920, 1080], matchWidthOrHeight=0.5)], [
            widget("Shade", (0, 0), (820, 0), pivot=(0, 0.5), anchor_max=(0, 1),
                   components=[comp("Image", color=[0.03, 0.05, 0.03, 0.55], raycastTarget=False)]),
            label("Title", "HUNT 4x4", (800, 170), 150, "MiddleLeft", "#ffd34d", (0, 1), (0, 1), (110, -60)),
            label("Subtitle", "OFF-ROAD HUNTING", (800, 60), 44, "MiddleLeft", "#e8e2c8", (0, 1), (0, 1), (118, -215)),
            big("PlayBtn", "PLAY", 173, [call(main, "MainMenuController", "OnStartBtn")]),
            big("GarageBtn", "GARAGE", 68, [call(main, "MainMenuController", "OnGarageBtn")]),
            big("HuntBtn", "GO HUNTING", -37, [call(main, "Utils2", "LoadScene", 2), loading_notice]),
            big("RaceBtn", "TIME RACE", -142, [call(main, "Utils2", "LoadScene", 6), loading_notice]),
            big("OptionsBtn", "OPTIONS", -247, [call(main, "MainMenuController", "OnOptionsBtn")]),
            *services,
            small("RateBtn", "RATE US", -880, [call(main, "MainMenuController", "OnBtnRate"),
                                              call(main, "Utils2", "Analytics", "menu_rate")]),
            small("MoreGamesBtn", "MORE GAMES", -610, [call(main, "MainMenuController", "OnBtnGame1"),
                                                      call(main, "Utils2", "Analytics", "menu_more_games")]),
            small("Game2Btn", "OFF-ROAD 2", -340, [call(main, "MainMenuController", "OnBtnGame2")]),
            widget("DeveloperBtn", (1, 0), (250, 90), (1, 0), (-70, 50), [
                comp("Image", color=list(DARK)), comp("DeveloperPageLink")],
                [label("Label", "OUR GAMES", (250, 90), 30)]),
            widget("MoneyBack", (1, 1), (460, 122), (1, 1), (-160, -24),
                   [comp("Image", color=list(DARK), raycastTarget=False)]),
            label("BalanceLbl", "BALANCE", (420, 40), 30, "MiddleRight", "#c8c8a0", (1, 1), (1, 1), (-180, -40)),
            label("Money", "0", (420, 70), 60, "MiddleRight", "#ffd34d", (1, 1), (1, 1), (-180, -78)),
            button("ExitBtn", "X", (1, 1), (110, 110), (-40, -40), [call(main, "MainMenuController", "OnExitBtn")],
                   pivot=(1, 1), color=DARK, font=56),
            widget("LoadingLbl", **FULL, active=False, components=[
                comp("Image", color=[0, 0, 0, 0.6], raycastTarget=False)], children=[
                label("Text", "LOADING...", (900, 140), 96, color="#ffd34d")]),
            widget("ErrorLbl", (0.5, 1), (1400, 80), (0.5, 1), (0, -40), active=False, components=[
                comp("Text", text="", fontSize=40, alignment="MiddleCenter", color="#ff7a5c", raycastTarget=False)]),
            exit_panel,
        ]),
    ]}


# ---------------------------------------------------------------------------------------------
# Preview


def preview():
    return {"objects": [
        obj("Main Camera", [comp("Camera", fieldOfView=55, clearFlags="SolidColor",
                                 backgroundColor=[0.55, 0.7, 0.85, 1]), comp("AudioListener")],
            tag="MainCamera", position=[-4.5, 2.3, -6], rotation=[8, 28, 0]),
        obj("Diorama", children=diorama()),
        obj("Preview", [comp("PreviewSceneController", waitForAds=5, levels=["hunt", "forestRace_v4", "race"]),
                        comp("ExitByEscBtn", levelName="menu")]),
        obj("Canvas", [comp("Canvas", referenceResolution=[1920, 1080], matchWidthOrHeight=0.5)], [
            label("Title", "NEXT UP", (1200, 120), 96, color="#ffd34d", anchor=(0.5, 1), pivot=(0.5, 1),
                  position=(0, -80)),
            label("Hint", "The next level starts in a moment. Escape: back to the menu", (1600, 70), 40,
                  anchor=(0.5, 0), pivot=(0.5, 0), position=(0, 60)),
        ]),
    ]}


# ---------------------------------------------------------------------------------------------
# Main


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="fail when the files on disk differ")
    args = parser.parse_args()
    cfg = config()
    files = {SCENES / "startup.json": startup(cfg), SCENES / "menu.json": menu(cfg), SCENES / "ads.json": preview()}
    write_or_check(files, args.check, "tools/make_shell_scenes.py")


if __name__ == "__main__":
    main()
