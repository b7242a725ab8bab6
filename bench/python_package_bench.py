#!/usr/bin/python3
"""The ksr package against the host engine it wraps: wall-clock time of
predict (10^6 seats by default) and of the section and plan maps, each the
best of RUNS, through Python and through the engine alone
(build/native/engine_timing); peak memory of both; the delay from Ctrl-C
to KeyboardInterrupt in auto-splay. Prints a Markdown table.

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


def best(runs, work):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def engine(*arguments):
    seconds, peak = subprocess.run([ENGINE, *map(str, arguments)], capture_output=True, text=True,
                                   check=True).stdout.split()
    return float(seconds), int(peak)


def child_peak(code):
    """Peak resident size (KiB) of a fresh Python that runs code."""
    done = subprocess.run([sys.executable, "-c", code + "\nimport resource\n"
                           "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)"],
                          capture_output=True, text=True, check=True, env=dict(os.environ))
    return int(done.stdout.split()[-1])


def cancel_delays(count):
    zones = [ksr.Zone(3, 20, 0, 0), ksr.Zone(10, 40, 5, 12), ksr.Zone(20, 50, 0, 3), ksr.Zone(5, 60, 0, 8)]
    design = ksr.Design.load(ROOT / "host" / "examples" / "ksr16_long_throw.json")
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
    array = ksr.Array(ksr.Design.load(DESIGN))
    scene = ksr.Scene.load(SCENE)
    table = hall_seats(seats)
    rows = []

    py = best(runs, lambda: ksr.predict(array, table))
    en, en_peak = engine("predict", DESIGN, seats, runs)
    rows.append((f"predict, {seats} seats, 12 boxes", py, en))
    py = best(runs, lambda: ksr.section_map(array, grid=(400, 250)))
    en, _ = engine("section", DESIGN, 400, 250, runs)
    rows.append(("section map 400 x 250 + line 200", py, en))
    py = best(runs, lambda: ksr.plane_map(scene, resolution=0.2))
    en, _ = engine("plane", SCENE, 0.2, runs)
    rows.append(("plan map of the hall, 0.2 m", py, en))

    print(f"| work | Python s | engine s | ratio |\n|---|---|---|---|")
    for name, py, en in rows:
        print(f"| {name} | {py:.3f} | {en:.3f} | {py / en:.3f} |")

    setup = (f"import numpy as np, ksr\nimport sys\nsys.path.insert(0, {str(ROOT / 'bench')!r})\n"
             f"from python_package_bench import hall_seats\n"
             f"a = ksr.Array(ksr.Design.load({str(DESIGN)!r}))\nt = hall_seats({seats})\n")
    before = child_peak(setup)
    after = child_peak(setup + "r = ksr.predict(a, t)\n")
    result_mb = seats * (4 * 21 * 8 + 3 * 8 + 4) / 1e6
    print(f"\nPeak memory, {seats} seats: Python {after / 1024:.0f} MiB ({before / 1024:.0f} MiB before the call, "
          f"results {result_mb:.0f} MB); the engine alone {en_peak / 1024:.0f} MiB")
    delays = cancel_delays(5)
    print(f"Ctrl-C in auto-splay: KeyboardInterrupt after {1000 * min(delays):.1f} .. {1000 * max(delays):.1f} ms "
          f"({len(delays)} runs)")


if __name__ == "__main__":
    main()
