#!/usr/bin/env python3
"""Writes the demo's index page: every file the demo wrote, grouped by the
effect that made it, each under the command that made it. Films come first:
the sample film in every kit, the guide's walkthrough film in every kit, then
the films of each feature, each with the sound its film exported beside it.

The manifest has one line per command: the file it wrote (a '#' stands for the
frame number of a frame range), a tab, the command as a shell line. The written
list has one file per line, in the order the demo wrote them.
"""
import argparse
import html
import os
import re
import sys
import tempfile
import urllib.parse

MAX_LIST_BYTES = 16 << 20

# Effect ids as they read on the page; an id not here shows as itself.
EFFECT_NAMES = {
    "com.tolvane.vellora.background": "Vellora Background",
    "com.tolvane.vellora.camera": "Vellora Camera",
    "com.tolvane.vellora.canvasmove": "Vellora Canvas Move",
    "com.tolvane.vellora.element": "Vellora (the element effect)",
    "com.tolvane.vellora.letters": "Vellora Letters",
    "com.tolvane.vellora.text": "Vellora Text",
    "com.tolvane.vellora.emoji": "Vellora Emojis",
    "com.tolvane.vellora.world": "Vellora World",
    "com.tolvane.vellora.scene": "Vellora Scene",
    "com.tolvane.vellora.scenemulti": "Vellora Scene Multi",
    "com.tolvane.vellora.multiin": "Vellora Multi-Input",
}
# Programs other than the host, likewise.
PROGRAM_NAMES = {
    "make_green_screen": "The green screen (Vellora's keyer input)",
    "tlvhouse_demo": "The panel dresser",
}
PICTURE_TYPES = (".png", ".jpg", ".jpeg")
SOUND_TYPES = (".wav",)
FILM_PROGRAM = "vellora-film"
# The film groups, in the order they lead the page.
SAMPLE_IN_KITS = "Films: the sample film in every kit"
WALKTHROUGH_IN_KITS = "Films: the walkthrough film in every kit"
ONE_FEATURE = "Films: one feature each"
FILM_SOUNDS = "Film sounds"
FILM_GROUPS = (SAMPLE_IN_KITS, WALKTHROUGH_IN_KITS, ONE_FEATURE, FILM_SOUNDS)


def film_words(command):
    """The film program's words after the program, or None."""
    words = command.split(" ")
    for i, word in enumerate(words):
        if os.path.basename(word) == FILM_PROGRAM:
            return words[i + 1:]
    return None


def film_of(command):
    """The film file a render or a sound export reads, or None."""
    words = film_words(command) or []
    if len(words) >= 2 and words[0] == "render":
        return words[1]
    if len(words) >= 3 and words[:2] == ["sound", "export"]:
        return words[2]
    return None


def film_group(command):
    words = film_words(command)
    if words is None:
        return None
    if words and words[0] == "sound":
        return FILM_SOUNDS
    in_kit = any(w.startswith("kit=") for w in words)
    if in_kit and "examples/explainer/" in command:
        return WALKTHROUGH_IN_KITS
    if in_kit or "examples/first-film/" in command:
        return SAMPLE_IN_KITS
    return ONE_FEATURE


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read(MAX_LIST_BYTES + 1)
    if len(data) > MAX_LIST_BYTES:
        sys.exit(f"demo_index: {path} is larger than {MAX_LIST_BYTES} bytes")
    return data.decode("utf-8", "replace").splitlines()


def effect_of(command):
    """The group a command belongs to: a film group, the effect id after the
    bundle, the test plug-in, the transitions together, or the program's name."""
    group = film_group(command)
    if group:
        return group
    words = command.split(" ")
    for i, word in enumerate(words):
        if word.endswith(".ofx.bundle") and i + 1 < len(words):
            effect = words[i + 1]
            if effect.startswith("com.vellora.test."):
                return "The test plug-in"
            if effect.startswith("com.tolvane.vellora.tr."):
                return "Vellora Transitions"
            return EFFECT_NAMES.get(effect, effect)
    for word in words:
        if "=" not in word.split("/")[0]:  # the first word that is not a setting
            return PROGRAM_NAMES.get(os.path.basename(word), os.path.basename(word))
    return "Other"


def pattern_matches(pattern, path):
    """A file written by --out PATTERN, '#' standing for a frame number."""
    if "#" not in pattern:
        return pattern == path
    regex = "".join(r"\d+" if c == "#" else re.escape(c) for c in pattern)
    return re.fullmatch(regex, path) is not None


