#!/usr/bin/env python3
"""Prints the effects' table from the JSON the benches wrote (scripts/bench.sh).

Each row: the effect through the host on all cores (median real time), that
time over the memset of the frame from the same program run, the draw alone on
1, 2 and 8 threads (8 threads' speed-up over 1 in brackets), and the cold first
frame with the resident size after it.
"""
import json
import os
import sys


def medians(path):
    """name -> (median real time in ms, counters) of every case in one JSON file."""
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data.get("benchmarks", []):
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        out[name] = (b["real_time"] * scale, b)
    return out


def find(cases, prefix):
    for name, value in cases.items():
        if name.startswith(prefix):
            return value
    return None


def ms(cases, prefix):
    v = find(cases, prefix)
    return v[0] if v else None


def fmt(v, digits=1):
    return "—" if v is None else f"{v:.{digits}f}"


# effect, bench, memset case, host case, draw case prefix (threads substituted), cold case
ROWS = [
    ("Background, default sheet", "bench_background", "BM_MemsetFrame/1080", "BM_HostBackground/1080/0/",
     "BM_DrawThreads/{t}/1080/", "BM_ColdFirstFrame"),
    ("Edge Wipe at 0.5", "bench_transitions", "BM_Memset/", "BM_HostTransition/0/50/", "BM_DrawThreads/0/{t}/",
     "BM_ColdFirstFrame/0/"),
    ("Center Punch at 0.5", "bench_transitions", "BM_Memset/", "BM_HostTransition/1/50/", "BM_DrawThreads/1/{t}/",
     "BM_ColdFirstFrame/1/"),
    ("Curtain at 0.5", "bench_transitions", "BM_Memset/", "BM_HostTransition/2/50/", "BM_DrawThreads/2/{t}/",
     "BM_ColdFirstFrame/2/"),
    ("Roll at 0.5", "bench_transitions", "BM_Memset/", "BM_HostTransition/3/50/", "BM_DrawThreads/3/{t}/",
     "BM_ColdFirstFrame/3/"),
    ("Camera", "bench_camera", "BM_MemsetFrame/", "BM_HostCamera/", "BM_CameraRows/{t}/", "BM_ColdFirstFrame/0/"),
    ("Canvas Move", "bench_camera", "BM_MemsetFrame/", "BM_HostCanvasMove/1/", "BM_CanvasMoveRows/{t}/1/",
     "BM_ColdFirstFrame/1/"),
    ("Canvas Move, 9 motion-blur samples", "bench_camera", "BM_MemsetFrame/", "BM_HostCanvasMove/9/",
     "BM_CanvasMoveRows/{t}/9/", None),
    ("Letters, defaults (Frame Repeat 5)", "bench_letters", "BM_Memset1080/", "BM_HostLettersDefault/0/", None,
     "BM_ColdFirstFrame"),
    ("Letters, defaults, every frame drawn", "bench_letters", "BM_Memset1080/", "BM_HostLettersDefault/1/",
     "BM_DrawThreads/{t}/", None),
    ("Letters, 20 letters with shadow, every frame drawn", "bench_letters", "BM_Memset1080/",
     "BM_HostLetters20/1/", None, None),
    ("Element, keyed, stop-motion move", "bench_element", "BM_MemsetFrame/", "BM_ElementFrame/0/",
     "BM_DrawThreads/{t}/", "BM_ColdFirstFrame"),
    ("Element, keyed, smooth move (9 samples)", "bench_element", "BM_MemsetFrame/", "BM_ElementFrame/1/", None, None),
    ("Element, hold hit", "bench_element", "BM_MemsetFrame/", "BM_ElementHoldHit/", None, None),
    ("Emoji, defaults, a new time each frame", "bench_emoji", "BM_MemsetOutput1080", "BM_EmojiRender1080/",
     "BM_DrawThreads/{t}/", "BM_ColdFirstFrame"),
    ("Text, new card (Dorud Strip)", "bench_text", "BM_Memset1080/", "BM_HostTextNewCard/0/",
     "BM_DrawThreads/0/{t}/", "BM_ColdFirstFrame"),
    ("Text, new card (Title Card)", "bench_text", "BM_Memset1080/", "BM_HostTextNewCard/4/",
     "BM_DrawThreads/4/{t}/", None),
    ("Text, reused card (Dorud Strip)", "bench_text", "BM_Memset1080/", "BM_HostTextReusedCard/0/", None, None),
    ("Text, reused card (Title Card)", "bench_text", "BM_Memset1080/", "BM_HostTextReusedCard/4/", None, None),
    ("World, example scene, drawn frame", "bench_world", "BM_MemsetFrame", "BM_WorldDrawnFrame/",
     "BM_DrawThreads/{t}/", "BM_ColdFirstFrame"),
    ("World, hold hit", "bench_world", "BM_MemsetFrame", "BM_WorldHoldHit/", None, None),
    ("World, an instance's first frame", "bench_world", "BM_MemsetFrame", "BM_WorldFirstFrameOfAnInstance/", None,
     None),
    # Film frames: composed, prepared and rasterised on all cores, a new time
    # each frame; the draw is the raster alone; the cold frame is a fresh
    # `vellora-film render` of frame 0, its peak resident size.
    ("Film frame: first film", "bench_film_frames", "BM_MemsetFrame", "BM_FilmFrame/0/",
     "BM_FilmDrawThreads/0/{t}/", "BM_FilmColdFirstFrame/0/"),
    ("Film frame: whiteboard (hand-drawn)", "bench_film_frames", "BM_MemsetFrame", "BM_FilmFrame/1/",
     "BM_FilmDrawThreads/1/{t}/", "BM_FilmColdFirstFrame/1/"),
    ("Film frame: sketch", "bench_film_frames", "BM_MemsetFrame", "BM_FilmFrame/2/",
     "BM_FilmDrawThreads/2/{t}/", "BM_FilmColdFirstFrame/2/"),
    ("Film frame: components", "bench_film_frames", "BM_MemsetFrame", "BM_FilmFrame/3/",
     "BM_FilmDrawThreads/3/{t}/", "BM_FilmColdFirstFrame/3/"),
    ("Film frame: diorama (stage pass)", "bench_film_frames", "BM_MemsetFrame", "BM_FilmFrame/4/",
     "BM_FilmDrawThreads/4/{t}/", "BM_FilmColdFirstFrame/4/"),
    ("World, examples/stage, stage frame", "bench_film_frames", "BM_MemsetFrame", "BM_WorldStageFrame/", None,
     "BM_WorldStageColdFirstFrame"),
    ("Stage demo set", "bench_stage", "BM_Memset1080p", "BM_StageDemoAllCores/", "BM_StageDemoThreads/{t}/",
     "BM_ColdFirstFrame"),
    # The same plan drawn again: the shadow map kept from the draw before.
    ("Stage demo set, second frame", "bench_stage", "BM_Memset1080p", "BM_StageDemoSecondFrame/", None, None),
]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    runs = {}
    print("| effect (1920×1080) | ms, 8 threads, through the host | × memset | memset ms | draw 1 / 2 / 8 threads ms "
          "(8 vs 1) | cold first frame ms, resident MB |")
    print("|---|---|---|---|---|---|")
    for effect, bench, memset, host, draw, cold in ROWS:
        if bench not in runs:
            runs[bench] = medians(os.path.join(folder, bench + ".json"))
        cases = runs[bench]
        base = ms(cases, memset)
        t = ms(cases, host)
        ratio = t / base if t is not None and base else None
        draws = "—"
        if draw:
            one, two, eight = (ms(cases, draw.format(t=n)) for n in (1, 2, 8))
            speed = one / eight if one and eight else None
            draws = f"{fmt(one)} / {fmt(two)} / {fmt(eight)} ({fmt(speed)}×)"
        first = "—"
        if cold:
            c = find(cases, cold)
            if c:
                first = f"{fmt(c[0], 0)}, {fmt(c[1].get('rss_mb'), 0)}"
        print(f"| {effect} | {fmt(t, 2)} | {fmt(ratio)} | {fmt(base, 2)} | {draws} | {first} |")


if __name__ == "__main__":
    main()
