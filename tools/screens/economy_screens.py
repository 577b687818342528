#!/usr/bin/env python3
"""Writes the screens and panels of the main scene, each a template file of its own.

Run from the repository root after changing the layout here:
    python3 tools/screens/economy_screens.py            # rewrites the files it owns
    python3 tools/screens/economy_screens.py --check    # exit 1 if that would change anything
    python3 tools/screens/economy_screens.py --out DIR  # writes them under DIR instead
It owns the files of FILES() whole (each says so in its "generated" key) and nothing else:
content/scenes/Main.json is kept by hand and only puts the templates in their places.
Inside a template "/" is the template's own root; "scene:/..." reaches the rest of the scene.
"""
import json
import os
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONTENT = os.path.join(ROOT, "content")
TOOL = "tools/screens/economy_screens.py"
GENERATED = "by " + TOOL + "; change the script and run it, not this file"
SKINS = 51
PAGES = 4
PER_PAGE = 16  # 4 x 4
TEXT_DARK = "#5b3d26"
OUTLINE = [0.36, 0.2, 0.1, 1]
# The two result screens' bonuses (scene values) and the top of the skin panel's bonus ladder
# (game code), for sizing the amounts' boxes.
CLEAR_AD_GET_COIN = 50
FAILED_AD_GET_COIN = 30
SKIN_PANEL_BONUS_TOP = 380


def skin_art(i):
    art = "art/skins/skin%02d" % i
    if os.path.exists(os.path.join(CONTENT, art + ".svg")):
        return art
    return "art/character/veggo_full"


# ---------------------------------------------------------------- building blocks

