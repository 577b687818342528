#!/usr/bin/python3
"""Replays stored winning schedules with the native game and the node build, side by side.

    tests/web/replay_check.py NATIVE_VEGGO NODE_VEGGO_JS [--jobs N] [--out DIR]

Takes every stored schedule of the hand-made levels and 20 level records spread over the list
(content/levels/schedules.txt), plays each to the finish with both builds and compares how the
run ended (the last stderr line: finished, level and frame) and the traces byte for byte.
Exits 1 when any run does not finish, or the two builds end differently; a trace that differs
only is counted and reported, with the first differing line.
"""
import argparse
import concurrent.futures
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FRAME_TIME = struct.unpack("f", struct.pack("f", 1.0 / 60.0))[0]  # the runner's float frame step
RECORDS = 20


def tap_time(frame):
    # As veggo-levels prints it: inside the frame's window, rounded down to microseconds.
    return math.floor(frame * FRAME_TIME * 1e6 + 1e-7) / 1e6


def load_cases():
    content = os.path.join(ROOT, "content")
    with open(os.path.join(content, "resources", "VeggoStageId.txt")) as f:
        records = [",".join(p for p in line.strip().split(",") if p != "-1") for line in f if line.strip()]
    levels, rooms = {}, {}
    with open(os.path.join(content, "levels", "schedules.txt")) as f:
        for line in f:
            if line.startswith("#") or "\t" not in line:
                continue
            label, taps = line.rstrip("\n").split("\t", 1)
            kind, _, name = label.partition(" ")
            if kind == "level":
                levels[int(name)] = taps
            elif kind == "rooms":
                rooms[name] = taps
    hand_made = max(levels) + 1
    cases = [(f"level {n}", n, levels[n]) for n in sorted(levels)]
    stored = [(i, r) for i, r in enumerate(records) if r in rooms]
    if len(stored) < RECORDS:
        sys.exit(f"replay_check: only {len(stored)} level records have a stored schedule")
    step = len(stored) / RECORDS
    for k in range(RECORDS):
        i, r = stored[int(k * step)]
        cases.append((f"record {i} (level {hand_made + i}, rooms {r})", hand_made + i, rooms[r]))
    return cases


def script_text(taps):
    lines = []
    for t in taps.split():
        frame, button = t.split(":")
        lines.append("%.6f tap %s" % (tap_time(int(frame)), button))
    return "\n".join(lines) + "\n"


def play(cmd, work, tag, level, script):
    data = os.path.join(work, tag + "-data")
    trace = os.path.join(work, tag + ".jsonl")
    os.makedirs(data, exist_ok=True)
    # The same arguments for both builds (the trace's first line lists them), relative to `work`.
    args = ["--headless", "--set", f"currentlevel={level}", "--script", "script.txt", "--until", "finish",
            "--ads", "watch=auto", "--trace", "trace.jsonl", "--data-dir", "data"]
    run_dir = os.path.join(work, tag)
    os.makedirs(run_dir, exist_ok=True)
    with open(os.path.join(run_dir, "script.txt"), "w") as f:
        f.write(script)
    p = subprocess.run(cmd + args, cwd=run_dir, capture_output=True, text=True, timeout=600)
    lines = [l for l in p.stderr.splitlines() if l.startswith("veggo: ")]
    with open(os.path.join(run_dir, "trace.jsonl"), "rb") as f:
        trace_bytes = f.read()
    return p.returncode, (lines[-1] if lines else p.stderr.strip()[-300:]), trace_bytes


def first_difference(a, b):
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i, (x, y) in enumerate(zip(la, lb)):
        if x != y:
            return f"line {i + 1}:\n    native {x[:300].decode(errors='replace')}\n    node   {y[:300].decode(errors='replace')}"
    return f"lengths differ ({len(la)} and {len(lb)} lines)"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("native")
    ap.add_argument("node_js")
    ap.add_argument("--jobs", type=int, default=5)
    ap.add_argument("--out", help="keep the runs here")
    a = ap.parse_args()
    node = shutil.which("node")
    if not node:
        sys.exit("replay_check: no node")
    work = a.out or tempfile.mkdtemp(prefix="veggo-replay-")
    os.makedirs(work, exist_ok=True)
    cases = load_cases()

    def one(i):
        label, level, taps = cases[i]
        d = os.path.join(work, f"case{i:02d}")
        os.makedirs(d, exist_ok=True)
        script = script_text(taps)
        native = play([os.path.abspath(a.native)], d, "native", level, script)
        web = play([node, os.path.abspath(a.node_js)], d, "node", level, script)
        return label, native, web

    bad, same = 0, 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as ex:
        for label, (nrc, nend, ntrace), (wrc, wend, wtrace) in ex.map(one, range(len(cases))):
            ok = nrc == 0 and wrc == 0 and nend == wend and "finished" in nend
            ident = ntrace == wtrace
            same += ident
            bad += not ok
            mark = "ok  " if ok else "FAIL"
            print(f"{mark} {label}: {wend}" + ("" if ident else "; trace differs"))
            if not ok:
                print(f"     native (exit {nrc}): {nend}\n     node   (exit {wrc}): {wend}")
            if not ident and ok:
                print("     " + first_difference(ntrace, wtrace))
    print(f"replay_check: {len(cases) - bad} of {len(cases)} runs end on the same frame in both builds; "
          f"{same} of {len(cases)} traces are byte-identical")
    if not a.out:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
