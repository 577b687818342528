#!/usr/bin/python3
"""Cuts the game's fonts down to the characters it can write, for the web build.

    tools/fontsubset/fontsubset.py OUT_DIR [SOURCE_DIR ...]

Reads every text file under the SOURCE_DIRs (default: content and game, which hold the scene
texts and the three languages' tables) and keeps, in each font, the glyphs of the characters
found there plus printable ASCII (numbers, names typed at run time). Writes the fonts under
OUT_DIR with the names the game looks for, and prints what it kept.
"""
import os
import sys

from fontTools import subset

FONTS = {
    "DejaVuSans.ttf": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "DejaVuSans-Bold.ttf": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "DroidSansFallbackFull.ttf": "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
}
TEXT_SUFFIXES = (".json", ".txt", ".cpp", ".h", ".svg")


def characters(dirs):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    chars.update("\u3000\u2026\u00d7")  # ideographic space, ellipsis, times: made up at run time
    for d in dirs:
        for root, _, files in os.walk(d):
            for name in files:
                if not name.endswith(TEXT_SUFFIXES):
                    continue
                with open(os.path.join(root, name), encoding="utf-8", errors="ignore") as f:
                    chars.update(c for c in f.read() if ord(c) >= 0x20)
    return chars


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    dirs = sys.argv[2:] or ["content", "game"]
    for d in dirs:
        if not os.path.isdir(d):
            sys.exit(f"fontsubset: no folder {d}")
    chars = characters(dirs)
    os.makedirs(out, exist_ok=True)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = False  # the game draws at large sizes; hints only cost bytes
    for name, src in FONTS.items():
        if not os.path.isfile(src):
            sys.exit(f"fontsubset: missing {src} (scripts/setup-deps installs it)")
        font = subset.load_font(src, options)
        sub = subset.Subsetter(options)
        sub.populate(unicodes=[ord(c) for c in chars])
        sub.subset(font)
        dst = os.path.join(out, name)
        subset.save_font(font, dst, options)
        print(f"fontsubset: {name}: {len(font.getGlyphOrder())} glyphs, {os.path.getsize(src)} -> {os.path.getsize(dst)} bytes")


if __name__ == "__main__":
    main()
