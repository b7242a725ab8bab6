#!/usr/bin/python3
"""Auto-splay for a floor and a balcony above its rear: a 16-box long-throw
array trimmed at 14 m, the floor from 4 m to 32 m, the balcony from 20 m to
34 m rising from 7 m to 9.5 m. Prints the proposal and its figures per zone
and draws the side view and the level against distance per octave.

    PYTHONPATH=build/native/python /usr/bin/python3 examples/python/balcony_splay.py [PICTURE.png]
"""

import pathlib
import sys

import ksr

ROOT = pathlib.Path(__file__).resolve().parents[2]


def main():
    picture = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "balcony_splay.png")
    design = ksr.Design.load(ROOT / "host" / "examples" / "ksr16_long_throw.json")
    zones = [ksr.Zone(4, 32, 0, 0), ksr.Zone(20, 34, 7, 9.5)]

    def progress(fraction):
        print(f"\r{100 * fraction:5.1f} %", end="", file=sys.stderr, flush=True)

    result = ksr.auto_splay(design, trim=14, zones=zones, slope=-1, progress=progress)
    print(file=sys.stderr)
    print(f"Proposal: grid {result.grid_elevation:g} deg, splays {' '.join(f'{s:g}' for s in result.splays)}")
    print(f"Evenness 1-8 kHz: {result.summary:.2f} dB (input {result.baselines['input']:.2f}, constant curvature "
          f"{result.baselines['constant_curvature']:.2f}, equal share {result.baselines['equal_share']:.2f})")
    for name, zone in zip(["floor", "balcony"], result.zones):
        print(f"  {name:8s} evenness {zone['summary']:.2f} dB, {zone['offset']:+.2f} dB against the target, "
              f"{100 * zone['within_3db']:.0f} % within 3 dB")
    for statement in result.unreached:
        print(f"Not reached: {statement}")
    result.design.save(picture.with_suffix(".json"))
    result.draw(picture)
    print(f"Wrote {picture.with_suffix('.json')}\nDrew {picture}")


if __name__ == "__main__":
    main()
