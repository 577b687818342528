#!/usr/bin/env python3
"""Draws the character's wearable looks: content/art/skins/skinNN.svg.

Every look is the same radish body in the 140 x 360 box of art/character/veggo_full.svg, dressed
with costume pieces, colours and props. The pieces are plain paths, circles and gradients only:
the game's SVG reader has no text, filters, masks, clip paths or <use>.

    python3 tools/skinart/skinart.py            # writes all looks
    python3 tools/skinart/skinart.py 3 17       # writes only these
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "content", "art", "skins"))

INK = "#3a2a1a"
W, H = 140, 360


def fmt(v):
    s = f"{v:.1f}"
    return s[:-2] if s.endswith(".0") else s


# ---------------------------------------------------------------- body outline

# Right half of the body as cubic segments, top to bottom; the left half mirrors it about x 70.
SLIM = [((70, 70), (108, 70), (126, 98), (126, 146)),
        ((126, 146), (126, 206), (114, 268), (98, 302)),
        ((98, 302), (90, 318), (82, 326), (70, 326))]
CHUBBY = [((70, 76), (116, 76), (136, 112), (136, 172)),
          ((136, 172), (136, 246), (122, 296), (100, 314)),
          ((100, 314), (90, 322), (80, 328), (70, 328))]


def bez(seg, t):
    (x0, y0), (x1, y1), (x2, y2), (x3, y3) = seg
    u = 1 - t
    return (u**3 * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t**3 * x3,
            u**3 * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t**3 * y3)


class Body:
    def __init__(self, segs):
        self.segs = segs
        self.top = segs[0][0][1]
        self.bottom = segs[-1][3][1]
        self.samples = [bez(s, i / 120) for s in segs for i in range(121)]

    def x(self, y):
        """Right edge at height y."""
        pts = self.samples
        if y <= pts[0][1]:
            return 70.0
        for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
            if ya <= y <= yb and yb > ya:
                return xa + (xb - xa) * (y - ya) / (yb - ya)
        return 70.0

    def inside(self, x, y, margin=3.0):
        return self.top < y < self.bottom and abs(x - 70) <= self.x(y) - 70 - margin

    def path(self):
        d = f"M{fmt(self.segs[0][0][0])} {fmt(self.segs[0][0][1])}"
        for _, c1, c2, p in self.segs:
            d += f" C{fmt(c1[0])} {fmt(c1[1])} {fmt(c2[0])} {fmt(c2[1])} {fmt(p[0])} {fmt(p[1])}"
        for p, c2, c1, _ in reversed(self.segs):  # mirrored, bottom to top
            d += (f" C{fmt(140 - c1[0])} {fmt(c1[1])} {fmt(140 - c2[0])} {fmt(c2[1])}"
                  f" {fmt(140 - p[0])} {fmt(p[1])}")
        return d + " Z"

    def band(self, y1, y2, top_sag=0.0, bottom_sag=0.0, inset=0.0):
        """A piece of clothing that hugs the body between heights y1 and y2."""
        y1 = max(y1, self.top + 1)
        to_tip = y2 >= self.bottom - 0.5
        y2 = min(y2, self.bottom)
        n = max(2, int((y2 - y1) / 6))
        right = [(self.x(y1 + (y2 - y1) * i / n) - inset, y1 + (y2 - y1) * i / n) for i in range(n + 1)]
        if to_tip:
            right[-1] = (70, self.bottom - inset)
        left = [(140 - x, y) for x, y in reversed(right)]
        d = f"M{fmt(right[0][0])} {fmt(right[0][1])}"
        for x, y in right[1:]:
            d += f" L{fmt(x)} {fmt(y)}"
        if not to_tip:
            d += f" Q70 {fmt(y2 + 2 * bottom_sag)} {fmt(left[0][0])} {fmt(left[0][1])}"
        for x, y in left[1:]:
            d += f" L{fmt(x)} {fmt(y)}"
        d += f" Q70 {fmt(y1 + 2 * top_sag)} {fmt(right[0][0])} {fmt(right[0][1])} Z"
        return d


SLIM_BODY = Body(SLIM)
CHUBBY_BODY = Body(CHUBBY)


# ---------------------------------------------------------------- small drawing helpers

def ink(content, w=6, extra=""):
    return (f'<g stroke="{INK}" stroke-width="{w}" stroke-linejoin="round" stroke-linecap="round"{extra}>'
            f"{content}</g>")


def lines(content, colour, w=3, extra=""):
    return f'<g fill="none" stroke="{colour}" stroke-width="{w}" stroke-linecap="round" stroke-linejoin="round"{extra}>{content}</g>'


def P(d, fill="none", extra=""):
    return f'<path d="{d}" fill="{fill}"{extra}/>'


def C(cx, cy, r, fill, extra=""):
    return f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}" fill="{fill}"{extra}/>'


def E(cx, cy, rx, ry, fill, extra=""):
    return f'<ellipse cx="{fmt(cx)}" cy="{fmt(cy)}" rx="{fmt(rx)}" ry="{fmt(ry)}" fill="{fill}"{extra}/>'


def R(x, y, w, h, fill, rx=0, extra=""):
    r = f' rx="{fmt(rx)}"' if rx else ""
    return f'<rect x="{fmt(x)}" y="{fmt(y)}" width="{fmt(w)}" height="{fmt(h)}"{r} fill="{fill}"{extra}/>'


def L(x1, y1, x2, y2, extra=""):
    return f'<line x1="{fmt(x1)}" y1="{fmt(y1)}" x2="{fmt(x2)}" y2="{fmt(y2)}"{extra}/>'


def rot(content, deg, cx, cy):
    return f'<g transform="rotate({fmt(deg)} {fmt(cx)} {fmt(cy)})">{content}</g>'


def star(cx, cy, r, points=5, inner=0.45, turn=-90):
    pts = []
    for i in range(points * 2):
        rr = r if i % 2 == 0 else r * inner
        a = math.radians(turn + i * 180 / points)
        pts.append(f"{fmt(cx + rr * math.cos(a))} {fmt(cy + rr * math.sin(a))}")
    return "M" + " L".join(pts) + " Z"


def flower(cx, cy, r, petal, centre="#ffd96a", n=5, w=3):
    out = ""
    for i in range(n):
        a = math.radians(-90 + i * 360 / n)
        out += C(cx + r * 0.62 * math.cos(a), cy + r * 0.62 * math.sin(a), r * 0.5, petal)
    return ink(out + C(cx, cy, r * 0.32, centre), w)


def sprout(x, y, s=1.0, fill="#8fd07e"):
    """Two little leaves poking up at (x, y): the vegetable under the hat."""
    d1 = f"M{fmt(x)} {fmt(y)} C{fmt(x-8*s)} {fmt(y-10*s)} {fmt(x-18*s)} {fmt(y-14*s)} {fmt(x-26*s)} {fmt(y-12*s)} C{fmt(x-22*s)} {fmt(y-2*s)} {fmt(x-12*s)} {fmt(y+4*s)} {fmt(x)} {fmt(y+4*s)} Z"
    d2 = f"M{fmt(x)} {fmt(y)} C{fmt(x+8*s)} {fmt(y-12*s)} {fmt(x+20*s)} {fmt(y-16*s)} {fmt(x+28*s)} {fmt(y-14*s)} C{fmt(x+24*s)} {fmt(y-2*s)} {fmt(x+12*s)} {fmt(y+4*s)} {fmt(x)} {fmt(y+4*s)} Z"
    return ink(P(d1, fill) + P(d2, fill), 5)


def hand(x, y, fill, r=11):
    return ink(C(x, y, r, fill), 5)


def sparkle(x, y, r, fill="#fff6c8"):
    d = (f"M{fmt(x)} {fmt(y-r)} Q{fmt(x+r*0.18)} {fmt(y-r*0.18)} {fmt(x+r)} {fmt(y)} Q{fmt(x+r*0.18)} {fmt(y+r*0.18)} "
         f"{fmt(x)} {fmt(y+r)} Q{fmt(x-r*0.18)} {fmt(y+r*0.18)} {fmt(x-r)} {fmt(y)} Q{fmt(x-r*0.18)} {fmt(y-r*0.18)} {fmt(x)} {fmt(y-r)} Z")
    return ink(P(d, fill), 3)


# ---------------------------------------------------------------- the default pieces

LEAVES = ink(
    P("M66 82 C40 82 12 62 12 34 C34 32 58 50 66 82 Z", "#8fd07e")
    + P("M74 82 C100 82 128 62 128 34 C106 32 82 50 74 82 Z", "#8fd07e")
    + P("M70 84 C48 66 46 28 70 6 C94 28 92 66 70 84 Z", "#6fbf66")) + lines(
    P("M70 74 C69 56 69 38 70 24") + P("M60 76 C48 66 36 54 26 42") + P("M80 76 C92 66 104 54 114 42"),
    "#3f8a45") + P("M62 32 C60 40 60 48 62 56", extra=' stroke="#d8f5c8" stroke-width="4" stroke-linecap="round" opacity="0.8"') \
    + E(70, 80, 14, 6, "#5aa85a", f' stroke="{INK}" stroke-width="5"')


def leaves(kind, tint=None):
    if kind == "default":
        return LEAVES
    if kind == "withered":
        return ink(
            P("M64 80 C46 84 28 92 18 110 C32 110 52 100 64 80 Z", "#b8955a")
            + P("M76 80 C94 84 112 94 120 112 C106 112 88 100 76 80 Z", "#a9864e")
            + P("M70 82 C60 66 62 46 78 34 C86 48 82 68 70 82 Z", "#c4a468"), 6) + lines(
            P("M60 86 C46 92 34 100 26 106") + P("M80 86 C94 92 106 100 114 108") + P("M70 76 C70 62 72 50 76 42"),
            "#8a6a3a") + E(70, 80, 13, 5.5, "#9a7a44", f' stroke="{INK}" stroke-width="5"')
    if kind == "spiky":  # leaves standing straight up like flames
        c = tint or "#8fd07e"
        return ink(
            P("M58 84 C40 70 26 50 20 20 C36 34 50 50 62 72 Z", c)
            + P("M82 84 C100 70 114 50 120 20 C104 34 90 50 78 72 Z", c)
            + P("M62 82 C54 56 56 28 64 2 C70 22 74 50 72 80 Z", "#6fbf66")
            + P("M78 82 C86 58 92 36 102 16 C102 40 92 64 80 84 Z", "#6fbf66")
            + P("M64 84 C50 66 40 46 38 22 C50 38 60 58 70 80 Z", "#7cc870"), 6) \
            + E(70, 82, 14, 6, "#5aa85a", f' stroke="{INK}" stroke-width="5"')
    if kind == "metal":
        return ink(
            P("M66 82 C40 82 12 62 12 34 C34 32 58 50 66 82 Z", "#b9c2d0")
            + P("M74 82 C100 82 128 62 128 34 C106 32 82 50 74 82 Z", "#b9c2d0")
            + P("M70 84 C48 66 46 28 70 6 C94 28 92 66 70 84 Z", "#d7dde6")) + lines(
            P("M70 74 L70 24") + P("M60 76 L26 42") + P("M80 76 L114 42"), "#7b8699") \
            + C(70, 22, 4, "#ff6b6b", f' stroke="{INK}" stroke-width="3"') \
            + E(70, 80, 14, 6, "#8a94a6", f' stroke="{INK}" stroke-width="5"')
    return ""


class Look:
    """One skin. Colours default to the plain cream radish."""

    def __init__(self, name, **kw):
        self.name = name
        self.body = kw.get("body", SLIM_BODY)
        self.colours = kw.get("colours", ("#fffdf4", "#fbf1dc", "#ecd9bb"))
        self.tip = kw.get("tip", "#f3b4a4")
        self.feet = kw.get("feet", "#f2a488")
        self.roots = kw.get("roots", True)
        self.leaves = kw.get("leaves", "default")
        self.eyes = kw.get("eyes", "dot")
        self.brows = kw.get("brows", None)
        self.mouth = kw.get("mouth", "smile")
        self.cheeks = kw.get("cheeks", "#f59aa6")
        self.back = kw.get("back", "")
        self.over = kw.get("over", "")
        self.face = kw.get("face", "")
        self.top = kw.get("top", "")
        self.front = kw.get("front", "")
        self.defs = kw.get("defs", "")
        self.feet_art = kw.get("feet_art", None)

    @property
    def mid(self):
        return self.colours[1]


# ---------------------------------------------------------------- faces

def eyes(kind):
    dot = (E(48, 166, 9, 12, INK) + E(92, 166, 9, 12, INK) + C(51, 161, 3.6, "#fff") + C(95, 161, 3.6, "#fff")
           + C(45, 171, 1.8, "#fff") + C(89, 171, 1.8, "#fff"))
    if kind == "dot":
        return dot
    if kind == "lash":
        return dot + lines(P("M39 158 L32 152") + P("M43 155 L38 148") + P("M101 158 L108 152") + P("M97 155 L102 148"), INK, 3)
    if kind == "happy":
        return lines(P("M38 170 Q48 154 58 170") + P("M82 170 Q92 154 102 170"), INK, 6)
    if kind == "sleepy":
        return (P("M39 164 A9 9 0 0 0 57 164 Z", INK) + P("M83 164 A9 9 0 0 0 101 164 Z", INK)
                + lines(P("M36 164 L60 164") + P("M80 164 L104 164"), INK, 5))
    if kind == "x":
        return lines(P("M40 158 L56 174 M56 158 L40 174") + P("M84 158 L100 174 M100 158 L84 174"), INK, 5)
    if kind == "spiral":
        sp = lambda cx: P(f"M{cx} 166 m-1 0 a2 2 0 1 1 4 0 a5 5 0 1 1 -10 0 a8 8 0 1 1 16 0 a11 11 0 1 1 -22 0")
        return lines(sp(48) + sp(92), INK, 3)
    if kind == "wink":
        return (E(48, 166, 9, 12, INK) + C(51, 161, 3.6, "#fff") + C(45, 171, 1.8, "#fff")
                + lines(P("M82 168 Q92 156 102 168"), INK, 6))
    if kind == "zombie":
        return (E(48, 166, 12, 13, "#fff", f' stroke="{INK}" stroke-width="4"') + C(50, 168, 5, INK)
                + lines(P("M84 160 L100 174 M100 160 L84 174"), INK, 5))
    if kind == "glow":
        return (E(48, 166, 10, 12, "#1d2a3a") + E(92, 166, 10, 12, "#1d2a3a") + E(48, 166, 6, 8, "#5ff0ff")
                + E(92, 166, 6, 8, "#5ff0ff") + C(51, 162, 2.5, "#fff") + C(95, 162, 2.5, "#fff"))
    if kind == "red":
        return (E(48, 166, 9, 12, INK) + E(92, 166, 9, 12, INK) + C(49, 166, 4, "#e0323c") + C(93, 166, 4, "#e0323c")
                + C(51, 161, 2.6, "#fff") + C(95, 161, 2.6, "#fff"))
    if kind == "small":
        return E(48, 166, 6, 8, INK) + E(92, 166, 6, 8, INK) + C(50, 163, 2.4, "#fff") + C(94, 163, 2.4, "#fff")
    return ""


def brows(kind):
    if kind == "angry":
        return lines(P("M34 142 L60 152") + P("M106 142 L80 152"), INK, 6)
    if kind == "worried":
        return lines(P("M36 150 L58 142") + P("M104 150 L82 142"), INK, 5)
    if kind == "raised":
        return lines(P("M36 146 Q48 136 60 144") + P("M80 144 Q92 136 104 146"), INK, 5)
    if kind == "thick":
        return lines(P("M34 144 L60 148") + P("M106 144 L80 148"), INK, 8)
    return ""


def mouth(kind):
    if kind == "smile":
        return (P("M56 192 C62 204 78 204 84 192 Z", "#d9606e", f' stroke="{INK}" stroke-width="5" stroke-linejoin="round"')
                + lines(P("M63 199 C67 202 73 202 77 199"), "#f7a0a8", 3))
    if kind == "grin":
        return (P("M50 190 C56 214 84 214 90 190 Z", "#c94f60", f' stroke="{INK}" stroke-width="5" stroke-linejoin="round"')
                + P("M59 203 C64 209 76 209 81 203 C76 199 64 199 59 203 Z", "#f28a98"))
    if kind == "tongue":
        return (P("M54 192 C60 206 80 206 86 192 Z", "#c94f60", f' stroke="{INK}" stroke-width="5" stroke-linejoin="round"')
                + ink(P("M66 200 C64 214 78 216 78 202 Z", "#f28a98"), 4))
    if kind == "o":
        return E(70, 198, 7, 8, "#c94f60", f' stroke="{INK}" stroke-width="5"')
    if kind == "flat":
        return lines(P("M58 196 L82 196"), INK, 5)
    if kind == "wavy":
        return lines(P("M54 198 Q60 192 66 198 T78 198 T90 198"), INK, 4)
    if kind == "smirk":
        return lines(P("M56 196 Q72 204 86 190"), INK, 5)
    if kind == "fangs":
        return (P("M54 190 C60 206 80 206 86 190 Z", "#b8404e", f' stroke="{INK}" stroke-width="5" stroke-linejoin="round"')
                + ink(P("M59 191 L62 200 L65 191 Z", "#fff") + P("M75 191 L78 200 L81 191 Z", "#fff"), 2.5))
    if kind == "teeth":
        return (P("M52 190 L88 190 C86 204 54 204 52 190 Z", "#fff", f' stroke="{INK}" stroke-width="5" stroke-linejoin="round"')
                + lines(P("M61 190 L61 200 M70 190 L70 202 M79 190 L79 200"), INK, 3))
    if kind == "lips":
        return ink(P("M56 194 C62 186 68 190 70 192 C72 190 78 186 84 194 C78 204 62 204 56 194 Z", "#e23d5a")
                   + P("M58 194 C64 196 76 196 82 194", extra=' fill="none" stroke-width="3"'), 4)
    if kind == "cat":
        return lines(P("M56 192 Q63 202 70 192 Q77 202 84 192"), INK, 5)
    if kind == "none":
        return ""
    return ""


# ---------------------------------------------------------------- clothes and props

def shirt(b, y1, y2, fill, sag=6, bottom_sag=6):
    return ink(P(b.band(y1, y2, sag, bottom_sag), fill))


def collar_v(y, fill="#fff", depth=26):
    return ink(P(f"M50 {y} L70 {y+depth} L90 {y} L80 {y-4} L70 {y+12} L60 {y-4} Z", fill), 4)


def tie(y, fill, length=48):
    return ink(P(f"M64 {y} L76 {y} L73 {y+8} L80 {y+length-8} L70 {y+length} L60 {y+length-8} L67 {y+8} Z", fill), 4)


def bow_tie(y, fill, dots=None):
    d = ink(P(f"M70 {y} L48 {y-12} L46 {y+12} Z", fill) + P(f"M70 {y} L92 {y-12} L94 {y+12} Z", fill)
            + C(70, y, 6, fill), 4)
    if dots:
        d += C(54, y - 2, 2.5, dots) + C(86, y + 2, 2.5, dots) + C(55, y + 6, 2, dots) + C(85, y - 5, 2, dots)
    return d


def buttons(x, ys, fill="#ffd96a", r=3.5):
    return ink("".join(C(x, y, r, fill) for y in ys), 2.5)


def cape(fill, lining, top=104, spread=0):
    s = spread
    return ink(P(f"M30 {top} C{8-s} {top+70} {0-s} 260 {4-s} 336 L{136+s} 336 C{140+s} 260 {132+s} {top+70} 110 {top} Z", fill)
               + P(f"M24 {top+40} C{12-s} 200 {8-s} 270 {12-s} 330 L28 330 C24 270 26 200 34 {top+44} Z", lining)
               + P(f"M116 {top+40} C{128+s} 200 {132+s} 270 {128+s} 330 L112 330 C116 270 114 200 106 {top+44} Z", lining))


def ball_soccer(x, y, r):
    k = r / 18
    pent = lambda cx, cy, rr: P(star(cx, cy, rr, 5, 0.8), INK)
    return ink(C(x, y, r, "#ffffff"), 4) + pent(x, y, 6 * k) + pent(x - 12 * k, y - 9 * k, 4 * k) \
        + pent(x + 12 * k, y - 9 * k, 4 * k) + pent(x - 9 * k, y + 12 * k, 4 * k) + pent(x + 9 * k, y + 12 * k, 4 * k) \
        + C(x, y, r, "none", f' stroke="{INK}" stroke-width="4"')


def ball_basket(x, y, r):
    return ink(C(x, y, r, "#f08a3a"), 4) + lines(
        P(f"M{x-r} {y} L{x+r} {y}") + P(f"M{x} {y-r} L{x} {y+r}")
        + P(f"M{x-r*0.7} {y-r*0.7} Q{x-r*0.25} {y} {x-r*0.7} {y+r*0.7}")
        + P(f"M{x+r*0.7} {y-r*0.7} Q{x+r*0.25} {y} {x+r*0.7} {y+r*0.7}"), INK, 3)


def ball_baseball(x, y, r):
    return ink(C(x, y, r, "#ffffff"), 4) + lines(
        P(f"M{x-r*0.6} {y-r*0.8} Q{x-r*0.2} {y} {x-r*0.6} {y+r*0.8}")
        + P(f"M{x+r*0.6} {y-r*0.8} Q{x+r*0.2} {y} {x+r*0.6} {y+r*0.8}"), "#d8404a", 2.5, ' stroke-dasharray="3 2"')


def ball_oval(x, y, rx, ry, deg):
    return rot(ink(E(x, y, rx, ry, "#9a5a30"), 4) + lines(
        P(f"M{x-rx*0.45} {y} L{x+rx*0.45} {y}") + P(f"M{x-rx*0.3} {y-3} L{x-rx*0.3} {y+3} M{x} {y-3} L{x} {y+3} M{x+rx*0.3} {y-3} L{x+rx*0.3} {y+3}"),
        "#ffffff", 2.5) + lines(P(f"M{x-rx*0.8} {y-ry*0.5} Q{x-rx*0.85} {y} {x-rx*0.8} {y+ry*0.5}")
                                + P(f"M{x+rx*0.8} {y-ry*0.5} Q{x+rx*0.85} {y} {x+rx*0.8} {y+ry*0.5}"), "#fff", 2.5), deg, x, y)


def stick(x1, y1, x2, y2, fill, w=8):
    """A stick as an outlined bar."""
    return (f'<line x1="{fmt(x1)}" y1="{fmt(y1)}" x2="{fmt(x2)}" y2="{fmt(y2)}" stroke="{INK}" stroke-width="{w+6}" stroke-linecap="round"/>'
            f'<line x1="{fmt(x1)}" y1="{fmt(y1)}" x2="{fmt(x2)}" y2="{fmt(y2)}" stroke="{fill}" stroke-width="{w}" stroke-linecap="round"/>')


def knit_beanie(fill, rib, pom):
    return ink(C(70, 34, 14, pom) + P("M20 102 C18 60 40 40 70 40 C100 40 122 60 120 102 Z", fill)
               + R(16, 90, 108, 22, rib, 9)) + lines(
        "".join(P(f"M{x} 94 L{x} 108") for x in range(26, 120, 10)), INK, 2, ' opacity="0.35"')


def peaked_cap(crown, band, peak, badge):
    return ink(P("M18 100 C14 70 30 50 70 46 C110 50 126 70 122 100 Z", crown)
               + P("M14 52 C34 36 106 36 126 52 C120 66 20 66 14 52 Z", crown)
               + R(20, 88, 100, 16, band, 4)
               + P("M26 104 C44 118 96 118 114 104 C96 110 44 110 26 104 Z", peak)
               + P(star(70, 68, 11, 5, 0.5), badge), 5)


# ---------------------------------------------------------------- the looks

def looks():
    S = SLIM_BODY
    L_ = []

    # 0 Veggo: the plain radish.
    L_.append(Look("Veggo"))

    # 1 Beauty: blush-pink skin, lashes, red lips, a flower and pearls.
    L_.append(Look(
        "Beauty", colours=("#fff3f5", "#ffe1e8", "#f4c3cf"), feet="#f28aa0", tip="#f29bb0",
        eyes="lash", mouth="lips", cheeks="#f77b95",
        over=ink("".join(C(70 + 44 * math.sin(a / 10), 218 + 12 * math.cos(a / 10) - 6, 4.2, "#fffaf0")
                         for a in range(-10, 11, 2)), 2.5) + C(70, 230, 6, "#fff2f6", f' stroke="{INK}" stroke-width="3"'),
        top=flower(106, 92, 26, "#ff7aa6") + ink(C(20, 110, 3, INK), 0),
        face=C(100, 206, 2.5, INK)))

    # 2 Cauliflower: a white floret head wrapped in big leaves.
    flor = ""
    for (x, y, r) in [(36, 76, 18), (104, 76, 18), (52, 56, 19), (88, 56, 19), (70, 44, 20), (70, 74, 20), (44, 92, 14), (96, 92, 14)]:
        flor += C(x, y, r, "#fbf6e4")
    L_.append(Look(
        "Cauliflower", colours=("#fbfff1", "#eef6da", "#d2e4b6"), feet="#b9d99a", tip="#b9d99a",
        leaves="none",
        top=ink(P("M20 120 C0 96 2 62 18 44 C26 70 40 90 54 104 Z", "#6fbf66")
                + P("M120 120 C140 96 138 62 122 44 C114 70 100 90 86 104 Z", "#6fbf66"), 6)
        + ink(flor, 5) + lines(P("M30 76 q4 -6 10 -4") + P("M62 40 q4 -6 10 -4") + P("M96 70 q4 -6 10 -4")
                                + P("M48 54 q4 -6 10 -4") + P("M64 76 q4 -6 10 -4"), "#d8cfa8", 3)
        + ink(P("M26 126 C18 110 24 96 40 96 C44 110 40 120 26 126 Z", "#8fd07e")
              + P("M114 126 C122 110 116 96 100 96 C96 110 100 120 114 126 Z", "#8fd07e"), 5)))

    # 3 Police: peaked cap with a star, light-blue shirt, dark tie, badge.
    L_.append(Look(
        "Police", leaves="none", brows="angry", roots=False,
        over=shirt(S, 212, 330, "#8fc3ef") + ink(P(S.band(286, 330, 4, 0), "#2b3d6b")) + collar_v(212, "#8fc3ef")
        + tie(222, "#2b3d6b", 52) + ink(P(star(100, 250, 10, 5, 0.5), "#ffd24a"), 4)
        + ink(P(S.band(284, 294, 2, 2), "#1f2a44") + R(62, 282, 16, 14, "#ffd24a", 3), 3),
        top=peaked_cap("#2b3d6b", "#1f2a44", "#1f2a44", "#ffd24a")))

    # 4 Zonko: a purple goof with a propeller beanie and spiral eyes.
    L_.append(Look(
        "Zonko", colours=("#f4eaff", "#dfcbfb", "#bfa3ec"), feet="#a07ae0", tip="#b48fe8",
        leaves="none", eyes="spiral", mouth="tongue", cheeks="#ff9ad0",
        over=bow_tie(220, "#ffd94a", dots="#e0507a"),
        top=ink(P("M20 102 C18 60 40 44 70 44 C100 44 122 60 120 102 Z", "#ff6f6f")
                + P("M70 44 C56 44 48 70 48 100 L92 100 C92 70 84 44 70 44 Z", "#ffd94a")
                + P("M70 44 C64 46 62 70 62 100 L78 100 C78 70 76 46 70 44 Z", "#5fb8ff")
                + R(16, 94, 108, 14, "#5fb8ff", 7) + L(70, 44, 70, 26)
                + P("M70 24 C54 14 36 18 30 24 C40 30 56 30 70 24 Z", "#ffd94a")
                + P("M70 24 C86 14 104 18 110 24 C100 30 84 30 70 24 Z", "#ff6f6f")
                + C(70, 24, 5, "#5fb8ff"), 5)))

    # 5 Cook: tall toque, white jacket, neckerchief, a pan with an egg.
    L_.append(Look(
        "Cook", leaves="none", roots=False,
        over=shirt(S, 214, 330, "#ffffff") + buttons(58, [240, 262, 284]) + buttons(82, [240, 262, 284])
        + ink(P("M46 212 C56 224 84 224 94 212 L92 228 C80 236 60 236 48 228 Z", "#e9544f")
              + P("M64 226 L58 250 L70 244 L80 252 L76 226 Z", "#e9544f"), 4),
        top=ink(P("M26 100 L30 60 C14 58 10 30 32 26 C36 6 60 4 70 16 C80 4 104 6 108 26 C130 30 126 58 110 60 L114 100 Z", "#ffffff")
                + P("M24 88 C50 96 90 96 116 88 L116 106 C90 112 50 112 24 106 Z", "#f0ede4"), 5)
        + lines(P("M52 58 L54 86") + P("M70 54 L70 86") + P("M88 58 L86 86"), "#d9d2c2", 3),
        front=stick(118, 288, 130, 334, "#6b4a2f", 7) + ink(C(110, 262, 25, "#3a3f4a"), 5) + C(110, 262, 19, "#5a606e")
        + ink(P("M94 258 C92 244 108 240 116 246 C128 244 132 262 124 270 C116 282 96 278 94 264 Z", "#ffffff"), 3)
        + ink(C(110, 259, 7.5, "#ffc83a"), 3) + C(108, 256, 2.5, "#fff6c8") + hand(126, 304, "#fbf1dc")))

    # 6 Magician: top hat, black cape, red bow tie, a wand and sparkles.
    L_.append(Look(
        "Magician", leaves="none", roots=False,
        back=cape("#23232e", "#c8283c", 110, 2),
        over=shirt(S, 214, 330, "#2d2d3a") + collar_v(214, "#ffffff", 30) + bow_tie(220, "#d8283c")
        + buttons(70, [262, 282], "#fff"),
        top=ink(P("M12 104 C30 90 110 90 128 104 C110 116 30 116 12 104 Z", "#23232e")
                + R(32, 20, 76, 82, "#23232e", 6) + R(32, 80, 76, 14, "#c8283c"), 5)
        + lines(P("M42 30 L42 72"), "#4a4a5a", 5),
        front=ink(L(96, 300, 132, 226, ' stroke-width="10"'), 0) + stick(96, 300, 130, 230, "#1a1a22", 5)
        + stick(126, 238, 131, 228, "#ffffff", 5) + sparkle(120, 206, 9) + sparkle(132, 188, 5)
        + hand(100, 292, "#fbf1dc")))

    # 7 Football: green-and-white striped jersey, shorts, a ball at the feet.
    jersey = shirt(S, 214, 296, "#3fae5a") + lines("".join(
        P(f"M{x} 220 L{x+(x-70)*0.06} 296") for x in (46, 62, 78, 94)), "#ffffff", 7) + \
        ink(P(S.band(214, 296, 6, 6), "none")) + ink(P("M54 214 Q70 232 86 214", "#ffffff"), 4)
    L_.append(Look(
        "Football", roots=False,
        over=jersey + ink(P(S.band(292, 330, 6, 0), "#ffffff")),
        top=ink(P("M18 108 C40 96 100 96 122 108 L122 122 C100 110 40 110 18 122 Z", "#ffffff"), 4),
        front=ball_soccer(112, 334, 18)))

    # 8 Cat: orange tabby with ears, whiskers, a pink nose and a tail.
    L_.append(Look(
        "Cat", colours=("#ffe8c4", "#ffd398", "#f0ae66"), feet="#f6c08a", tip="#eea45c", leaves="none",
        mouth="cat",
        back=ink(P("M106 300 C130 292 132 256 122 226 C118 212 126 204 132 210 C140 232 140 296 110 316 Z", "#f6b46c"), 6),
        over=lines(P("M70 76 L70 100") + P("M56 80 L60 100") + P("M84 80 L80 100")
                   + P("M20 214 L32 216") + P("M21 234 L33 234") + P("M120 214 L108 216") + P("M119 234 L107 234"),
                   "#d9823a", 6),
        face=ink(P("M64 184 L76 184 L70 190 Z", "#f27f98"), 3) + lines(
            P("M30 186 L6 180") + P("M30 194 L6 198") + P("M110 186 L134 180") + P("M110 194 L134 198"), INK, 3),
        top=ink(P("M26 106 L22 36 L66 76 Z", "#ffd398") + P("M114 106 L118 36 L74 76 Z", "#ffd398"), 6)
        + P("M30 92 L29 52 L54 76 Z", "#f7a6b6") + P("M110 92 L111 52 L86 76 Z", "#f7a6b6")
))

    # 9 Cheerleader: red top, pleated skirt, a bow in the leaves and pom-poms.
    def pom(x, y, c1, c2):
        out = ""
        for i in range(12):
            a = math.radians(i * 30)
            out += P(f"M{fmt(x)} {fmt(y)} L{fmt(x+21*math.cos(a-0.25))} {fmt(y+21*math.sin(a-0.25))} "
                     f"L{fmt(x+21*math.cos(a+0.25))} {fmt(y+21*math.sin(a+0.25))} Z", c1 if i % 2 else c2)
        return ink(out, 3)
    skirt = ""
    for i, x in enumerate(range(34, 106, 12)):
        skirt += P(f"M{x} 272 L{x+12} 272 L{x+14+(x-64)*0.2} 312 L{x-2+(x-64)*0.2} 312 Z", "#e9344a" if i % 2 else "#ffffff")
    L_.append(Look(
        "Cheerleader", eyes="happy", mouth="grin", roots=False,
        over=shirt(S, 212, 276, "#e9344a") + ink(P("M40 216 L70 252 L100 216", "none"), 0)
        + lines(P("M34 218 L70 254 L106 218"), "#ffffff", 7) + ink(skirt, 4),
        top=ink(P("M70 84 L46 70 L44 96 Z", "#e9344a") + P("M70 84 L94 70 L96 96 Z", "#e9344a") + C(70, 84, 7, "#ff6b7e"), 4),
        front=pom(24, 250, "#ffd94a", "#e9344a") + pom(116, 250, "#ffd94a", "#e9344a")))

    # 10 Zombie: grey-green skin, stitches, odd eyes, a torn shirt and a bandage.
    torn = "M" + " L".join(f"{fmt(x)} {fmt(y)}" for x, y in
                           [(S.x(216), 216), (S.x(250), 250), (S.x(290), 290), (94, 302), (86, 292), (76, 306), (66, 294),
                            (56, 308), (46, 296), (140 - S.x(290), 290), (140 - S.x(250), 250), (140 - S.x(216), 216)]) \
        + " Q70 226 " + f"{fmt(S.x(216))} 216 Z"
    L_.append(Look(
        "Zombie", colours=("#e3f0d2", "#c4dcaa", "#9dba86"), feet="#8aa67a", tip="#7f9a6c", leaves="withered",
        eyes="zombie", mouth="teeth", cheeks=None,
        over=ink(P(torn, "#8f8aa0")) + ink(P("M96 240 L106 250 L98 256 Z", "#c4dcaa"), 3)
        + lines(P("M34 118 L62 128") + P("M38 112 L36 124 M46 115 L44 128 M54 118 L52 131"), INK, 3),
        face=ink(R(84, 110, 32, 10, "#f2eee2", 3, ' transform="rotate(20 100 115)"'), 3),
        top=ink(P("M20 104 C22 90 40 84 60 86 L120 100 L120 110 L60 96 C44 94 30 98 22 110 Z", "#f2eee2"), 4)))

    # 11 Pirate: tricorn with a skull, eye patch, white shirt with a red sash, cutlass.
    L_.append(Look(
        "Pirate", leaves="none", roots=False, brows="angry", mouth="smirk",
        over=shirt(S, 214, 330, "#fbf8ee") + collar_v(214, "#fbf8ee", 30) + ink(P(S.band(262, 284, 3, 3), "#d2353f"))
        + ink(P("M94 276 L110 306 L98 308 Z", "#d2353f"), 4) + ink(P(S.band(286, 330, 3, 0), "#3b3a48")),
        face=lines(P("M80 158 L30 112") + P("M105 160 L124 140"), "#1a1a1a", 4) + ink(E(92, 167, 15, 14, "#1a1a1a"), 3)
        + ink(C(12, 200, 6, "none", ' stroke="#ffd24a" stroke-width="3"'), 0),
        top=ink(P("M6 92 C30 108 110 108 134 92 C128 70 114 44 70 42 C26 44 12 70 6 92 Z", "#1e1e26")
                + P("M6 92 C34 80 106 80 134 92", extra=' fill="none" stroke="#ffd24a" stroke-width="4"'), 5)
        + ink(C(70, 64, 10, "#fff") + R(63, 70, 14, 8, "#fff", 2), 2.5) + C(66, 63, 2.5, INK) + C(74, 63, 2.5, INK)
        + lines(P("M56 80 L84 88 M84 80 L56 88"), "#fff", 4),
        front=ink(P("M20 292 C10 262 14 232 30 212 C28 236 28 262 30 290 Z", "#dfe5ee"), 4)
        + ink(P("M8 292 C14 284 34 284 40 292 C34 296 14 296 8 292 Z", "#ffd24a") + R(19, 294, 10, 16, "#6b4a2f", 3), 4)
        + hand(24, 304, "#fbf1dc")))

    # 12 Briefs: nothing on but heart-print briefs; blushing.
    L_.append(Look(
        "Briefs", eyes="happy", mouth="o", cheeks="#ff7b8e",
        over=ink(P("M" + f"{fmt(S.x(262))} 262 L{fmt(S.x(292))} 292 L96 304 L70 316 L44 304 L{fmt(140-S.x(292))} 292 "
                   f"L{fmt(140-S.x(262))} 262 Q70 270 {fmt(S.x(262))} 262 Z", "#8fd0ff"))
        + ink(P(S.band(260, 272, 3, 3), "#2f6ad8"), 4)
        + "".join(P(f"M{x} {y} c-3 -5 -9 -2 -6 3 l6 6 l6 -6 c3 -5 -3 -8 -6 -3 Z", "#ffffff")
                  for x, y in [(50, 282), (70, 290), (90, 282), (60, 300), (80, 300)]),
        face=ink(P("M112 142 C106 152 108 160 114 160 C120 160 122 152 112 142 Z", "#9fdcff"), 3)))

    # 13 Chubby: a round body, big cheeks and a doughnut.
    CB = CHUBBY_BODY
    L_.append(Look(
        "Chubby", body=CB, cheeks=None, mouth="smile", eyes="happy", roots=False,
        face=E(30, 194, 17, 11, "#f4839a", ' opacity="0.75"') + E(110, 194, 17, 11, "#f4839a", ' opacity="0.75"')
        + ink(C(92, 204, 2.5, "#f2b368") + C(98, 212, 2, "#f2b368") + C(44, 210, 2, "#f2b368"), 2),
        over=shirt(CB, 218, 262, "#ff9a4a", 6, 10) + P(CB.band(234, 242, 4, 4, inset=4), "#ffd0a0")
        + lines(P("M64 284 Q70 292 76 284"), "#c9a67e", 4),
        front=f'<g transform="translate(-8 0)">{ink(C(120, 262, 20, "#f2b368") + C(120, 262, 7, "#fbf1dc"), 5)}'
        + P("M104 256 C106 244 118 240 128 244 C138 250 138 262 134 268 C128 262 120 256 112 262 C108 264 104 262 104 256 Z", "#ff86b4")
        + lines(P("M112 250 l3 1 M124 248 l2 3 M130 256 l-1 3 M116 258 l3 -1"), "#fff", 2.5) + "</g>"
        + hand(120, 282, "#fbf1dc")))

    # 14 Basketball: purple tank top with a number, headband, ball held up.
    L_.append(Look(
        "Basketball", brows="raised", roots=False, mouth="grin",
        over=ink(P(S.band(224, 300, 8, 6), "#6a43b8")) + ink(P("M44 226 L50 212 M96 226 L90 212", "none"), 6)
        + lines(P("M40 230 Q70 252 100 230"), "#ffd94a", 5)
        + lines(P("M60 258 L78 258 L66 284") + P("M62 271 L76 271"), "#ffd94a", 6)
        + ink(P(S.band(296, 330, 4, 0), "#6a43b8")) + lines(P("M38 300 Q70 310 102 300"), "#ffd94a", 4),
        top=ink(P("M18 110 C40 98 100 98 122 110 L122 124 C100 112 40 112 18 124 Z", "#ffd94a"), 4),
        front=ball_basket(118, 214, 20) + hand(122, 238, "#fbf1dc")))

    # 15 Hermit: bald crown with a tuft, white brows and beard, a staff, a cloud to ride.
    beard = "M30 196 C34 236 50 280 70 312 C90 280 106 236 110 196 C96 210 84 212 70 208 C56 212 44 210 30 196 Z"
    L_.append(Look(
        "Hermit", leaves="none", eyes="sleepy", mouth="none", cheeks=None, roots=False,
        colours=("#fffaf0", "#f6ead4", "#e4cfae"),
        over=ink(P(S.band(210, 330, 4, 0), "#a77a4c")),
        face=ink(P(beard, "#ffffff") + P("M44 196 C54 186 64 188 70 194 C76 188 86 186 96 196 C88 202 78 202 70 198 C62 202 52 202 44 196 Z", "#ffffff"), 5)
        + lines(P("M60 230 Q64 260 70 290") + P("M80 230 Q76 260 70 290"), "#d9d4c8", 3)
        + ink(P("M30 148 C36 134 54 134 62 146 C52 144 40 146 30 156 Z", "#ffffff") + P("M110 148 C104 134 86 134 78 146 C88 144 100 146 110 156 Z", "#ffffff"), 4),
        top=ink(E(70, 74, 10, 8, "#8fd07e") + P("M70 68 C64 56 66 44 76 38 C78 50 76 60 70 68 Z", "#6fbf66"), 5)
        + lines(P("M34 100 Q40 90 50 86"), "#ffffff", 6),
        front=stick(16, 100, 16, 320, "#9a6a3c", 8) + ink(C(16, 98, 9, "#9a6a3c"), 5)
        + ink(P("M20 140 C34 138 36 160 24 164 C34 170 32 190 18 190 C6 190 6 172 14 166 C4 160 8 140 20 140 Z", "#f0b64a"), 4)
        + hand(20, 236, "#f6ead4")
        + ink(P("M6 352 C0 334 18 322 32 332 C38 314 62 314 70 328 C80 314 104 316 108 332 C122 322 140 334 134 352 Z", "#ffffff"), 5)))

    # 16 Punk: magenta mohawk, studded leather jacket, spiked collar, pierced ear.
    spikes = "M40 96 L30 58 L48 84 L46 34 L60 78 L66 12 L74 76 L88 30 L88 82 L106 52 L100 96 Z"
    L_.append(Look(
        "Punk", leaves="none", brows="angry", mouth="smirk", roots=False,
        over=shirt(S, 226, 330, "#2a2a32") + ink(P("M60 228 L70 262 L80 228 Z", "#e8e2d8"), 4)
        + ink(P("M46 228 L62 268 L56 228 Z M94 228 L78 268 L84 228 Z", "#3c3c48"), 4)
        + "".join(C(x, y, 2.6, "#d8dde6") for x, y in [(32, 240), (30, 256), (108, 240), (110, 256), (36, 272), (104, 272)])
        + ink("".join(P(f"M{x} {y} l4 -9 l4 9 Z", "#d8dde6") for x, y in [(26, 244), (34, 234), (98, 234), (106, 244)]), 2.5)
        + lines(P("M46 292 Q70 306 94 292"), "#d8dde6", 4, ' stroke-dasharray="5 4"')
        + ink(P("M62 240 L66 248 L64 256", "none"), 3)
        + ink(C(124, 176, 5, "none", ' stroke="#d8dde6" stroke-width="3"'), 0),
        top=ink(P(spikes, "#f03ca0"), 5) + lines(P("M66 22 L70 70") + P("M48 44 L56 80") + P("M88 40 L84 80"), "#ff8ccc", 3)))

    # 17 Glasses: big round glasses, a cardigan with a pencil, a book.
    L_.append(Look(
        "Glasses", brows="raised", roots=False,
        over=shirt(S, 214, 330, "#6f9a52") + collar_v(214, "#ffffff", 22) + buttons(70, [246, 266, 286], "#efe2c0")
        + ink(R(86, 248, 20, 18, "#5b8444", 2), 3) + stick(92, 246, 96, 230, "#ffd24a", 4),
        face=ink(L(29, 160, 12, 154) + L(111, 160, 128, 154) + P("M65 162 C68 158 72 158 75 162", "none")
                 + C(47, 166, 20, "#bfe6f5", ' fill-opacity="0.35"') + C(93, 166, 20, "#bfe6f5", ' fill-opacity="0.35"'), 6)
        + lines(P("M36 158 C38 154 42 152 46 152") + P("M82 158 C84 154 88 152 92 152"), "#ffffff", 3, ' opacity="0.85"'),
        front=ink(R(5, 262, 34, 44, "#c8453c", 3) + R(11, 268, 24, 10, "#f3e7c6", 2), 4) + hand(32, 286, "#fbf1dc")))

    # 18 Party: striped cone hat, a blower, confetti and a balloon.
    conf = "".join(R(x, y, 6, 3, c, 1, f' transform="rotate({a} {x} {y})"') for x, y, c, a in
                   [(12, 130, "#ff5f7e", 20), (120, 124, "#5fb8ff", -30), (8, 214, "#ffd94a", 50), (126, 200, "#7ad66f", 10),
                    (18, 300, "#b87aff", -20), (122, 306, "#ff9a4a", 40), (26, 26, "#5fb8ff", 30), (112, 20, "#ff5f7e", -10)])
    L_.append(Look(
        "Party", leaves="none", eyes="happy", mouth="none", roots=False,
        back=stick(108, 200, 114, 86, "#ffffff", 2) + ink(E(114, 58, 17, 21, "#ff5f7e") + P("M110 79 L118 79 L114 86 Z", "#ff5f7e"), 4)
        + lines(P("M106 48 Q108 42 114 40"), "#ffd0da", 4),
        face=ink(P("M70 196 L98 204 L98 210 L70 202 Z", "#5fb8ff"), 3)
        + ink(P("M98 207 C118 207 122 196 112 192 C104 190 102 200 110 200", "#ffd94a", ' fill="none" stroke="#ffd94a" stroke-width="5"'), 0),
        over=conf + shirt(S, 226, 330, "#ff5f7e") + "".join(P(S.band(y, y + 14, 3, 3, inset=3), c) for y, c in
                                                           [(240, "#ffd94a"), (268, "#7ad66f"), (296, "#5fb8ff")])
        + ink(P(S.band(226, 330, 6, 0), "none")),
        top=rot(ink(P("M36 100 L70 10 L104 100 Z", "#7ad66f"), 5) + lines(P("M46 74 L92 74 M56 48 L84 48 M64 28 L76 28"), "#ffd94a", 6)
                + ink(C(70, 10, 9, "#ff5f7e"), 4) + ink(P("M30 100 C50 110 90 110 110 100 L106 92 C90 100 50 100 34 92 Z", "#ffd94a"), 4), -8, 70, 100)))

    # 19 Helmet: yellow hard hat with a lamp, hi-vis vest, a spanner.
    L_.append(Look(
        "Helmet", leaves="none", roots=False, brows="raised",
        over=shirt(S, 214, 330, "#5a7ab0") + ink(P(S.band(214, 300, 6, 6), "#ff8a2a")) + ink(P("M58 214 L70 244 L82 214 Z", "#5a7ab0"), 4)
        + ink(P(S.band(250, 260, 2, 2), "#eef3f6") + P(S.band(274, 284, 2, 2), "#eef3f6"), 3),
        top=ink(P("M16 100 C14 58 38 36 70 36 C102 36 126 58 124 100 Z", "#ffcc2e")
                + P("M6 100 C30 92 110 92 134 100 C134 110 6 110 6 100 Z", "#f5b81e")
                + R(62, 30, 16, 70, "#ffd95c", 6) + R(56, 62, 28, 20, "#7a7f8c", 5) + C(70, 72, 7, "#fff7c0"), 5),
        front=rot(ink(R(108, 230, 10, 70, "#9aa4b4", 4) + P("M103 300 C103 316 123 316 123 300 L118 300 L118 308 L108 308 L108 300 Z", "#9aa4b4")
                      + P("M103 232 C103 216 123 216 123 232 L118 232 L118 224 L108 224 L108 232 Z", "#9aa4b4"), 4), 20, 113, 266)
        + hand(110, 272, "#fbf1dc")))

    # 20 Withered: dry brown skin, drooping leaves, tired face, cracks.
    L_.append(Look(
        "Withered", colours=("#eddcb6", "#d8c08e", "#b89a66"), feet="#b48a58", tip="#9c7a4c", leaves="withered",
        eyes="sleepy", mouth="wavy", cheeks=None, roots=False,
        over=lines(P("M28 214 L40 224 L36 238") + P("M104 118 L96 128 L102 138") + P("M96 256 L108 264 L104 278")
                   + P("M46 276 L56 286") + P("M82 226 L94 232"), "#8a6a3a", 3)
        + lines(P("M30 110 C26 130 26 160 30 186"), "#f6ecd6", 8, ' opacity="0.5"'),
        face=lines(P("M38 146 L58 150") + P("M102 146 L82 150"), "#8a6a3a", 4)
        + ink(P("M110 150 C106 160 110 166 114 166 C118 166 120 158 110 150 Z", "#9fdcff"), 3),
        front=rot(ink(P("M112 344 C118 330 132 326 138 330 C134 344 120 350 112 344 Z", "#c4a468"), 4), -10, 124, 340)))

    # 21 Comedian: gold jacket, bow tie, a folded paper fan raised to strike.
    fan = ""
    for i in range(7):
        a = -60 + i * 18
        fan += rot(P("M0 0 L-6 -46 L6 -46 Z", "#ffffff" if i % 2 else "#f0ece0"), a, 0, 0)
    L_.append(Look(
        "Comedian", eyes="happy", mouth="grin", roots=False,
        over=shirt(S, 214, 330, "#f2c23a") + ink(P("M46 214 L62 262 L70 230 L78 262 L94 214 Z", "#22222c"), 4)
        + ink(P("M58 214 L70 232 L82 214 Z", "#ffffff"), 4) + bow_tie(220, "#d8283c")
        + "".join(sparkle(x, y, 4, "#fff8d0") for x, y in [(32, 248), (108, 274), (40, 296)]),
        front=f'<g transform="translate(102 300) scale(0.85)">{ink(fan, 3)}</g>' + stick(102, 300, 106, 322, "#b87a3a", 5)
        + hand(106, 318, "#fbf1dc") + lines(P("M120 160 L132 152 M122 172 L136 172 M120 184 L132 192"), INK, 3)))

    # 22 Regent: towering black pompadour, high-collar long coat with gold buttons.
    L_.append(Look(
        "Regent", leaves="none", brows="angry", mouth="flat", roots=False,
        over=shirt(S, 222, 330, "#1e2230") + ink(R(34, 216, 72, 16, "#1e2230", 6), 4)
        + buttons(70, [238, 258, 278, 298], "#ffd24a", 4),
        top=ink(P("M16 132 C10 92 24 68 52 62 C42 40 60 14 98 14 C126 14 136 38 128 54 C118 46 104 50 96 58 C116 66 126 90 124 132 "
                  "C118 112 110 104 96 100 C80 96 60 96 44 100 C30 104 22 114 16 132 Z", "#1b1b22"), 6)
        + lines(P("M66 50 C76 30 104 24 124 34") + P("M40 86 C56 76 84 76 104 84"), "#54546a", 5)
        + ink(P("M16 132 L14 170 L22 168 L24 128 Z M124 132 L126 170 L118 168 L116 128 Z", "#1b1b22"), 4)))

    # 23 King: crown, red cape with ermine trim, a sceptre.
    erm = "".join(P(f"M{x} {y} l0 -5 l-2 5 l4 0 l-2 -5 Z", INK) for x, y in [(30, 228), (48, 234), (92, 234), (110, 228), (70, 238)])
    L_.append(Look(
        "King", leaves="none", roots=False,
        defs='<linearGradient id="gold" x1="0%" y1="0%" x2="0%" y2="100%"><stop offset="0" stop-color="#ffe98a"/><stop offset="1" stop-color="#f5b840"/></linearGradient>',
        back=cape("#c8283c", "#e84a5c", 104, -2),
        over=ink(P(S.band(212, 240, 4, 6), "#fbf8ee")) + erm + shirt(S, 240, 330, "#c8283c")
        + lines(P("M70 244 L70 326"), "#fbf8ee", 8) + buttons(70, [262, 290], "#ffd24a"),
        top=ink(P("M30 96 L26 42 L50 66 L70 30 L90 66 L114 42 L110 96 Z", "url(#gold)") + R(28, 80, 84, 18, "#f5b840", 6)
                + C(26, 40, 6, "#ffe98a") + C(70, 28, 6, "#ffe98a") + C(114, 40, 6, "#ffe98a"), 6)
        + ink(C(70, 89, 6, "#f27d9a") + C(46, 89, 4.5, "#8fd3e8") + C(94, 89, 4.5, "#9fdc8c"), 3.5),
        front=stick(122, 320, 122, 210, "#f5b840", 6) + ink(C(122, 204, 10, "#f27d9a") + P(star(122, 204, 5, 4, 0.4), "#fff"), 4)
        + hand(122, 262, "#fbf1dc")))

    # 24 Bird's Nest: a twig nest on the head, eggs and a small bird in it.
    twigs = lines(P("M14 96 C40 80 100 80 126 96") + P("M18 104 C44 92 96 92 122 104") + P("M22 88 L50 100 M118 88 L90 100")
                  + P("M30 82 L62 96 M110 82 L78 96") + P("M10 100 L24 92 M130 100 L116 92"), "#7a5230", 4)
    L_.append(Look(
        "Bird's Nest", leaves="none", brows="worried", mouth="o",
        top=ink(P("M8 96 C10 78 30 72 70 72 C110 72 130 78 132 96 C130 114 110 118 70 118 C30 118 10 114 8 96 Z", "#b07a44"), 6)
        + ink(E(36, 80, 11, 14, "#cfe8f6") + E(56, 78, 11, 14, "#f6f0dc"), 4) + C(33, 74, 2.5, "#9ac4de") + C(53, 72, 2.5, "#c9b890")
        + ink(P("M8 96 C30 90 110 90 132 96 C130 114 110 118 70 118 C30 118 10 114 8 96 Z", "#b07a44"), 6) + twigs
        + ink(P("M74 86 C72 62 86 50 100 50 C114 50 122 62 118 78 C124 80 128 86 132 82 C130 94 120 96 110 92 C98 96 82 96 74 86 Z", "#5fa8e8")
              + P("M86 74 C94 70 102 74 104 84 C96 88 88 84 86 74 Z", "#4a8ed0") + P("M104 58 L116 56 L106 66 Z", "#ffb03a"), 5)
        + C(102, 58, 2.8, INK) + C(103, 57, 1, "#fff")))

    # 25 Baseball: blue cap, pinstriped shirt, a bat on the shoulder, a ball in hand.
    L_.append(Look(
        "Baseball", leaves="none", roots=False, mouth="grin",
        over=shirt(S, 214, 330, "#fbfbff") + lines("".join(P(f"M{x} 222 L{x} {fmt(max(y for y in range(222, 330) if S.inside(x, y, 4)))}") for x in (40, 56, 84, 100)), "#9bb0e0", 2)
        + ink(P(S.band(214, 330, 6, 0), "none")) + collar_v(214, "#2b4a9a", 20) + buttons(70, [246, 266, 286], "#2b4a9a")
        + ink(P(S.band(288, 298, 2, 2), "#2b4a9a"), 3),
        top=ink(P("M18 104 C16 62 38 40 70 40 C102 40 124 62 122 104 Z", "#2b4a9a")
                + P("M20 104 C40 96 100 96 120 104 C110 124 30 124 20 104 Z", "#1f3a7a") + C(70, 42, 6, "#2b4a9a"), 5)
        + lines(P("M70 48 L70 96"), "#1f3a7a", 3) + ink(P(star(70, 76, 10, 5, 0.5), "#ffffff"), 3),
        front=rot(ink(P("M114 176 C114 170 126 170 126 176 L122 300 L118 300 Z", "#d8a466"), 5), 8, 120, 250) + hand(118, 270, "#fbf1dc")
        + ball_baseball(20, 262, 12) + hand(26, 276, "#fbf1dc")))

    # 26 Pig: pink skin, floppy ears, a snout and a curly tail.
    L_.append(Look(
        "Pig", colours=("#ffe4ea", "#ffc7d3", "#f2a0b3"), feet="#e27d96", tip="#f08aa2", leaves="none", cheeks="#ff8aa6",
        mouth="smile",
        back=lines(P("M108 282 C128 284 134 264 122 258 C112 254 112 272 126 270 C134 268 134 254 130 248"), INK, 9)
        + lines(P("M108 282 C128 284 134 264 122 258 C112 254 112 272 126 270 C134 268 134 254 130 248"), "#ffb3c4", 4),
        face=ink(E(70, 186, 18, 12, "#ff9fb6"), 5) + E(63, 186, 3.5, 5, "#b8546c") + E(77, 186, 3.5, 5, "#b8546c"),
        top=ink(P("M24 108 C12 90 12 66 22 54 C34 62 44 78 48 92 Z", "#ffb3c4") + P("M116 108 C128 90 128 66 118 54 C106 62 96 78 92 92 Z", "#ffb3c4"), 6)
        + sprout(70, 72, 0.7),
        feet_art=ink(P("M28 342 C28 330 68 330 68 342 C68 354 28 354 28 342 Z", "#e27d96")
                     + P("M72 342 C72 330 112 330 112 342 C112 354 72 354 72 342 Z", "#e27d96")
                     + L(48, 334, 48, 352, ' stroke-width="3"') + L(92, 334, 92, 352, ' stroke-width="3"')
                     + L(56, 318, 52, 334) + L(84, 318, 88, 334))))

    # 27 NFL: red helmet with a face guard, shoulder pads, number jersey, an oval ball.
    L_.append(Look(
        "NFL", leaves="none", roots=False, brows="angry", mouth="grin",
        over=ink(P("M4 236 C4 214 30 204 70 204 C110 204 136 214 136 236 C136 246 4 246 4 236 Z", "#d8283c"))
        + shirt(S, 236, 330, "#d8283c") + lines(P("M54 256 L54 296") + P("M70 256 L88 256 L74 296"), "#ffffff", 7)
        + lines(P(S.band(300, 308, 2, 2)), "#ffffff", 4),
        face=lines(P("M38 180 L34 184") + P("M102 180 L106 184"), INK, 4),
        top=ink(P("M12 150 C6 90 32 46 70 46 C108 46 134 90 128 150 C120 140 116 128 112 112 C96 104 44 104 28 112 C24 128 20 140 12 150 Z", "#d8283c"), 6)
        + lines(P("M70 48 L70 104"), "#ffffff", 8) + ink(C(114, 150, 7, "#c0c6d0"), 4)
        + lines(P("M20 180 C40 214 100 214 120 180") + P("M26 196 L114 196") + P("M70 180 L70 214"), "#c0c6d0", 6, ' opacity="0.95"'),
        front=ball_oval(20, 270, 20, 12, -40) + hand(30, 286, "#fbf1dc")))

    # 28 Wally: a wanderer with a bucket hat, backpack, binoculars and a walking stick.
    L_.append(Look(
        "Wally", leaves="none", roots=False,
        back=ink(R(2, 212, 30, 76, "#c45a32", 8) + R(108, 212, 30, 76, "#c45a32", 8) + R(4, 250, 18, 26, "#a8482a", 4)
                 + R(118, 250, 18, 26, "#a8482a", 4), 5),
        over=shirt(S, 214, 330, "#6e9ccd") + lines(P("M36 216 L44 300") + P("M104 216 L96 300"), "#5a3a26", 7)
        + ink(P(S.band(288, 330, 4, 0), "#8a7a5a")) + ink(C(56, 240, 9, "#33333d") + C(84, 240, 9, "#33333d")
                                                         + R(58, 234, 24, 12, "#33333d", 3), 4)
        + C(56, 240, 4, "#8fd3e8") + C(84, 240, 4, "#8fd3e8") + lines(P("M48 232 L70 214 L92 232"), INK, 2),
        top=ink(P("M4 108 C24 94 116 94 136 108 C128 120 12 120 4 108 Z", "#c9b37e")
                + P("M24 102 C24 70 40 52 70 52 C100 52 116 70 116 102 Z", "#d9c48e")
                + P("M24 92 C50 100 90 100 116 92 L116 102 C90 110 50 110 24 102 Z", "#8a6a3a"), 5) + sprout(70, 54, 0.8),
        front=stick(130, 180, 124, 350, "#9a6a3c", 6) + hand(128, 240, "#fbf1dc")))

    # 29 Aloha: flower shirt, a lei and a hibiscus, a ukulele.
    shirt_flowers = "".join(flower(x, y, 14, c, "#fff2a0", 5, 2.5) for x, y, c in
                            [(34, 244, "#ff6f8a"), (64, 276, "#ffd94a"), (98, 238, "#ff6f8a"), (92, 300, "#ffffff"), (44, 300, "#ffd94a")])
    lei = "".join(C(70 + 46 * math.sin(math.radians(a)), 210 + 26 * math.cos(math.radians(a)), 8,
                    ["#ff6f8a", "#ffd94a", "#ff9a4a", "#ffffff"][i % 4]) for i, a in enumerate(range(-100, 101, 20)))
    L_.append(Look(
        "Aloha", colours=("#fff5e6", "#fbdfbf", "#ebc196"), feet="#e9a27a", roots=False, mouth="grin", eyes="happy",
        over=shirt(S, 214, 330, "#2fb8b0") + shirt_flowers + lines(P("M70 226 L70 326"), "#1f8f88", 4) + ink(lei, 3),
        top=LEAVES + flower(28, 96, 24, "#ff4f6e", "#ffd94a"),
        front=rot(ink(R(106, 190, 8, 70, "#8a5a2a", 2) + E(110, 290, 16, 20, "#d8944a") + E(110, 266, 12, 14, "#d8944a"), 4)
                  + C(110, 284, 5, INK) + lines(P("M108 196 L108 282 M112 196 L112 282"), "#fff", 1), 10, 110, 270)
        + hand(104, 250, "#fbdfbf")))

    # 30 Kyonsea: pale hopper with a round official's cap, paper charm, robe and stiff sleeves.
    charm = ink(R(56, 98, 28, 64, "#ffe45a", 1), 3) + lines(C(70, 114, 6, "none") + P("M70 124 C62 130 78 136 70 142 C62 148 78 154 70 158"), "#d8283c", 3)
    L_.append(Look(
        "Kyonsea", colours=("#f2f6fb", "#dbe4ef", "#b7c4d8"), feet="#1e1e28", tip="#a8b4c8", leaves="none",
        eyes="sleepy", mouth="fangs", cheeks=None, roots=False,
        back=ink(R(0, 220, 40, 26, "#3a4a8a", 6) + R(100, 220, 40, 26, "#3a4a8a", 6), 5)
        + ink(C(6, 233, 9, "#dbe4ef") + C(134, 233, 9, "#dbe4ef"), 4),
        over=shirt(S, 212, 330, "#3a4a8a") + ink(P("M50 212 L70 236 L90 212", "none"), 0)
        + lines(P("M52 214 L70 246 L70 326") + P("M88 214 L70 246"), "#e8b83a", 5)
        + ink(P(S.band(302, 330, 2, 0), "#e8b83a"), 4),
        top=ink(P("M14 102 C14 72 38 56 70 56 C102 56 126 72 126 102 Z", "#1e1e28") + R(10, 92, 120, 16, "#2c2c38", 6)
                + C(70, 52, 9, "#d8283c") + R(60, 70, 20, 16, "#e8b83a", 3), 5) + charm))

    # 31 Thief: black beanie, eye mask, striped shirt, a loot sack.
    stripes = "".join(P(S.band(y, y + 12, 3, 3), "#1f1f26") for y in range(226, 320, 24))
    L_.append(Look(
        "Thief", leaves="none", roots=False, mouth="smirk", brows="angry",
        back=ink(P("M86 110 C126 96 144 140 138 190 C134 214 104 216 92 196 C84 180 86 150 98 132 Z", "#c9b58a")
                 + P("M86 112 C92 104 100 100 106 104 L98 128 Z", "#a8946a"), 5) + ink(R(110, 150, 14, 14, "#a8946a", 2), 3),
        over=shirt(S, 214, 330, "#fbfbf6") + ink(stripes, 0) + ink(P(S.band(214, 330, 6, 0), "none")),
        face=ink(P("M14 160 C20 140 60 148 70 156 C80 148 120 140 126 160 C124 184 84 184 70 174 C56 184 16 184 14 160 Z", "#1f1f26"), 4)
        + E(48, 166, 13, 13, "#fbf1dc") + E(92, 166, 13, 13, "#fbf1dc") + eyes("dot"),
        top=knit_beanie("#1f1f26", "#2c2c36", "#1f1f26").replace(C(70, 34, 14, "#1f1f26"), "")))

    # 32 Joker: two-point jester hat with bells, ruff collar, harlequin shirt, a card.
    harle = ""
    for i, x in enumerate(range(14, 130, 14)):
        for j, y in enumerate(range(230, 330, 16)):
            if all(S.inside(px, py, 4) for px, py in ((x + 7, y + 8), (x - 7, y + 8), (x, y + 16))):
                harle += P(f"M{x} {y} L{x+7} {y+8} L{x} {y+16} L{x-7} {y+8} Z", "#e0323c" if (i + j) % 2 else "#ffd94a")
    L_.append(Look(
        "Joker", leaves="none", roots=False, mouth="grin", cheeks="#ff5f6e", eyes="wink",
        over=shirt(S, 214, 330, "#3a6ad8") + harle.replace('fill="#ffd94a"', 'fill="#ffd94a" fill-opacity="0.95"')
        + ink(P(S.band(214, 330, 6, 0), "none"))
        + ink("".join(P(f"M{70+46*math.sin(math.radians(a))} {214+12*math.cos(math.radians(a))} "
                        f"L{70+54*math.sin(math.radians(a+9))} {224+14*math.cos(math.radians(a+9))} "
                        f"L{70+46*math.sin(math.radians(a+18))} {214+12*math.cos(math.radians(a+18))} Z", "#ffffff")
                      for a in range(-90, 90, 18)) + P("M24 214 C40 226 100 226 116 214 C100 206 40 206 24 214 Z", "#ffffff"), 3),
        top=ink(P("M18 104 C18 76 28 50 10 30 C40 28 58 52 62 80 L78 80 C82 52 100 28 130 30 C112 50 122 76 122 104 Z", "#e0323c")
                + P("M62 80 C60 60 64 30 70 20 C76 30 80 60 78 80 Z", "#ffd94a")
                + R(14, 94, 112, 16, "#3a6ad8", 6) + C(10, 30, 8, "#ffd94a") + C(130, 30, 8, "#ffd94a") + C(70, 18, 7, "#3a6ad8"), 5),
        front=rot(ink(R(104, 250, 30, 42, "#ffffff", 4), 4) + P("M119 260 L126 271 L119 282 L112 271 Z", "#e0323c"), 14, 119, 271)
        + hand(112, 286, "#fbf1dc")))

    # 33 Vegeta: spiked-up leaves, a training gi with a black belt, a headband and a power glow.
    aura = "M70 356 C10 350 -6 300 8 250 C0 200 10 150 22 110 C20 80 30 40 46 10 C50 40 60 50 70 40 C80 50 90 40 94 10 C110 40 120 80 118 110 C130 150 140 200 132 250 C146 300 130 350 70 356 Z"
    L_.append(Look(
        "Vegeta", leaves="spiky", brows="angry", mouth="smirk", roots=False,
        back=P(aura, "#bff3ff", ' fill-opacity="0.55"') + P(aura, "none", ' stroke="#7adcff" stroke-width="4"'),
        over=shirt(S, 214, 330, "#fbfbf6") + ink(P("M48 214 L70 262 L92 214", "none"), 5)
        + ink(P(S.band(262, 276, 3, 3), "#22222c")) + ink(P("M68 270 L58 300 L66 302 L72 276 L80 302 L88 300 L74 270 Z", "#22222c"), 4),
        top=ink(P(S.band(112, 126, 4, 4), "#d8283c") + P("M120 116 L138 104 L134 126 Z", "#d8283c") + P("M120 120 L136 138 L126 140 Z", "#d8283c"), 4)
        + ink(C(70, 119, 5, "#fbfbf6"), 3)))

    # 34 President: grey side-parted hair, navy suit, red tie, a briefcase.
    L_.append(Look(
        "President", leaves="none", roots=False, brows="thick",
        over=shirt(S, 212, 330, "#26324e") + ink(P("M50 212 L70 250 L90 212 Z", "#ffffff"), 4) + tie(214, "#d8283c", 40)
        + ink(P("M46 212 L58 250 L52 212 Z M94 212 L82 250 L88 212 Z", "#1c2640"), 3) + ink(C(98, 240, 4, "#ffd24a"), 2.5)
        + buttons(70, [268, 288], "#1c2640"),
        top=ink(P("M16 130 C8 84 34 62 70 62 C106 62 132 84 124 130 C120 110 114 100 104 94 C84 100 54 98 38 88 C28 100 20 112 16 130 Z", "#b9bcc6"), 6)
        + lines(P("M40 86 C60 80 84 82 104 94") + P("M50 74 C70 70 90 74 108 84"), "#8c909c", 4),
        front=ink(R(4, 290, 44, 34, "#6b3a22", 5) + P("M16 290 L16 280 L36 280 L36 290", "none") + R(22, 300, 8, 6, "#ffd24a", 1), 5)
        + hand(26, 284, "#fbf1dc")))

    # 35 Jason: ice-hockey goalie with a caged helmet, jersey, stick and puck.
    L_.append(Look(
        "Jason", leaves="none", roots=False, brows="angry", mouth="flat",
        over=shirt(S, 214, 330, "#2f7a4a") + ink(P(S.band(240, 256, 3, 3), "#fbfbf6")) + ink(P(S.band(284, 298, 3, 3), "#fbfbf6"))
        + ink(P("M48 214 Q70 234 92 214", "#fbfbf6"), 4),
        top=ink(P("M14 150 C8 96 34 58 70 58 C106 58 132 96 126 150 L116 150 C114 126 104 116 70 116 C36 116 26 126 24 150 Z", "#fbfbf6"), 6)
        + lines(P("M70 60 L70 114") + P("M36 82 L50 114") + P("M104 82 L90 114"), "#cfd6e0", 4)
        + lines(P("M20 130 L120 130") + P("M18 154 L122 154") + P("M20 178 L120 178") + P("M28 200 L112 200")
                + P("M36 128 L40 210") + P("M58 128 L60 214") + P("M82 128 L80 214") + P("M104 128 L100 210"), "#4a4f5c", 4),
        front=stick(20, 200, 26, 318, "#c8a06a", 8) + ink(P("M26 318 L50 340 L52 350 L22 346 Z", "#c8a06a"), 4)
        + ink(E(96, 350, 14, 5, "#1a1a1a"), 3) + hand(22, 262, "#fbf1dc")))

    # 36 Christmas: red hat with a white trim, red coat, black belt, a gift.
    L_.append(Look(
        "Christmas", leaves="none", roots=False, cheeks="#ff6b7e", mouth="grin",
        over=shirt(S, 214, 330, "#d8283c") + lines(P("M70 220 L70 326"), "#ffffff", 10) + ink(P(S.band(268, 282, 3, 3), "#22222c"))
        + ink(R(58, 264, 24, 22, "#ffd24a", 3) + R(64, 270, 12, 10, "#22222c", 1), 3)
        + ink(P("M28 216 C40 206 100 206 112 216 C110 228 30 228 28 216 Z", "#ffffff"), 4),
        top=ink(P("M20 100 C24 60 50 30 84 26 C110 24 124 40 126 72 C116 56 106 52 100 60 C112 72 118 88 120 100 Z", "#d8283c")
                + C(124, 84, 11, "#ffffff") + P("M14 100 C40 88 100 88 126 100 C128 110 126 116 122 118 C100 108 40 108 18 118 C14 112 12 106 14 100 Z", "#ffffff"), 6),
        front=ink(R(96, 290, 40, 36, "#3fae5a", 4) + R(112, 290, 8, 36, "#ffd24a") + R(96, 304, 40, 8, "#ffd24a")
                  + P("M116 290 C104 276 96 282 104 290 Z M116 290 C128 276 136 282 128 290 Z", "#ffd24a"), 4)
        + hand(100, 288, "#fbf1dc")))

    # 37, 38 Red Brother and Green Brother: a pair in matching knit caps and star sweaters.
    def brother(name, main, dark, face_brows, face_mouth, extra_face=""):
        return Look(
            name, leaves="none", roots=False, brows=face_brows, mouth=face_mouth, feet=main,
            over=shirt(S, 214, 330, main) + ink(P(S.band(214, 226, 3, 3), dark)) + ink(P(star(70, 268, 22, 5, 0.45), "#ffffff"), 4)
            + ink(P(S.band(308, 330, 3, 0), dark)),
            face=extra_face,
            top=knit_beanie(main, dark, "#ffffff") + sprout(70, 24, 0.6))
    L_.append(brother("Red Brother", "#e2383e", "#a8222a", "raised", "grin"))
    L_.append(brother("Green Brother", "#3fb04a", "#24803a", "worried", "o",
                      "".join(C(x, y, 1.8, "#c9826a") for x, y in [(28, 186), (34, 182), (36, 190), (104, 186), (110, 182), (112, 190)])))

    # 39 Wizard: tall starry hat, robe, a staff with a glowing orb.
    L_.append(Look(
        "Wizard", leaves="none", roots=False, eyes="dot",
        over=shirt(S, 212, 330, "#3f2f8a") + "".join(P(star(x, y, 7, 5, 0.45), "#ffd94a") for x, y in [(40, 250), (96, 238), (60, 298), (92, 290)])
        + ink(P(S.band(212, 226, 3, 3), "#ffd94a"), 4),
        top=ink(P("M2 108 C30 90 110 90 138 108 C118 122 22 122 2 108 Z", "#3f2f8a")
                + P("M24 104 C40 70 52 42 64 22 C72 10 88 4 108 12 C94 14 86 22 84 36 C88 58 104 80 116 104 Z", "#4f3aa8"), 5)
        + P(star(56, 64, 8, 5, 0.45), "#ffd94a") + P(star(88, 80, 6, 5, 0.45), "#ffd94a")
        + P("M76 40 A10 10 0 1 0 84 58 A7 7 0 1 1 76 40 Z", "#ffd94a"),
        front=stick(124, 150, 124, 350, "#7a5230", 7) + ink(C(124, 138, 13, "#7adcff"), 4) + C(120, 134, 4, "#ffffff")
        + sparkle(106, 118, 5, "#c8f6ff") + hand(124, 250, "#fbf1dc")))

    # 40 Sunglasses: dark shades, white tee, gold chain.
    L_.append(Look(
        "Sunglasses", mouth="smirk", eyes="none",
        over=shirt(S, 226, 330, "#ffffff") + ink(P("M48 226 Q70 240 92 226", "none"), 4)
        + lines(P("M42 218 Q70 262 98 218"), "#e8b83a", 5) + ink(P(star(70, 248, 8, 4, 0.5), "#ffd24a"), 3),
        face=ink(P("M24 154 L64 154 C66 168 60 182 44 182 C30 182 24 168 24 154 Z", "#1a1a22")
                 + P("M76 154 L116 154 C116 168 110 182 96 182 C80 182 74 168 76 154 Z", "#1a1a22")
                 + L(64, 158, 76, 158) + L(24, 156, 12, 150) + L(116, 156, 128, 150), 5)
        + lines(P("M32 162 L44 162") + P("M84 162 L96 162"), "#8a8aa0", 4)))

    # 41 Dandy: bowler hat, curled moustache, monocle, brown tailcoat with a rose, a cane.
    L_.append(Look(
        "Dandy", leaves="none", roots=False, mouth="none", brows="raised",
        over=shirt(S, 212, 330, "#7a4a2a") + ink(P("M52 212 L70 246 L88 212 Z", "#fbf8ee"), 4)
        + ink(P("M62 214 C66 222 74 222 78 214 L74 238 L70 232 L66 238 Z", "#5a8ad8"), 3)
        + ink(P("M46 212 L60 262 L54 212 Z M94 212 L80 262 L86 212 Z", "#5e3820"), 3) + flower(96, 234, 12, "#e0323c", "#a8222a", 5, 2.5)
        + buttons(70, [268, 288], "#ffd24a"),
        face=ink(P("M70 190 C60 180 46 182 40 192 C36 200 42 204 44 198 C50 190 60 192 70 196 C80 192 90 190 96 198 C98 204 104 200 100 192 C94 182 80 180 70 190 Z", "#3a2418"), 3)
        + ink(C(92, 166, 18, "#e6f6ff", ' fill-opacity="0.3"') + P("M108 172 C118 190 114 210 104 222", extra=' fill="none" stroke="#e8b83a" stroke-width="2"'), 4)
        + f'<circle cx="92" cy="166" r="18" fill="none" stroke="#e8b83a" stroke-width="3"/>',
        top=ink(P("M8 106 C30 94 110 94 132 106 C132 116 8 116 8 106 Z", "#3a2a22")
                + P("M26 104 C22 60 42 40 70 40 C98 40 118 60 114 104 Z", "#3a2a22")
                + P("M24 92 C50 98 90 98 116 92 L116 102 C90 108 50 108 24 102 Z", "#7a4a2a"), 5),
        front=stick(126, 220, 124, 352, "#2a2226", 6) + ink(P("M126 222 C126 204 110 204 110 214", "none"), 12)
        + lines(P("M126 222 C126 204 110 204 110 214"), "#e8b83a", 6) + hand(124, 262, "#fbf1dc")))

    # 42 Nun: black veil with a white band, black habit, white collar, a small cross.
    L_.append(Look(
        "Nun", leaves="none", roots=False, eyes="happy",
        back=ink(P("M70 58 C20 58 4 110 6 170 C8 240 14 300 22 326 L118 326 C126 300 132 240 134 170 C136 110 120 58 70 58 Z", "#1e1e28"), 6),
        over=shirt(S, 212, 330, "#1e1e28") + ink(P("M28 214 C40 240 100 240 112 214 C100 206 40 206 28 214 Z", "#fbfbf6"), 4)
        + stick(70, 244, 70, 278, "#ffd24a", 4) + stick(61, 254, 79, 254, "#ffd24a", 4),
        top=ink(P("M22 136 C20 96 40 84 70 84 C100 84 120 96 118 136 C116 118 104 104 70 104 C36 104 24 118 22 136 Z", "#fbfbf6"), 5)))

    # 43 Golf: visor, argyle vest over a white shirt, an iron and a ball on a tee.
    argyle = ""
    for i, x in enumerate(range(30, 120, 20)):
        if S.inside(x - 10, 256, 4) and S.inside(x + 10, 256, 4):
            argyle += P(f"M{x} 240 L{x+10} 256 L{x} 272 L{x-10} 256 Z", "#2b3d6b" if i % 2 else "#d8283c")
        if S.inside(x, 288, 4) and S.inside(x + 20, 288, 4) and S.inside(x + 10, 304, 4):
            argyle += P(f"M{x+10} 272 L{x+20} 288 L{x+10} 304 L{x} 288 Z", "#d8283c" if i % 2 else "#2b3d6b")
    L_.append(Look(
        "Golf", roots=False, mouth="smile",
        over=shirt(S, 212, 330, "#ffffff") + shirt(S, 228, 312, "#f2e6c8") + argyle + ink(P(S.band(228, 312, 4, 4), "none"))
        + ink(P("M52 214 L70 228 L88 214 L80 210 L70 220 L60 210 Z", "#ffffff"), 3),
leaves="none",
        top=ink(P("M14 104 C10 72 34 56 72 56 C106 56 128 70 126 100 Z", "#c9b488"), 6)
        + lines(P("M24 92 L120 92 M30 76 L112 76 M46 64 L96 64 M40 60 L34 102 M62 57 L58 100 M86 57 L86 100 M108 64 L112 100"), "#a8926a", 3)
        + ink(P("M16 100 C40 92 100 92 124 100 C128 112 112 118 70 118 C28 118 12 112 16 100 Z", "#b09a6e") + C(72, 56, 5, "#a8926a"), 5)
        + sprout(70, 52, 0.7),
        front=stick(128, 180, 116, 330, "#b0b8c4", 4) + ink(P("M108 326 L124 324 L128 338 L104 340 Z", "#b0b8c4"), 4)
        + ink(C(40, 346, 6, "#ffffff") + L(40, 352, 40, 358), 3) + hand(124, 240, "#fbf1dc")))

    # 44 Brave: hero's circlet, blue cape, tunic, a sword and a round shield.
    L_.append(Look(
        "Brave", roots=False, brows="angry", mouth="smile",
        back=cape("#3a6ad8", "#254aa8", 110, -2),
        over=shirt(S, 212, 330, "#8a5a32") + ink(P(S.band(270, 282, 3, 3), "#4a2e1a")) + ink(R(62, 268, 16, 16, "#ffd24a", 3), 3)
        + ink(P("M46 212 L70 240 L94 212", "none"), 0),
        top=ink(P(S.band(108, 120, 3, 3), "#ffd24a"), 4) + ink(P("M70 104 L80 114 L70 126 L60 114 Z", "#4fc0ff"), 4),
        front=ink(P("M116 124 L124 112 L132 124 L132 262 L116 262 Z", "#d8dee8"), 4) + lines(P("M124 124 L124 256"), "#aab4c4", 3)
        + ink(R(108, 262, 30, 8, "#ffd24a", 3) + R(120, 270, 8, 24, "#7a4a2a", 2) + C(124, 298, 6, "#ffd24a"), 4)
        + hand(124, 282, "#fbf1dc")
        + ink(C(26, 274, 23, "#c8283c") + C(26, 274, 14, "#e8e2d8"), 5) + ink(P(star(26, 274, 9, 4, 0.4), "#c8283c"), 2.5)))

    # 45 Metal: a polished steel body with seams, rivets and a grille mouth.
    L_.append(Look(
        "Metal", leaves="metal", eyes="glow", mouth="none", cheeks=None, roots=False,
        colours=("#ffffff", "#d8dee8", "#9ea8ba"), feet="#9aa4b4", tip="#7a8498",
        defs='<linearGradient id="chrome" x1="0%" y1="0%" x2="100%" y2="0%"><stop offset="0" stop-color="#eef2f7"/>'
             '<stop offset="0.3" stop-color="#ffffff"/><stop offset="0.55" stop-color="#b4bcca"/><stop offset="1" stop-color="#6f7a8e"/></linearGradient>',
        over=lines(P(S.band(126, 126.5, 6, 6)) + P(S.band(214, 214.5, 6, 6)) + P("M70 214 L70 320"), "#6f7a8e", 3)
        + "".join(C(x, y, 3, "#eef2f7", f' stroke="{INK}" stroke-width="2"') for x, y in
                  [(28, 136), (112, 136), (26, 226), (114, 226), (60, 300), (80, 300), (36, 270), (104, 270)]),
        face=ink(R(54, 190, 32, 16, "#3a4250", 4), 4) + lines(P("M62 192 L62 204 M70 192 L70 204 M78 192 L78 204"), "#9aa4b4", 2)))

    # 46 Dracula: slick widow's-peak hair, high-collar cape with a red lining, fangs, medallion.
    L_.append(Look(
        "Dracula", colours=("#f6f2fb", "#e2d8ee", "#c0b0d6"), feet="#2a2230", tip="#b8a6d0", leaves="none",
        eyes="red", mouth="fangs", cheeks=None, roots=False, brows="angry",
        back=ink(P("M22 206 C10 250 2 300 4 338 C24 346 116 346 136 338 C138 300 130 250 118 206 Z", "#1a1420"), 5)
        + ink(P("M22 216 C14 250 10 290 12 330 L24 332 C22 290 24 250 30 216 Z", "#b01c2e")
              + P("M118 216 C126 250 130 290 128 330 L116 332 C118 290 116 250 110 216 Z", "#b01c2e"), 4),
        over=shirt(S, 212, 330, "#1a1420") + ink(P("M50 212 L70 244 L90 212 Z", "#fbfbf6"), 4)
        + ink(P("M2 118 C14 150 22 190 40 216 L18 218 C8 190 2 160 2 118 Z", "#b01c2e") + P("M138 118 C126 150 118 190 100 216 L122 218 C132 190 138 160 138 118 Z", "#b01c2e"), 5)
        + ink(C(70, 252, 9, "#e8b83a") + C(70, 252, 4, "#b01c2e"), 3)
        + lines(P("M52 214 Q62 236 70 244 Q78 236 88 214"), INK, 2),
        top=ink(P("M18 140 C10 92 34 68 70 68 C106 68 130 92 122 140 C118 120 110 108 96 104 C84 112 76 118 70 132 C64 118 56 112 44 104 C30 108 22 120 18 140 Z", "#17131c"), 6)
        + lines(P("M34 92 C48 82 60 84 66 96") + P("M106 92 C92 82 80 84 74 96"), "#4a4058", 4)
        + ink(P("M98 36 C104 28 112 28 116 34 C120 28 128 28 132 34 C126 34 122 40 116 42 C110 40 104 34 98 36 Z", "#1a1420"), 3)))

    # 47 Primitive: wild hair with a bone, a spotted pelt, a wooden club.
    spots = "".join(E(x, y, 5, 4, "#6a3a1a") for x, y in [(44, 250), (64, 270), (90, 252), (52, 296), (82, 292), (104, 276), (34, 274)])
    L_.append(Look(
        "Primitive", colours=("#f8e4c6", "#ecc99c", "#d2a26e"), feet="#c48a5a", tip="#c48a5a", leaves="none",
        roots=False, brows="thick", mouth="grin",
        over=ink(P(f"M{fmt(S.x(232))} 232 L{fmt(S.x(300))} 300 L96 306 L84 298 L74 310 L62 298 L50 308 L{fmt(140-S.x(300))} 300 "
                   f"L{fmt(140-S.x(240))} 240 L40 214 L70 222 Z", "#f0a040")) + spots
        + lines(P("M20 196 L26 200 M114 196 L120 200 M28 212 L32 214"), "#b08058", 3),
        top=ink(P("M14 120 C6 100 14 86 22 84 C14 70 26 56 38 60 C38 44 56 40 64 50 C70 36 90 38 94 50 C106 42 122 52 118 66 C132 68 136 86 126 96 C134 104 130 118 124 122 "
                  "C116 108 100 100 70 100 C40 100 24 108 14 120 Z", "#5a3a22"), 6)
        + ink(P("M44 72 L96 56", extra=' fill="none" stroke-width="14"'), 0) + stick(46, 72, 94, 58, "#fbf6e4", 6)
        + ink(C(42, 68, 5, "#fbf6e4") + C(46, 77, 5, "#fbf6e4") + C(96, 54, 5, "#fbf6e4") + C(98, 63, 5, "#fbf6e4"), 3),
        front=rot(ink(P("M110 330 L104 252 C98 216 106 194 118 196 C130 200 128 232 122 252 L118 330 Z", "#9a6a3c"), 5)
                  + lines(P("M112 218 L118 224 M118 238 L124 234"), "#6a4424", 3), 4, 114, 300)
        + hand(118, 290, "#ecc99c")))

    # 48 Swimmer: swim cap, goggles, a striped float ring, water drops.
    def ring_y(x, sign):
        return 264 + sign * 25 * math.sqrt(max(0.0, 1 - ((x - 70) / 68) ** 2))

    def ring_stripe(a, b):
        xs = [a + (b - a) * i / 4 for i in range(5)]
        pts = [(x, ring_y(x, -1)) for x in xs] + [(x, ring_y(x, 1)) for x in reversed(xs)]
        return P("M" + " L".join(f"{fmt(x)} {fmt(y)}" for x, y in pts) + " Z", "#ffffff")
    ring = E(70, 264, 68, 25, "#ff5f5f") + ring_stripe(22, 38) + ring_stripe(62, 78) + ring_stripe(102, 118) \
        + E(70, 264, 68, 25, "none", f' stroke="{INK}" stroke-width="6"') \
        + P("M34 258 C40 250 100 250 106 258", extra=f' fill="none" stroke="{INK}" stroke-width="4" stroke-linecap="round"')
    L_.append(Look(
        "Swimmer", leaves="none", roots=False, mouth="grin",
        over=ring,
        face=lines(P("M12 158 L30 164") + P("M128 158 L110 164"), INK, 12) + lines(P("M12 158 L30 164") + P("M128 158 L110 164"), "#ffd94a", 6)
        + ink(L(62, 164, 78, 164) + E(46, 166, 18, 15, "#5fc8ff", ' fill-opacity="0.45"') + E(94, 166, 18, 15, "#5fc8ff", ' fill-opacity="0.45"'), 6)
        + E(46, 166, 14, 11, "none", ' stroke="#ffd94a" stroke-width="3"') + E(94, 166, 14, 11, "none", ' stroke="#ffd94a" stroke-width="3"')
        + lines(P("M38 160 L46 156") + P("M86 160 L94 156"), "#ffffff", 3),
        top=ink(P("M16 130 C10 80 34 56 70 56 C106 56 130 80 124 130 C110 116 94 110 70 110 C46 110 30 116 16 130 Z", "#2f8ad8"), 6)
        + lines(P("M36 80 C46 70 58 66 68 66"), "#9fd4ff", 6) + sprout(70, 56, 0.7)
        + "".join(ink(P(f"M{x} {y} C{x-6} {y+10} {x-4} {y+14} {x} {y+14} C{x+4} {y+14} {x+6} {y+10} {x} {y} Z", "#9fdcff"), 3)
                  for x, y in [(8, 140), (130, 180), (14, 320)])))

    # 49 Pharaoh: striped headcloth, broad collar, braided beard, a crook.
    nemes = "M70 54 C34 54 16 78 16 112 L4 236 L32 236 L32 142 C32 128 46 124 70 124 C94 124 108 128 108 142 L108 236 L136 236 L124 112 C124 78 106 54 70 54 Z"
    L_.append(Look(
        "Pharaoh", leaves="none", roots=False, eyes="dot", mouth="flat",
        over=ink(P("M14 214 C30 250 110 250 126 214 C110 200 30 200 14 214 Z", "#ffd24a"), 5)
        + lines(P("M22 220 C40 244 100 244 118 220"), "#2f6ad8", 5) + lines(P("M30 226 C46 240 94 240 110 226"), "#d8283c", 4)
        + shirt(S, 240, 330, "#fbf8ee") + ink(P(S.band(240, 330, 6, 0), "none")) + ink(P(S.band(258, 268, 2, 2), "#ffd24a"), 3),
        face=ink(P("M62 208 L78 208 L76 246 L64 246 Z", "#2f6ad8"), 4) + lines(P("M64 218 L76 218 M64 228 L76 228 M64 238 L76 238"), "#ffd24a", 3)
        + lines(P("M38 168 L30 170") + P("M102 168 L110 170"), INK, 4),
        top=ink(P(nemes, "#ffd24a"), 6) + lines(P("M36 70 C56 62 84 62 104 70") + P("M22 92 C48 80 92 80 118 92") + P("M18 112 C46 102 94 102 122 112")
                                                 + P("M9 160 L32 160 M108 160 L131 160") + P("M7 184 L32 184 M108 184 L133 184") + P("M6 208 L32 208 M108 208 L134 208"),
                                                 "#2f6ad8", 7)
        + ink(P("M32 142 C32 128 46 124 70 124 C94 124 108 128 108 142 C96 134 84 132 70 132 C56 132 44 134 32 142 Z", "#2f6ad8"), 4)
        + ink(P("M70 56 C64 64 64 74 70 80 C76 74 76 64 70 56 Z", "#ffd24a"), 4) + C(70, 68, 2.5, "#d8283c"),
        front=stick(124, 170, 124, 330, "#2f6ad8", 6) + lines(P("M124 170 C124 150 104 150 106 166"), INK, 12)
        + lines(P("M124 170 C124 150 104 150 106 166"), "#ffd24a", 6) + lines("".join(P(f"M{121} {y} L127 {y}") for y in range(186, 330, 16)), "#ffd24a", 4)
        + hand(124, 260, "#fbf1dc")))

    # 50 Reaper: black hooded robe and a scythe.
    hood = "M70 40 C20 40 2 100 6 170 C8 250 12 300 16 340 L124 340 C128 300 132 250 134 170 C138 100 120 40 70 40 Z"
    L_.append(Look(
        "Reaper", colours=("#eceaf2", "#d0ccdc", "#a8a2ba"), feet="#26222c", tip="#8a84a0", leaves="none",
        eyes="small", mouth="flat", cheeks=None, roots=False,
        back=ink(P(hood, "#24202c"), 6),
        over=shirt(S, 212, 330, "#24202c") + lines(P("M70 226 L70 330") + P("M44 230 L48 320") + P("M96 230 L92 320"), "#3a3446", 4),
        top=ink(P("M70 40 C26 40 10 96 14 150 C20 130 30 112 44 104 C54 100 62 96 70 96 C78 96 86 100 96 104 C110 112 120 130 126 150 C130 96 114 40 70 40 Z", "#2e2938"), 6)
        + lines(P("M40 70 C54 56 70 52 86 54"), "#4a4458", 5)
        + P("M20 150 C26 124 44 106 70 104 C96 106 114 124 120 150 C106 134 90 126 70 126 C50 126 34 134 20 150 Z", "#24202c", ' opacity="0.35"'),
        front=stick(126, 40, 122, 352, "#6a4a30", 6)
        + ink(P("M126 42 C100 18 60 16 26 36 C52 34 86 38 112 58 Z", "#c8ccd6"), 5) + lines(P("M40 34 C64 28 90 32 110 46"), "#ffffff", 3)
        + hand(124, 236, "#d0ccdc")))

    return L_


# ---------------------------------------------------------------- writing

def render(look, number):
    b = look.body
    c0, c1, c2 = look.colours
    defs = (f'<linearGradient id="skin" x1="0%" y1="0%" x2="100%" y2="0%"><stop offset="0" stop-color="{c0}"/>'
            f'<stop offset="0.55" stop-color="{c1}"/><stop offset="1" stop-color="{c2}"/></linearGradient>'
            f'<linearGradient id="tip" x1="0%" y1="0%" x2="0%" y2="100%"><stop offset="0" stop-color="{look.tip}" stop-opacity="0"/>'
            f'<stop offset="1" stop-color="{look.tip}" stop-opacity="0.75"/></linearGradient>' + look.defs)
    fill = "url(#chrome)" if "chrome" in look.defs else "url(#skin)"
    chubby = b is CHUBBY_BODY
    if look.feet_art:
        feet = look.feet_art
    elif chubby:
        feet = (E(44, 342, 22, 12, look.feet) + E(96, 342, 22, 12, look.feet) + L(54, 320, 50, 334) + L(86, 320, 90, 334))
    else:
        feet = (E(48, 342, 20, 12, look.feet) + E(92, 342, 20, 12, look.feet) + L(56, 318, 52, 334) + L(84, 318, 88, 334))
    parts = [f"<defs>{defs}</defs>", look.back]
    parts.append(ink((feet if not look.feet_art else "") + P(b.path(), fill)) + (look.feet_art or ""))
    tipy = b.bottom - 32
    parts.append(P(f"M40 {tipy} C52 {tipy+22} 62 {tipy+28} 70 {tipy+28} C78 {tipy+28} 88 {tipy+22} 100 {tipy} C90 {tipy+6} 50 {tipy+6} 40 {tipy} Z", "url(#tip)"))
    hx = 22 if chubby else 30
    parts.append(P(f"M{hx} 110 C{hx-4} 130 {hx-4} 160 {hx} 186", extra=' stroke="#ffffff" stroke-width="8" stroke-linecap="round" opacity="0.9"'))
    if look.roots:
        parts.append(lines(P("M100 238 C106 240 110 240 114 236") + P("M28 258 C34 262 40 262 44 258") + P("M92 276 C97 278 101 277 104 274"),
                           "#c9a67e", 3, ' opacity="0.7"'))
    parts.append(look.over)
    if look.cheeks:
        parts.append(E(34, 192, 13, 8, look.cheeks, ' opacity="0.7"') + E(106, 192, 13, 8, look.cheeks, ' opacity="0.7"'))
    parts.append(eyes(look.eyes))
    parts.append(brows(look.brows))
    parts.append(mouth(look.mouth))
    parts.append(look.face)
    parts.append(leaves(look.leaves))
    parts.append(look.top)
    parts.append(look.front)
    body = "\n".join(p for p in parts if p)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">\n'
            f"<!-- Skin {number:02d}: {look.name}. Drawn by tools/skinart/skinart.py. -->\n{body}\n</svg>\n")


def main(argv):
    all_looks = looks()
    assert len(all_looks) == 51, len(all_looks)
    wanted = [int(a) for a in argv[1:]] or range(len(all_looks))
    os.makedirs(OUT_DIR, exist_ok=True)
    for i in wanted:
        with open(os.path.join(OUT_DIR, f"skin{i:02d}.svg"), "w", encoding="utf-8") as f:
            f.write(render(all_looks[i], i))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
