#!/usr/bin/python3
"""The ksr package against the host engine it wraps: wall-clock and CPU time
of predict (10^6 seats by default) and of the section and plan maps through
Python and through the engine alone (build/native/engine_timing), the runs
of both taking turns so that other work on the machine weighs on both
alike, the best of RUNS each; peak memory of both, each in a fresh process;
the delay from Ctrl-C to KeyboardInterrupt in auto-splay. Prints Markdown.

    PYTHONPATH=build/native/python /usr/bin/python3 bench/python_package_bench.py [SEATS [RUNS]]
"""

import os
import pathlib
import resource
import signal
import subprocess
import sys
import threading
import time

import numpy as np

import ksr

ROOT = pathlib.Path(__file__).resolve().parents[1]
ENGINE = ROOT / "build" / "native" / "engine_timing"
DESIGN = ROOT / "host" / "examples" / "ksr12_flown.json"
SCENE = ROOT / "host" / "examples" / "hall_left_right.json"


def hall_seats(n):
    """The seats engine_timing predicts: rows of 1000 across a hall, computed in float32 as it does."""
    i = np.arange(n)
    return np.column_stack([((i % 1000) * 0.06 - 30.0).astype(np.float32),
                            (-3.0 - (i // 1000) * 0.06).astype(np.float32), np.full(n, 1.2, np.float32)])


def timed(work):
    """Wall-clock and CPU seconds (all threads) of one call."""
    wall, cpu = time.perf_counter(), time.process_time()
    work()
    return time.perf_counter() - wall, time.process_time() - cpu


def engine(*arguments):
    """Wall-clock and CPU seconds of the engine's one run, and its peak resident size in KiB."""
    wall, cpu, peak = subprocess.run([ENGINE, *map(str, arguments), "1"], capture_output=True, text=True,
                                     check=True).stdout.split()
    return float(wall), float(cpu), int(peak)


def compare(runs, work, *arguments):
    """Best wall-clock time (with its CPU time) of Python and of the engine, taking turns."""
    ours, theirs = [], []
    for _ in range(runs):
        ours.append(timed(work))
        theirs.append(engine(*arguments)[:2])
    return min(ours), min(theirs)


def child_peak(code):
    """Peak resident size (KiB) of a fresh Python that runs code."""
    done = subprocess.run([sys.executable, "-c", code + "\nimport resource\n"
                           "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)"],
                          capture_output=True, text=True, check=True, env=dict(os.environ))
    return int(done.stdout.split()[-1])


def cancel_delays(count):
    zones = [ksr.Zone(3, 20, 0, 0), ksr.Zone(10, 40, 5, 12), ksr.Zone(20, 50, 0, 3), ksr.Zone(5, 60, 0, 8)]
    design = ksr.Design.load(ROOT / "host" / "examples" / "ksr16_long_throw.json")
    # A program started in the background inherits SIGINT ignored; Python
    # then leaves it so. Ctrl-C is what is measured here.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    delays = []
    for k in range(count):
        sent = []
        timer = threading.Timer(0.2 + 0.05 * k, lambda: (sent.append(time.perf_counter()),
                                                          os.kill(os.getpid(), signal.SIGINT)))
        timer.start()
        try:
            ksr.auto_splay(design, trim=16, zones=zones, shade=True)
        except KeyboardInterrupt:
            delays.append(time.perf_counter() - sent[0])
        timer.join()
    return delays


def main():
    seats = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3

    # Ctrl-C and memory first, while this process is small: a child's peak
    # counts what it inherits.
    delays = cancel_delays(5)
    setup = (f"import numpy as np, ksr\nimport sys\nsys.path.insert(0, {str(ROOT / 'bench')!r})\n"
             f"from python_package_bench import hall_seats\n"
             f"a = ksr.Array(ksr.Design.load({str(DESIGN)!r}))\nt = hall_seats({seats})\n")
    before = child_peak(setup)
    after = child_peak(setup + "r = ksr.predict(a, t)\n")
    engine_peak = engine("predict", DESIGN, seats)[2]

    array = ksr.Array(ksr.Design.load(DESIGN))
    scene = ksr.Scene.load(SCENE)
    table = hall_seats(seats)
    rows = [(f"predict, {seats} seats, 12 boxes", *compare(runs, lambda: ksr.predict(array, table), "predict", DESIGN,
                                                            seats)),
            ("section map 400 x 250 + line 200",
             *compare(runs, lambda: ksr.section_map(array, grid=(400, 250)), "section", DESIGN, 400, 250)),
            ("plan map of the hall, 0.2 m", *compare(runs, lambda: ksr.plane_map(scene, resolution=0.2), "plane",
                                                     SCENE, 0.2))]

    print("| work | Python s (CPU s) | engine s (CPU s) | ratio wall | ratio CPU |\n|---|---|---|---|---|")
    for name, (py, py_cpu), (en, en_cpu) in rows:
        print(f"| {name} | {py:.3f} ({py_cpu:.3f}) | {en:.3f} ({en_cpu:.3f}) | {py / en:.3f} | {py_cpu / en_cpu:.3f} |")
    result_mb = seats * (4 * 21 * 8 + 3 * 8 + 4) / 1e6
    print(f"\nPeak memory, predict of {seats} seats: Python {after / 1024:.0f} MiB ({before / 1024:.0f} MiB with the "
          f"seats before the call; the results take {result_mb:.0f} MB); the engine alone {engine_peak / 1024:.0f} MiB "
          f"(results not kept)")
    if delays:
        print(f"Ctrl-C in auto-splay: KeyboardInterrupt after {1000 * min(delays):.1f} .. {1000 * max(delays):.1f} ms "
              f"({len(delays)} runs)")
    else:
        print("Ctrl-C in auto-splay: no KeyboardInterrupt caught")


if __name__ == "__main__":
    main()