def rt(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None, stretch=False):
    f = {}
    if stretch:
        f = {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}
    else:
        f = {"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot:
        f["pivot"] = list(pivot)
    return {"type": "RectTransform", "fields": f}


def image(sprite=None, raycast=False, color=None, aspect=False):
    f = {}
    if sprite:
        f["sprite"] = sprite
    if color:
        f["color"] = color
    if aspect:
        f["preserveAspect"] = True
    if not raycast:
        f["raycastTarget"] = False
    return {"type": "Image", "fields": f}


def text(s, size, color="#ffffff", align=4, fit=False):
    """fit: one line, shrunk to the box when it is wider (numbers that grow, words in other languages)."""
    f = {"text": s, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}
    if fit:
        f["wrap"] = False
        f["shrinkToFit"] = True
    return {"type": "Text", "fields": f}


def localize(ja, zh, ja_size=None, zh_size=None):
    f = {"japaneseText": ja, "chineseText": zh}
    if ja_size:
        f["japaneseFontSize"] = ja_size
    if zh_size:
        f["chineseFontSize"] = zh_size
    return {"type": "LocalizeUGUIText", "fields": f}


def outline(distance=6, n=12):
    return {"type": "CircleOutline", "fields": {"m_EffectColor": OUTLINE, "m_EffectDistance": distance,
                                               "m_nEffectNumber": n}}


def obj(name, components, children=None, active=True, scale=None):
    o = {"name": name}
    if not active:
        o["active"] = False
    if scale is not None:
        o["scale"] = scale
    flat = []
    for c in components:
        flat.extend(c if isinstance(c, list) else [c])
    o["components"] = flat
    if children:
        o["children"] = children
    return o


def call(target, component, operation, arg=None):
    c = {"target": target, "component": component, "operation": operation}
    if arg is not None:
        c["arg"] = arg
    return c


def btn_sound():
    return call("/AudioManager", "AudioManager", "PlaySound", "btn")


def button(calls=None, interactable=True):
    """A Button with a ClickSound; calls to the sound manager are dropped (it plays already)."""
    calls = [c for c in (calls or []) if c.get("operation") != "PlaySound"]
    f = {}
    if calls:
        f["onClick"] = calls
    if not interactable:
        f["interactable"] = False
    return [{"type": "Button", "fields": f}, {"type": "ClickSound"}]


def label(en, ja, zh, size=84, ja_size=None, zh_size=None, color="#ffffff", name="Label", stretch_rt=None):
    return obj(name, [stretch_rt or rt(stretch=True), text(en, size, color, fit=True), outline(4, 8),
                      localize(ja, zh, ja_size or int(size * 0.86), zh_size or int(size * 0.9))])


def pill_button(name, sprite, anchor, pos, size, calls, en, ja, zh, active=True, label_size=80, interactable=True,
                extra_children=None):
    kids = [label(en, ja, zh, label_size)]
    if extra_children:
        kids = extra_children + kids
    return obj(name, [rt(anchor, pos, size), image(sprite, raycast=True), button(calls, interactable)], kids,
               active=active)


def bonus_button(name, anchor, pos, size, text_name, digits, active=True, extra=None):
    """A violet movie button: animated movie icon, a coin and "+N" in a row, the row centred.

    The row grows with the button; the amount's box is made for `digits` digits, left aligned
    next to its coin, and a longer amount shrinks rather than run into the pill's end."""
    k = max(1.0, min(1.25, size[0] / 460))
    movie_w, movie_h, coin_w, font = 110 * k, 92 * k, 80 * k, int(74 * k)
    gap1, gap2 = 12 * k, 10 * k
    # "+" is about 0.84 of the font size wide and a digit 0.64 in the game's font.
    amount_w = min((0.84 + 0.64 * digits) * font + 8, size[0] - 80 - movie_w - gap1 - coin_w - gap2)
    left = -(movie_w + gap1 + coin_w + gap2 + amount_w) / 2
    kids = [
        obj("MovieIcon", [rt((0.5, 0.5), (left + movie_w / 2, 8), (movie_w, movie_h)), image("art/ui/icon_movie"),
                          {"type": "Animator", "fields": {"controller": "anim/movie_icon"}}]),
        obj("CoinIcon", [rt((0.5, 0.5), (left + movie_w + gap1 + coin_w / 2, 8), (coin_w, coin_w)),
                         image("art/ui/icon_coin")]),
        obj(text_name, [rt((0.5, 0.5), (left + movie_w + gap1 + coin_w + gap2 + amount_w / 2, 8), (amount_w, 120)),
                        text("+0", font, align=3, fit=True), outline(4, 8)]),
    ]
    if extra:
        kids += extra
    return obj(name, [rt(anchor, pos, size), image("art/ui/button_bonus", raycast=True), button([btn_sound()])],
               kids, active=active)


def title_text(name, en, ja, zh, pos, size=120, active=True, anchor=(0.5, 1), box=(1000, 200)):
    return obj(name, [rt(anchor, pos, box), text(en, size, "#fff8e8", fit=True), outline(8, 16),
                      localize(ja, zh, int(size * 0.85), int(size * 0.9))], active=active)


def wallet(name, pos, anchor=(0, 1), coin_text_name="Coins"):
    return obj(name, [rt(anchor, pos, (320, 110)), image("art/ui/wallet_bg")], [
        obj("CoinIcon", [rt((0, 0.5), (58, 6), (96, 96)), image("art/ui/icon_coin")]),
        obj(coin_text_name, [rt((0, 0.5), (204, 6), (188, 90)), text("0", 64, "#fff4c0", fit=True), outline(3, 8)]),
    ])


def skin_panel_button(name, anchor, pos, badge_name="Badge", badge_component=None, calls=None):
    kids = [
        obj("Icon", [rt((0.5, 0.5), (0, 12), (120, 120)), image("art/ui/icon_skin")]),
        obj("Label", [rt((0.5, 0), (0, 34), (190, 70)), text("SKINS", 46, "#ffffff", fit=True), outline(3, 8),
                      localize("スキン", "皮肤", 42, 44)]),
        obj(badge_name, [rt((1, 1), (-30, -30), (72, 72)), image("art/ui/badge")], active=False),
    ]
    comps = [rt(anchor, pos, (200, 200)), image("art/ui/button_round", raycast=True), button(calls)]
    if badge_component:
        comps.append(badge_component)
    return obj(name, comps, kids)


def setting_switch(name, icon, key, pos):
    """A small round on/off switch of the title, kept in the store under `key`."""
    return obj(name, [rt((1, 1), pos, (130, 130)), image("art/ui/button_round", raycast=True),
                      {"type": "Toggle", "fields": {"isOn": True}},
                      # Before the click sound: switching sound on clicks, switching it off is silent.
                      {"type": "SettingSwitch", "fields": {"key": key, "offMark": "./Off"}}, {"type": "ClickSound"}], [
        obj("Icon", [rt((0.5, 0.5), (0, 6), (84, 84)), image(icon)]),
        obj("Off", [rt((0.5, 0.5), (0, 6), (96, 96)), image("art/ui/icon_off")], active=False),
    ])


def scene(path):
    """A reference from a template to an object of the scene it is put into."""
    return "scene:" + path


# ---------------------------------------------------------------- the title

def title():
    start = obj("MenuButton", [rt((0.5, 0), (0, 420), (600, 200)), image("art/ui/button_start", raycast=True),
                               {"type": "Button", "fields": {"onClick": [
                                   call("/Menu", "Menu", "MenuButtonClicked"),
                                   call("/", "Object", "setActive", "false"),
                                   call(scene("/TitleCamera"), "Object", "setActive", "false"),
                                   call(scene("/AudioManager"), "AudioManager", "PlaySound", "btn")]}}], [
        obj("Label", [rt(stretch=True), text("START", 84), localize("スタート", "开始", 76, 80)]),
    ])
    return obj("Title", [rt(stretch=True), {"type": "SafeArea"}], [
        obj("Badge", [rt((0.5, 1), (0, -420), (900, 360)), image("art/ui/logo_badge")]),
        obj("Logo", [rt((0.5, 1), (0, -400), (860, 240)), text("Veggo", 180, "#fff8e8"), outline(8, 16),
                     localize("ベッゴ", "跳跳菜", 160, 160)]),
        obj("Tagline", [rt((0.5, 1), (0, -660), (1000, 100)), text("Kick, flip and land!", 64, "#6b4e38"),
                        localize("けって、まわって、着地しよう！", "踢一脚，翻个身，稳稳落地！", 56, 56)]),
        obj("Menu", [rt(stretch=True), {"type": "Menu"}], [start]),
        wallet("Wallet", (200, -90)),
        skin_panel_button("openSkinPanelButton", (1, 0), (-150, 700), calls=[btn_sound()]),
        # Below the corner where the "can't be saved" notice may show.
        setting_switch("soundToggle", "art/ui/icon_sound", "soundOn", (-240, -190)),
        setting_switch("vibrationToggle", "art/ui/icon_vibration", "vibrationOn", (-95, -190)),
    ])


def focus_ring():
    """Drawn over everything: the keyboard's and the gamepad's focus, placed by the game."""
    return obj("FocusRing", [rt((0, 0), (0, 0), (100, 100)), image("art/ui/focus_ring")], active=False)


def no_video_notice():
    """Says why a movie button did nothing; over every screen, takes no pointers."""
    return obj("NoVideoNotice", [rt(stretch=True), {"type": "SafeArea"}, {"type": "ButtonNotice", "fields": {"seconds": 2.0}}], [
        obj("Box", [rt((0.5, 0.5), (0, 0), (900, 130)), image("art/ui/wallet_bg")], [
            obj("Text", [rt((0.5, 0.5), (0, 4), (820, 100)), text("No video available right now", 54, "#fff4c0", fit=True),
                         localize("ただいま見られる動画がありません", "现在没有可以观看的视频", 48, 50)]),
        ]),
    ], active=False)


# ---------------------------------------------------------------- the coin effect panel

def coin_effect_panel():
    """The shared coin effect panel, drawn over every screen: the wallet and the flying coins."""
    coins = []
    for i in range(15):
        coins.append(obj("Coin%02d" % i, [rt((0.5, 0.5), (0, 0), (80, 80)), image("art/ui/icon_coin")],
                         scale=[0, 0, 1]))
    return obj("CoinEffect", [
        rt(stretch=True), {"type": "SafeArea"},
        {"type": "CoinEffectCtrl", "fields": {
            "coinBG": "/WalletBG", "coinIcon": "/WalletBG/CoinIcon",
            "coinViewGet": scene("/Canvas/LevelComplete/Buttons/CoinViewGet"),
            "coinFxContainer": "/CoinFx", "coinFx": ["/CoinFx/Coin%02d" % i for i in range(15)]}},
    ], [
        wallet("WalletBG", (200, -90)),
        obj("CoinFx", [rt((0.5, 0.5), (0, 150), (10, 10))], coins, active=False),
    ], active=False)


def coin_view_get():
    """The coins-earned view of the complete screen (below the skin panel when that opens)."""
    return obj("CoinViewGet", [rt((0.5, 1), (0, -720), (640, 200))], [
        obj("Glow", [rt(stretch=True), image("art/ui/coin_view")]),
        obj("CoinIcon", [rt((0.5, 0.5), (-120, 4), (130, 130)), image("art/ui/icon_coin")]),
        obj("GetCoin", [rt((0.5, 0.5), (90, 4), (300, 160)), text("+0", 110, "#fff4c0", fit=True), outline(6, 12)]),
    ], active=False)


# ---------------------------------------------------------------- the skin panel

def skin_button(i):
    return obj("SkinButton%02d" % i, [rt(), image("art/ui/skin_slot", raycast=True), button([btn_sound()])], [
        obj("Icon", [rt((0.5, 0.5), (0, 4), (66, 170)), image(skin_art(i), aspect=True)]),
        # Takes the press itself, so a locked look's button under it is not pressed at all.
        obj("LockBG", [rt(stretch=True), image("art/ui/lock_cover", raycast=True), {"type": "Button"}], active=(i != 0)),
    ] + ([obj("SelectBG", [rt(stretch=True), image("art/ui/select_frame")])] if i == 0 else []))


def preview_set(name, active, scale):
    imgs = []
    for i in range(SKINS):
        imgs.append(obj("VegImg%02d" % i, [rt((0.5, 0.5), (0, -20), (150, 386)), image(skin_art(i), aspect=True),
                                           {"type": "Animator", "fields": {"controller": "anim/preview_jump"}},
                                           {"type": "ChangeSpriteAnimation"}], active=(i == 0)))
    return obj(name, [rt((0.5, 0.5), (0, 0), (400, 460))], imgs, scale=scale)


# The preview, the name, the pages and the dots keep together in the middle of the panel: on a
# taller screen the spare height goes above and below them, not all between the dots and the
# buttons. Positions are given from the top of a 1920-unit-tall reference.
MID = (0.5, 0.5)


def mid(from_top):
    return 960 + from_top


def skin_panel_template():
    pages = []
    for p in range(PAGES):
        buttons = [skin_button(i) for i in range(p * PER_PAGE, min(SKINS, (p + 1) * PER_PAGE))]
        pages.append(obj("Page%d" % p, [
            rt(),
            {"type": "GridLayout", "fields": {"cellSize": [220, 190], "spacing": [16, 12], "paddingLeft": 32,
                                              "paddingTop": 20, "constraint": 1, "constraintCount": 4}}], buttons))
    dots = []
    for p in range(PAGES):
        dots.append(obj("Dot%d" % p, [rt((0.5, 0.5), ((p - 1.5) * 70, 0), (44, 44)), image("art/ui/dot_off"),
                                      {"type": "Toggle", "fields": {"isOn": p == 0, "graphic": {"path": "./On", "component": "Image"},
                                                                    "interactable": False,
                                                                    "disabledColor": [1, 1, 1, 1]}}],
                        [obj("On", [rt(stretch=True), image("art/ui/dot_on")])]))
    # A sibling drawn over the bonus button, so while it shows it takes the pointer instead.
    timer = obj("TimeTextOverray", [rt((0.5, 0), (255, 140), (460, 180)),
                                    image("art/ui/button_bonus", raycast=True, color="#3a2a1af0")], [
        obj("RemainingTime", [rt(stretch=True), text("30:00", 76, "#ffffff"), outline(4, 8)]),
    ], active=False)
    root = obj("SkinPanel", [rt(stretch=True), image(None, raycast=True, color="#fff1dc"), {"type": "SkinPanelCloser"}], [
        obj("Frame", [rt(stretch=True), {"type": "SafeArea"}], [
            title_text("Header", "SKINS", "スキン", "皮肤", (0, -150), 96, box=(600, 130)),
            obj("closeSkinPanelButton", [rt((1, 1), (-100, -150), (140, 140)), image("art/ui/icon_close", raycast=True),
                                         button([btn_sound()])]),
            obj("Pedestal", [rt(MID, (0, mid(-610)), (380, 114)), image("art/ui/pedestal")]),
            obj("Preview", [rt(MID, (0, mid(-410)), (400, 460)),
                            {"type": "Animator", "fields": {"controller": "anim/skin_preview"}},
                            {"type": "ChangeSpriteAnimation"}], [
                preview_set("TableVegImg", True, None),
                preview_set("TableVegImgNext", True, [0, 0, 1]),
            ]),
            obj("SkinName", [rt(MID, (0, mid(-705)), (800, 100)), text("Veggo", 72, "#fff8e8", fit=True), outline(5, 12)]),
            obj("Pages", [rt(MID, (0, mid(-1185)), (1000, 840)), image("art/ui/panel", raycast=True, color="#fffaf2"),
                          {"type": "UIMask"},
                          {"type": "PageScrollRect", "fields": {"content": {"path": "./Content", "component": "RectTransform"},
                                                                "inertia": False}}], [
                obj("Content", [rt((0, 1), (0, 0), (4000, 840), pivot=(0, 1)),
                                {"type": "GridLayout", "fields": {"cellSize": [1000, 840], "spacing": [0, 0],
                                                                  "constraint": 2, "constraintCount": 1}}], pages),
            ]),
            obj("PageDots", [rt(MID, (0, mid(-1640)), (320, 60))], dots),
            obj("buyButton", [rt((0.5, 0), (-255, 140), (460, 180)), image("art/ui/button_start", raycast=True),
                              button([btn_sound()])], [
                obj("Label", [rt((0.5, 0.5), (-112, 8), (176, 120)), text("GET", 64, align=5, fit=True), outline(4, 8),
                              localize("ガチャ", "扭蛋", 58, 60)]),
                obj("CoinIcon", [rt((0.5, 0.5), (18, 8), (70, 70)), image("art/ui/icon_coin")]),
                obj("GachaCost", [rt((0.5, 0.5), (128, 8), (130, 110)), text("50", 66, align=3, fit=True),
                                  outline(4, 8)]),
            ]),
            bonus_button("skinPanelAdGetCoinButton", (0.5, 0), (255, 140), (460, 180), "AdGetCoin",
                         len(str(SKIN_PANEL_BONUS_TOP))),
            timer,
        ]),
    ])
    return root


def new_get_template():
    imgs = [obj("NewGetVegImg%02d" % i, [rt((0.5, 0.5), (0, 0), (230, 590)), image(skin_art(i), aspect=True)],
                active=(i == 0)) for i in range(SKINS)]
    return obj("NewGetPanel", [rt(stretch=True), image(None, raycast=True, color="#2a1d12b0")], [
        obj("Card", [rt((0.5, 0.5), (0, 40), (900, 1300)), image("art/ui/panel")], [
            title_text("Title", "NEW SKIN!", "新しいスキン！", "新皮肤！", (0, -100), 96, box=(820, 150)),
            obj("Rays", [rt((0.5, 0.5), (0, 60), (640, 640)), image("art/ui/rays")]),
            obj("NewGetVegImg", [rt((0.5, 0.5), (0, 60), (300, 620))], imgs),
            obj("NewGetName", [rt((0.5, 0), (0, 330), (800, 110)), text("Veggo", 76, TEXT_DARK, fit=True)]),
            pill_button("closeNewGetPanelButton", "art/ui/button_start", (0.5, 0), (0, 150), (520, 180), [btn_sound()],
                        "OK", "OK", "好的"),
        ]),
    ])


# ---------------------------------------------------------------- result screens

def dim():
    """Darkens the room behind a result screen so its words read; lets pointers through."""
    return obj("Dim", [rt(stretch=True), image(None, color="#2a1d1270")])


def level_complete():
    confetti = obj("Confetti", [{"type": "ConfettiManager", "fields": {
        "Kami": "fx/Kami", "canvas": scene("/ConfettiRoot/ConfettiCanvas")}}])
    return obj("LevelComplete", [
        rt(stretch=True),
        {"type": "LevelComplete", "fields": {
            "worldControl": {"path": scene("/World"), "component": "WorldControl"},
            "tapToContinue": {"path": "./Buttons/tapToContinue", "component": "Button"},
            "tapToContinueOrange": {"path": "./Buttons/tapToContinueOrange", "component": "Button"},
            "openSkinPanelButton": {"path": "./Buttons/openSkinPanelButton", "component": "Button"},
            "clearAdGetCoinButton": {"path": "./Buttons/clearAdGetCoinButton", "component": "Button"},
            "clearAdGetCoinText": {"path": "./Buttons/clearAdGetCoinButton/ClearAdGetCoin", "component": "Text"},
            "coinEffectCtrl": {"path": scene("/Canvas/CoinEffect"), "component": "CoinEffectCtrl"}}},
        {"type": "DelayedCalls", "fields": {"delay": 1.0, "calls": [call("/", "LevelComplete", "DisplayButtons")]}},
    ], [
        dim(),
        confetti,
        obj("Buttons", [rt(stretch=True), {"type": "SafeArea"}], [
            title_text("ClearTitle", "LEVEL CLEAR!", "クリア！", "过关！", (0, -470), 130, box=(1040, 220)),
            coin_view_get(),
            bonus_button("clearAdGetCoinButton", (0.5, 0), (0, 720), (600, 200), "ClearAdGetCoin",
                         len(str(CLEAR_AD_GET_COIN)), active=False),
            pill_button("tapToContinueOrange", "art/ui/button_orange", (0.5, 0), (0, 720), (600, 200),
                        [call("/", "LevelComplete", "loadNextScene"), btn_sound()],
                        "NEXT", "つぎへ", "下一关", active=False),
            pill_button("tapToContinue", "art/ui/button_start", (0.5, 0), (0, 440), (600, 200),
                        [call("/", "LevelComplete", "loadNextScene"), btn_sound()],
                        "NEXT", "つぎへ", "下一关", active=False),
            skin_panel_button("openSkinPanelButton", (0, 0), (115, 640),
                              badge_component={"type": "ActiveMirror", "fields": {
                                  "source": scene("/Canvas/Title/openSkinPanelButton/Badge"),
                                  "target": "./Badge"}},
                              calls=[call(scene("/Economy"), "SkinSelector", "OpenSkinPanel"), btn_sound()]),
        ]),
    ], active=False)


def level_fail():
    return obj("LevelFail", [
        rt(stretch=True),
        {"type": "LevelFail", "fields": {
            "continueButton": {"path": "./Buttons/continueButton", "component": "Button"},
            "completeText": {"path": "./Buttons/CompleteText", "component": "Text"},
            "tapToContinueText": {"path": "./Buttons/TapToContinueText", "component": "Text"},
            "progressBar": scene("/Canvas/InGame/Progress"),
            "failedAdGetCoinButton": {"path": "./Buttons/failedAdGetCoinButton", "component": "Button"},
            "failedAdGetCoinText": {"path": "./Buttons/failedAdGetCoinButton/FailedAdGetCoin", "component": "Text"}}},
        {"type": "DelayedCalls", "fields": {"delay": 0.8, "calls": [call("/", "LevelFail", "DisplayTexts")]}},
    ], [
        dim(),
        obj("Buttons", [rt(stretch=True), {"type": "SafeArea"}], [
            # The medium rectangle takes the middle of the screen: words above it, buttons below.
            title_text("FailTitle", "FAILED", "しっぱい…", "失败了", (0, -365), 110, box=(1040, 150)),
            obj("CompleteText", [rt((0.5, 1), (0, -470), (1000, 100)), text("0% Complete", 80, "#ffe08a", fit=True),
                                 outline(5, 12)],
                active=False),
            obj("TapToContinueText", [rt((0.5, 1), (0, -547), (900, 60)), text("Tap RETRY to try again", 44, "#fff8e8", fit=True),
                                      outline(3, 8), localize("「もういちど」でやりなおし", "点击「再试一次」重新挑战", 42, 42)], active=False),
            bonus_button("failedAdGetCoinButton", (0.5, 0), (0, 485), (560, 170), "FailedAdGetCoin",
                           len(str(FAILED_AD_GET_COIN))),
            pill_button("continueButton", "art/ui/button_start", (0.5, 0), (0, 275), (560, 180),
                        [call("/", "LevelFail", "SameScene"), btn_sound()],
                        "RETRY", "もういちど", "再试一次", interactable=False),
        ]),
    ], active=False)


def continue_level():
    return obj("ContinueLevel", [
        rt(stretch=True),
        {"type": "ContinuePanel", "fields": {
            "continueButton": {"path": "./Buttons/continueButton", "component": "Button"},
            "noContinueButton": {"path": "./Buttons/noContinueButton", "component": "Button"}}},
        {"type": "DelayedCalls", "fields": {"delay": 0.8, "calls": [call("/", "ContinuePanel", "DisplayTexts")]}},
    ], [
        dim(),
        obj("Buttons", [rt(stretch=True), {"type": "SafeArea"}], [
            title_text("ContinueTitle", "CONTINUE?", "コンティニュー？", "继续？", (0, -470), 124, box=(1040, 220)),
            obj("Hint", [rt((0.5, 1), (0, -640), (960, 100)), text("Watch a movie and carry on from here", 48, "#fff8e8", fit=True),
                         outline(3, 8), localize("動画を見て、ここから再開", "看视频，从这里继续", 46, 46)]),
            obj("continueButton", [rt((0.5, 0), (0, 760), (680, 220)), image("art/ui/button_bonus", raycast=True),
                                   button([call("/", "ContinuePanel", "PushContinue"), btn_sound()])], [
                obj("MovieIcon", [rt((0, 0.5), (120, 8), (120, 100)), image("art/ui/icon_movie"),
                                  {"type": "Animator", "fields": {"controller": "anim/movie_icon"}}]),
                label("REVIVE", "復活", "复活", 88, stretch_rt=rt((0, 0.5), (420, 8), (420, 150))),
            ]),
            obj("noContinueButton", [rt((0.5, 0), (0, 420), (560, 120)), image(None, raycast=True, color="#00000000"),
                                     button([call("/", "ContinuePanel", "levelFail"), btn_sound()])], [
                obj("Label", [rt(stretch=True), text("No thanks", 60, "#fff8e8", fit=True), outline(3, 8),
                              localize("いいえ、けっこうです", "不用了", 52, 56)]),
            ], active=False),
        ]),
    ], active=False)


# ---------------------------------------------------------------- the scene

def economy_object():
    """The economy's object beside the screens: every reference it holds is into the scene."""
    return all_in_scene(economy_fields())


def all_in_scene(tree):
    if isinstance(tree, dict):
        return {k: all_in_scene(v) for k, v in tree.items()}
    if isinstance(tree, list):
        return [all_in_scene(v) for v in tree]
    if isinstance(tree, str) and tree.startswith("/"):
        return scene(tree)
    return tree


def economy_fields():
    sp = "/Canvas/SkinPanel/Frame"
    buttons = []
    for i in range(SKINS):
        buttons.append({"path": "%s/Pages/Content/Page%d/SkinButton%02d" % (sp, i // PER_PAGE, i), "component": "Button"})
    skin_objects = ["/Veggo/Skins/Skin%02d" % i for i in range(SKINS)] if skins_on_character() else []
    return obj("Economy", [
        {"type": "GameParameter", "fields": {
            "LevelComplete": {"path": "/Canvas/LevelComplete", "component": "LevelComplete"},
            "LevelFail": {"path": "/Canvas/LevelFail", "component": "LevelFail"},
            "storedCoinTexts": [{"path": "/Canvas/Title/Wallet/Coins", "component": "Text"},
                                {"path": "/Canvas/CoinEffect/WalletBG/Coins", "component": "Text"}],
            "getCoinText": {"path": "/Canvas/LevelComplete/Buttons/CoinViewGet/GetCoin", "component": "Text"},
            "notificationBadge": "/Canvas/Title/openSkinPanelButton/Badge",
            "clearAdGetCoin": CLEAR_AD_GET_COIN, "failedAdGetCoin": FAILED_AD_GET_COIN, "ClearCoin": 20}},
        {"type": "SkinSelector", "fields": {
            "SkinPanel": "/Canvas/SkinPanel",
            "NewGetPanel": "/Canvas/NewGetPanel",
            "openSkinPanelButton": {"path": "/Canvas/Title/openSkinPanelButton", "component": "Button"},
            "closeSkinPanelButton": {"path": sp + "/closeSkinPanelButton", "component": "Button"},
            "closeNewGetPanelButton": {"path": "/Canvas/NewGetPanel/Card/closeNewGetPanelButton", "component": "Button"},
            "selectBG": sp + "/Pages/Content/Page0/SkinButton00/SelectBG",
            "skinButtons": buttons,
            "skinObjects": skin_objects,
            "tableVegImg": ["%s/Preview/TableVegImg/VegImg%02d" % (sp, i) for i in range(SKINS)],
            "tableVegImgNext": ["%s/Preview/TableVegImgNext/VegImg%02d" % (sp, i) for i in range(SKINS)],
            "newGetVegImg": ["/Canvas/NewGetPanel/Card/NewGetVegImg/NewGetVegImg%02d" % i for i in range(SKINS)],
            "skinNameText": {"path": sp + "/SkinName", "component": "Text"},
            "newGetNameText": {"path": "/Canvas/NewGetPanel/Card/NewGetName", "component": "Text"},
            "coinEffectCtrl": {"path": "/Canvas/CoinEffect", "component": "CoinEffectCtrl"},
            "buyButton": {"path": sp + "/buyButton", "component": "Button"},
            "skinPanelAdGetCoinButton": {"path": sp + "/skinPanelAdGetCoinButton", "component": "Button"},
            "skinPanelAdGetCoinText": {"path": sp + "/skinPanelAdGetCoinButton/AdGetCoin", "component": "Text"},
            "timeTextOverray": sp + "/TimeTextOverray",
            "adGetRemainingTimeText": {"path": sp + "/TimeTextOverray/RemainingTime",
                                       "component": "Text"},
            "movieIcon": {"path": sp + "/skinPanelAdGetCoinButton/MovieIcon", "component": "Animator"},
            "gachaCostText": {"path": sp + "/buyButton/GachaCost", "component": "Text"},
            "_pageScrollRect": {"path": sp + "/Pages", "component": "PageScrollRect"},
            "pageList": ["%s/Pages/Content/Page%d" % (sp, p) for p in range(PAGES)],
            "crntPage": 0,
            "pageDots": [{"path": "%s/PageDots/Dot%d" % (sp, p), "component": "Toggle"} for p in range(PAGES)],
            "_animator": {"path": sp + "/Preview", "component": "Animator"},
            "initialAdGetRemainingTime": 1800}},
    ])


def skins_on_character():
    path = os.path.join(CONTENT, "templates", "character", "Veggo.json")
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    found = []

    def walk(o):
        if o.get("name") == "Skins":
            found.extend(c.get("name") for c in o.get("children", []))
        for c in o.get("children", []):
            walk(c)
    walk(doc["root"])
    return all(("Skin%02d" % i) in found for i in range(SKINS))


def FILES():
    """Every file the generator writes, by its path in the repository, in the order written."""
    screens = [title(), level_complete(), level_fail(), continue_level(), skin_panel_template(), new_get_template(),
               coin_effect_panel(), no_video_notice(), focus_ring()]
    files = {"content/templates/ui/%s.json" % root["name"]: root for root in screens}
    files["content/templates/economy/Economy.json"] = economy_object()
    return {path: {"generated": GENERATED, "version": 1, "kind": "template", "root": root}
            for path, root in files.items()}


def text_of(doc):
    return json.dumps(doc, indent=1, ensure_ascii=False) + "\n"


def write_all(out):
    for rel, doc in FILES().items():
        path = os.path.join(out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text_of(doc))


def marked_files(root):
    """The content files that say this generator wrote them."""
    found = []
    for folder, _, names in os.walk(os.path.join(root, "content")):
        for name in sorted(names):
            if not name.endswith(".json"):
                continue
            path = os.path.join(folder, name)
            try:
                with open(path, encoding="utf-8") as f:
                    doc = json.load(f)
            except (OSError, ValueError):
                continue
            if isinstance(doc, dict) and isinstance(doc.get("generated"), str) and TOOL in doc["generated"]:
                found.append(os.path.relpath(path, root).replace(os.sep, "/"))
    return found


def check():
    """Writes everything into a fresh folder and names each committed file that differs."""
    problems = []
    with tempfile.TemporaryDirectory() as out:
        write_all(out)
        for rel in FILES():
            with open(os.path.join(out, rel), "rb") as f:
                want = f.read()
            try:
                with open(os.path.join(ROOT, rel), "rb") as f:
                    have = f.read()
            except OSError:
                problems.append(rel + ": missing; the generator writes it")
                continue
            if have != want:
                line = next((n for n, (a, b) in enumerate(zip(have.splitlines(), want.splitlines()), 1) if a != b),
                            min(len(have.splitlines()), len(want.splitlines())) + 1)
                problems.append("%s: differs from what the generator writes (first at line %d)" % (rel, line))
    for rel in marked_files(ROOT):
        if rel not in FILES():
            problems.append(rel + ": marked as generated, but the generator no longer writes it")
    for p in problems:
        print(p)
    if problems:
        print("run: python3 " + TOOL)
    return 1 if problems else 0


def main(argv):
    if argv == ["--check"]:
        return check()
    if len(argv) == 2 and argv[0] == "--out":
        write_all(argv[1])
        return 0
    if argv:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    write_all(ROOT)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
