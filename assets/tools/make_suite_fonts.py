#!/usr/bin/python3
"""Writes the suite's fourteen handwriting faces into a Resources folder.

Each face is an openly licensed font from a Debian package, copied with its
name table rewritten so that its family is the suite's name for it and its
style is Regular; the package's copyright file goes beside it. Files are
written to a temporary name and renamed, and left alone when already right.
"""
import argparse
import io
import os
import sys
import tempfile

from fontTools.ttLib import TTFont

# family, source file, Debian package
FACES = [
    ("Vellora Neat", "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf", "fonts-comic-neue"),
    ("Vellora Cursive", "/usr/share/fonts/opentype/dancingscript/DancingScript-Regular.otf", "fonts-dancingscript"),
    ("Vellora Architect", "/usr/share/fonts/opentype/bwht/BecauseWeBuild-Regular.otf", "fonts-bwht"),
    ("Vellora Doodle", "/usr/share/fonts/truetype/cabinsketch/CabinSketch-Regular.ttf", "fonts-cabinsketch"),
    ("Vellora Rushed", "/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf", "fonts-kaushanscript"),
    ("Vellora Scribble", "/usr/share/fonts/truetype/fifthhorseman/dkg.ttf", "fonts-dkg-handwriting"),
    ("Vellora Sloppy", "/usr/share/fonts/truetype/breip/Breip.ttf", "fonts-breip"),
    ("Vellora Marker Neat", "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf", "fonts-comic-neue"),
    ("Vellora Marker Quick", "/usr/share/fonts/truetype/kristi/Kristi.ttf", "fonts-kristi"),
    ("Vellora Marker Sloppy", "/usr/share/fonts/opentype/bwht/BecauseWeCreate-Regular.otf", "fonts-bwht"),
    ("Vellora Pencil", "/usr/share/fonts/truetype/femkeklaver/femkeklaver.ttf", "fonts-femkeklaver"),
    ("Vellora Dry Erase", "/usr/share/fonts/truetype/humor-sans/Humor-Sans.ttf", "fonts-humor-sans"),
    ("Vellora Smiley", "/usr/share/fonts/opentype/bwht/BecauseWeConnect-Regular.otf", "fonts-bwht"),
    ("Vellora Highlighter", "/usr/share/fonts/truetype/leckerli-one/LeckerliOne-Regular.ttf", "fonts-leckerli-one"),
]

# Kept from the source: copyright, version, licence text and licence address.
KEPT_IDS = {0, 5, 13, 14}


def renamed(family, source):
    font = TTFont(source, recalcTimestamp=False)
    names = font["name"]
    kept = [r for r in names.names if r.nameID in KEPT_IDS]
    names.names = kept
    postscript = family.replace(" ", "") + "-Regular"
    for platform, encoding, language in ((3, 1, 0x409), (1, 0, 0)):
        names.setName(family, 1, platform, encoding, language)
        names.setName("Regular", 2, platform, encoding, language)
        names.setName(postscript + ";vellora", 3, platform, encoding, language)
        names.setName(family, 4, platform, encoding, language)
        names.setName(postscript, 6, platform, encoding, language)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FamilyName = family
        top.FullName = family
    if "OS/2" in font:
        font["OS/2"].fsSelection = (font["OS/2"].fsSelection & ~0x61) | 0x40  # Regular, not bold or italic
    if "head" in font:
        font["head"].macStyle = 0
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    folder = os.path.dirname(path)
    fd, tmp = tempfile.mkstemp(prefix=".tmp-", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True, help="the vellora-text-fonts folder to fill")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    missing = [f"{src} ({pkg})" for _, src, pkg in FACES if not os.path.isfile(src)]
    if missing:
        sys.exit("make_suite_fonts: missing source fonts; run scripts/deps.sh:\n  " + "\n  ".join(missing))
    for family, source, package in FACES:
        base = family.replace(" ", "")
        ext = os.path.splitext(source)[1].lower()
        write_if_changed(os.path.join(args.out, base + ext), renamed(family, source))
        with open(f"/usr/share/doc/{package}/copyright", "rb") as f:
            licence = f.read()
        note = (f"{base}{ext} is {os.path.basename(source)} from the Debian package {package},\n"
                f"renamed to \"{family}\". Its licence follows.\n\n").encode()
        write_if_changed(os.path.join(args.out, base + ".LICENSE.txt"), note + licence)


if __name__ == "__main__":
    main()
