#!/usr/bin/env python3
"""The demo's index page: frames under the command that made them, grouped by
effect, frame ranges matched by their '#', and every command HTML-escaped."""
import os
import subprocess
import sys
import tempfile

script = os.path.abspath(sys.argv[1])
failures = []


def check(what, ok):
    if not ok:
        failures.append(what)


with tempfile.TemporaryDirectory() as root:
    out = os.path.join(root, "out")
    os.makedirs(out)
    manifest = [
        ("out/a.png", "build/bin/vellora-host render build/VelloraSuite.ofx.bundle com.tolvane.vellora.text "
                      "--param 'Line1=<b>Ada & \"Co\"</b>' --out out/a.png"),
        ("out/roll-#.png", "build/bin/vellora-host render build/VelloraSuite.ofx.bundle "
                           "com.tolvane.vellora.tr.edgeroll --frames 0-12 --out out/roll-#.png"),
        ("out/green.png", "build/bin/make_green_screen out/green.png 960x540"),
        ("out/film-first-toon.png", "build/bin/vellora-film render examples/first-film/world.json --time 2 "
                                    "--look kit=toon --out out/film-first-toon.png"),
        ("out/film-explainer-toon.png", "build/bin/vellora-film render examples/explainer/world.json --time 3.6 "
                                        "--look kit=toon --out out/film-explainer-toon.png"),
        ("out/film-talk.png", "build/bin/vellora-film render examples/talk/world.json --time 3 --out out/film-talk.png"),
        ("out/talk/mix.wav", "build/bin/vellora-film sound export examples/talk/world.json --out out/talk"),
        ("out/talk/voice.wav", "build/bin/vellora-film sound export examples/talk/world.json --out out/talk"),
    ]
    with open(os.path.join(out, "manifest.tsv"), "w") as f:
        f.writelines(f"{o}\t{c}\n" for o, c in manifest)
    written = ["out/a.png", "out/film-talk.png", "out/talk/voice.wav", "out/talk/mix.wav",
               "out/film-first-toon.png", "out/film-explainer-toon.png", "out/roll-0.png", "out/roll-12.png", "out/roll-x.png", "out/notes dir/presets.txt"]
    with open(os.path.join(out, "written.txt"), "w") as f:
        f.writelines(w + "\n" for w in written)
    subprocess.run([sys.executable, script, "--manifest", "out/manifest.tsv", "--written", "out/written.txt",
                    "--out", "out/index.html"], cwd=root, check=True)
    page = open(os.path.join(out, "index.html"), encoding="utf-8").read()

    check("no raw markup from a command", "<b>Ada" not in page)
    check("the command escaped", "Line1=&lt;b&gt;Ada &amp; &quot;Co&quot;&lt;/b&gt;" in page)
    check("the sample film in every kit leads the page", "<h2 id=\"g0\">Films: the sample film in every kit</h2>" in page)
    check("then the walkthrough's film in every kit, the films of a feature, then their sounds",
          page.index(">Films: the sample film in every kit</h2>")
          < page.index(">Films: the walkthrough film in every kit</h2>")
          < page.index(">Films: one feature each</h2>") < page.index(">Film sounds</h2>")
          < page.index(">Vellora Text</h2>"))
    walkthrough = page.index(">Films: the walkthrough film in every kit</h2>")
    check("the walkthrough's kit frame in its group",
          walkthrough < page.index("alt=\"film-explainer-toon.png\"") < page.index(">Films: one feature each</h2>"))
    talk = page.index("alt=\"film-talk.png\"")
    check("a film's mix plays beside its frame",
          page.find("<audio controls preload=\"none\" src=\"talk/mix.wav\">", talk) == page.find("<audio", talk))
    kit = page.index("alt=\"film-first-toon.png\"")
    check("a film without sound has no player", page.find("<audio", kit) > page.find("</figure>", kit))
    check("grouped by effect", ">Vellora Text</h2>" in page)
    check("transitions together", ">Vellora Transitions</h2>" in page)
    # Both frames of the range sit under its one command; roll-x is no frame number.
    roll = page.index("--out out/roll-#.png</pre>")
    run_start = page.rfind("<div class=\"run", 0, roll)
    check("frames of a range under its command", page.count("src=\"roll-", run_start, roll) == 2)
    check("a file no command wrote is listed apart",
          page.index(">Other files</h2>") < page.index("roll-x.png") and "notes%20dir/presets.txt" in page)
    check("nothing left beside the page", sorted(os.listdir(out)) == ["index.html", "manifest.tsv", "written.txt"])

if failures:
    print("demo index: " + "; ".join(failures))
    sys.exit(1)
