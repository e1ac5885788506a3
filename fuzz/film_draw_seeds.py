#!/usr/bin/env python3
"""Writes the film_draw target's seeds into fuzz/corpus/film_draw/ and its
dictionary, fuzz/film_draw.dict.

The example films and the small test films go in as they are. Then, for each
number a film may hold (named by its key, and by its place in short lists
such as a stage's four numbers), the smallest of those films holding it (and
the smallest on the stage, with a perspective lens) is written again with that number made far: 1e9, 1e30, 1e308 and -1e308, one
file each, followed by a NUL and a time byte so that the fuzzer varies the
time too. Far values that once found a fault stay whatever the turns give.
   fuzz/film_draw_seeds.py        (from the repository's root)
"""
import json
import os
import re
import shutil
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(ROOT, "fuzz", "corpus", "film_draw")
DICT = os.path.join(ROOT, "fuzz", "film_draw.dict")
FAR = [("1e9", 1e9), ("1e30", 1e30), ("1e308", 1e308), ("-1e308", -1e308)]
# Films over this are left out: the corpus stays small and units quick.
MAX_BASE = 8000
# Films up to this (written compactly) get a seed for every far value.
SMALL = 800
# Far values that found faults, written whatever the turn gives their key:
# a blur that took ten kettles past the timeout, a blush spread that took a
# face past it, a joint that put a bake run's cells past an integer cast.
FOUND = [("blur", "1e9"), ("blush[3]", "1e30"), ("joint[0]", "1e308")]
# Films past MAX_BASE that go in all the same, written compactly with every
# "blur" far: ten kettles a film draws itself, each blurred as wide as the
# frame (about 1,250 soft ops a frame).
WIDE = [("gear-kettles.json", "1e9", 1e9)]


def strip_comments(text):
    # The film files allow // comment lines.
    return "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("//"))


def base_films():
    paths = []
    for folder in sorted(os.listdir(os.path.join(ROOT, "examples"))):
        p = os.path.join(ROOT, "examples", folder, "world.json")
        if os.path.isfile(p):
            paths.append(p)
    films = os.path.join(ROOT, "tests", "film", "films")
    paths += [os.path.join(films, n) for n in sorted(os.listdir(films)) if n.endswith(".json")]
    out = []
    for p in paths:
        with open(p, encoding="utf-8") as f:
            text = f.read()
        if len(text) > MAX_BASE:
            continue
        try:
            value = json.loads(strip_comments(text))
        except ValueError:
            continue
        if not isinstance(value, dict) or value.get("format", "storyloom/1") != "storyloom/1":
            continue
        out.append((p, text, value))
    return out


def numbers(value, path, key):
    """Yields (signature, path) for every number: the signature is the key
    that holds it, with the index for items of lists of at most four."""
    if isinstance(value, bool):
        return
    if isinstance(value, (int, float)):
        yield key, path
    elif isinstance(value, dict):
        for k, v in value.items():
            yield from numbers(v, path + [k], k)
    elif isinstance(value, list):
        short = len(value) <= 4 and all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in value)
        for i, v in enumerate(value):
            yield from numbers(v, path + [i], f"{key}[{i}]" if short else key)


def with_number(value, path, number):
    copy = json.loads(json.dumps(value))
    at = copy
    for step in path[:-1]:
        at = at[step]
    at[path[-1]] = number
    return copy


def seed_name(key):
    return re.sub(r"[^A-Za-z0-9]+", "-", key).strip("-") or "number"


def keys(value, out):
    if isinstance(value, dict):
        for k, v in value.items():
            out.add(k)
            keys(v, out)
    elif isinstance(value, list):
        for v in value:
            keys(v, out)


def write_dict(films):
    """JSON's tokens, far and odd numbers, and every key the films use."""
    names = set()
    for _, _, value in films:
        keys(value, names)
    lines = ["# The film_draw target's dictionary (written by fuzz/film_draw_seeds.py)."]
    tokens = ["{", "}", "[", "]", ":", ",", "\\\"", "true", "false", "null", "\\x00"]
    tokens += ["1e9", "1e30", "1e308", "-1e308", "-1e9", "1e-308", "0", "-1", "0.5", "1e999", "4294967296"]
    lines += ['"%s"' % t for t in tokens]
    lines += ['"\\"%s\\":"' % k for k in sorted(names) if re.fullmatch(r"[A-Za-z0-9_.-]+", k)]
    with open(DICT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    os.makedirs(OUT)
    films = base_films()
    for path, text, _ in films:
        name = os.path.basename(path) if "tests" in path else os.path.basename(os.path.dirname(path)) + ".json"
        with open(os.path.join(OUT, "film-" + name), "w", encoding="utf-8") as f:
            f.write(text)
    # The smallest film for each number key, flat and on the stage (a
    # perspective lens), which draw the same numbers apart.
    chosen = {}
    for path, text, value in sorted(films, key=lambda f: len(f[1])):
        meta = value.get("meta")
        stage = isinstance(meta, dict) and meta.get("lens") == "perspective"
        for key, where in numbers(value, [], ""):
            chosen.setdefault(("perspective-" if stage else "") + key, (value, where))
    # Every far value where the film is small; past that one of them in
    # turn, and the dictionary's far numbers bring the others.
    for turn, (key, (value, where)) in enumerate(sorted(chosen.items())):
        small = len(json.dumps(value, separators=(",", ":"))) <= SMALL
        for label, number in FAR if small else [FAR[turn % len(FAR)]]:
            film = json.dumps(with_number(value, where, number), separators=(",", ":"))
            with open(os.path.join(OUT, f"far-{seed_name(key)}-{label}"), "wb") as f:
                f.write(film.encode("utf-8") + b"\0\x80")
    for key, label in FOUND:
        if key in chosen:
            value, where = chosen[key]
            film = json.dumps(with_number(value, where, dict(FAR)[label]), separators=(",", ":"))
            with open(os.path.join(OUT, f"far-{seed_name(key)}-{label}"), "wb") as f:
                f.write(film.encode("utf-8") + b"\0\x80")
    films_dir = os.path.join(ROOT, "tests", "film", "films")
    for name, label, blur in WIDE:
        with open(os.path.join(films_dir, name), encoding="utf-8") as f:
            value = json.loads(strip_comments(f.read()))
        for layer in value.get("layers", []):
            if "blur" in layer:
                layer["blur"] = blur
        stem = os.path.splitext(name)[0]
        with open(os.path.join(OUT, f"film-{stem}-{label}.json"), "w", encoding="utf-8") as f:
            f.write(json.dumps(value, separators=(",", ":")))
    # A stage of no height, built one frame tall, with texture marks on:
    # every pass sizes the marks by the stage as built.
    for path, text, value in films:
        if os.path.basename(path) != "blocks.json":
            continue
        for label, height in [("0", 0), ("-1e308", -1e308)]:
            film = json.loads(json.dumps(value))
            film["meta"]["stage"] = [0, 0, 1920, height]
            film["meta"]["look"] = {"marks": 1}
            with open(os.path.join(OUT, f"stage-no-height-marks-{label}"), "wb") as f:
                f.write(json.dumps(film, separators=(",", ":")).encode("utf-8") + b"\0\x40")
    write_dict(films)
    total = sum(os.path.getsize(os.path.join(OUT, n)) for n in os.listdir(OUT))
    print(f"{len(os.listdir(OUT))} seeds, {total // 1024} KB, {len(chosen)} number keys", file=sys.stderr)


if __name__ == "__main__":
    main()
