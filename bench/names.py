#!/usr/bin/env python3
"""Prints COUNT made-up names, one a line, like a home folder's file names and a
desktop's applications: mostly plain ASCII words joined by spaces, dashes, dots
and underscores, with some accented, CJK and emoji names. The same COUNT always
gives the same names.

    bench/names.py COUNT
"""
import random
import sys

WORDS = """report draft final budget invoice photo holiday summer winter project notes meeting agenda
minutes review design mockup logo icon banner backup archive export import config settings readme
license changelog todo ideas journal diary recipe shopping list travel plan ticket receipt scan
contract letter resume cover slides talk demo video clip music track album playlist podcast episode
lecture homework thesis chapter figure table data results analysis model train test eval build
release debug server client proxy cache index search query parser lexer compiler runtime kernel
driver module plugin theme font color palette sketch draw paint render scene camera light shadow
firefox thunderbird terminal calculator calendar editor viewer player recorder monitor manager
studio code office writer sheet impress gimp inkscape blender krita audacity shotwell rhythmbox
""".split()
ACCENTED = """café résumé naïve über müller straße façade crème brûlée señor niño año jalapeño
smörgåsbord øl ærø déjà vu élan fiancée piñata zoë noël garçon forêt hôtel château étude
""".split()
CJK = ["東京", "上海", "写真", "報告書", "会議", "議事録", "音楽", "설정", "사진", "문서", "旅行", "計画"]
EMOJI = ["🔥", "🎨", "📷", "🎵", "👍🏽", "🇩🇪", "✨", "📝"]
SEPARATORS = [" ", " ", " ", "-", "_", "."]
EXTENSIONS = ["", "", "", ".txt", ".pdf", ".png", ".jpg", ".md", ".odt", ".mp3", ".tar.gz"]


def name(rng):
    kind = rng.random()
    words = [rng.choice(WORDS) for _ in range(rng.randint(1, 4))]
    if kind < 0.08:
        words[rng.randrange(len(words))] = rng.choice(ACCENTED)
    elif kind < 0.11:
        words[rng.randrange(len(words))] = rng.choice(CJK)
    elif kind < 0.12:
        words.insert(0, rng.choice(EMOJI))
    if rng.random() < 0.3:
        words[0] = words[0].capitalize()
    if rng.random() < 0.25:
        words.append(str(rng.randint(1, 2030)))
    return rng.choice(SEPARATORS).join(words) + rng.choice(EXTENSIONS)


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    rng = random.Random(25)
    out = sys.stdout
    for _ in range(count):
        out.write(name(rng) + "\n")


if __name__ == "__main__":
    main()