def build_page(manifest_lines, written, page_dir):
    commands = []  # (file or pattern, command), in run order
    for line in manifest_lines:
        out, sep, command = line.partition("\t")
        if sep and out:
            commands.append((out, command))

    groups = {}  # group -> {command: [files]}, both in first-seen order
    unmatched = []
    for path in written:
        command = next((c for o, c in reversed(commands) if pattern_matches(o, path)), None)
        if command is None:
            unmatched.append(path)
        else:
            groups.setdefault(effect_of(command), {}).setdefault(command, []).append(path)
    if unmatched:
        groups["Other files"] = {"": unmatched}
    # Films lead the page, in their own order; the rest keep the demo's.
    groups = dict(sorted(groups.items(), key=lambda g: FILM_GROUPS.index(g[0]) if g[0] in FILM_GROUPS else 9))

    # The mix (else the voice, else the first track) each film's export wrote.
    film_sound = {}
    for command, files in groups.get(FILM_SOUNDS, {}).items():
        film = film_of(command)
        tracks = [f for f in files if f.lower().endswith(SOUND_TYPES)]
        if not film or not tracks:
            continue
        film_sound[film] = next((t for key in ("mix", "voice") for t in tracks if key in os.path.basename(t)),
                                tracks[0])

    def link(path):
        rel = os.path.relpath(os.path.abspath(path), page_dir)
        return html.escape(urllib.parse.quote(rel), quote=True)

    count = sum(len(files) for g in groups.values() for files in g.values())
    parts = [
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">",
        "<title>Vellora Suite demo</title>\n<style>",
        "body{font-family:sans-serif;margin:1.5em;background:#f4f1ea;color:#222}",
        "h1{margin:0 0 .2em}nav a{margin-right:1em}h2{margin-top:1.6em;border-bottom:2px solid #c9b99a}",
        ".runs{display:flex;flex-wrap:wrap;gap:14px;align-items:flex-start}",
        ".run{width:322px}.run.many{width:100%}",
        "pre{background:#fff;border:1px solid #ddd;padding:.4em;white-space:pre-wrap;overflow-wrap:anywhere;"
        "margin:.3em 0;font-size:11px}",
        ".frames{display:flex;flex-wrap:wrap;gap:10px}figure{margin:0;width:320px}",
        "figure img{width:320px;height:180px;object-fit:contain;border:1px solid #999;background:#888;display:block}",
        "figcaption{font-size:12px;word-break:break-all}figure audio{width:320px;display:block}",
        "</style></head><body>",
        f"<h1>Vellora Suite demo</h1><p>{count} files written by scripts/demo.sh: films first, then by effect. "
        "Each command runs from the repository's folder; click a frame for its full size.</p><nav>",
    ]
    for n, group in enumerate(groups):
        parts.append(f"<a href=\"#g{n}\">{html.escape(group)}</a>")
    parts.append("</nav>")
    for n, (group, runs) in enumerate(groups.items()):
        parts.append(f"<h2 id=\"g{n}\">{html.escape(group)}</h2><div class=\"runs\">")
        # A command that made one file sits beside the others, a frame range on a row of its own.
        for command, files in runs.items():
            parts.append(f"<div class=\"run{' many' if len(files) > 1 else ''}\"><div class=\"frames\">")
            sound = film_sound.get(film_of(command)) if group != FILM_SOUNDS else None
            for path in files:
                name = html.escape(os.path.basename(path))
                if path.lower().endswith(PICTURE_TYPES):
                    heard = f"<audio controls preload=\"none\" src=\"{link(sound)}\"></audio>" if sound else ""
                    parts.append(f"<figure><a href=\"{link(path)}\"><img src=\"{link(path)}\" "
                                 f"alt=\"{name}\"></a>{heard}<figcaption>{name}</figcaption></figure>")
                elif path.lower().endswith(SOUND_TYPES):
                    parts.append(f"<figure><audio controls preload=\"none\" src=\"{link(path)}\"></audio>"
                                 f"<figcaption>{name}</figcaption></figure>")
                else:
                    parts.append(f"<figure><a href=\"{link(path)}\">{name}</a></figure>")
            shown = command or "(written along the way; see scripts/demo.sh)"
            parts.append(f"</div><pre>{html.escape(shown)}</pre></div>")
        parts.append("</div>")
    parts.append("</body></html>\n")
    return "\n".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--written", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    page_dir = os.path.dirname(os.path.abspath(args.out))
    written = [line for line in read_lines(args.written) if line]
    page = build_page(read_lines(args.manifest), written, page_dir)
    # Written beside the page and renamed over it: a reader never sees half a page.
    fd, temp = tempfile.mkstemp(prefix=".index-", suffix=".html", dir=page_dir)
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(page)
        os.chmod(temp, 0o644)
        os.replace(temp, args.out)
    except BaseException:
        os.unlink(temp)
        raise


if __name__ == "__main__":
    main()
