#!/usr/bin/python3
"""How evenly a flown 12-box array covers a hall's floor as its grid
elevation changes: for each grid from -12 to +2 degrees, the A-weighted level
(complex sum) at every seat of a 24 x 35 m floor, its spread (p90 - p10) and
standard deviation; the figure shows both against the grid, and the level
along the centre line for the best grid and its neighbours.

    PYTHONPATH=build/native/python /usr/bin/python3 examples/python/grid_sweep.py [PICTURE.png]
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import ksr

ROOT = pathlib.Path(__file__).resolve().parents[2]


def main():
    picture = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "grid_sweep.png")
    design = ksr.Design.load(ROOT / "host" / "examples" / "ksr12_flown.json")
    # The floor: 24 m wide, from 5 m to 40 m in front of the array, seats every 0.5 m at ear height.
    x, y = np.meshgrid(np.arange(-12, 12.01, 0.5), -np.arange(5, 40.01, 0.5))
    seats = np.column_stack([x.ravel(), y.ravel(), np.full(x.size, 1.2)])
    centre = np.flatnonzero(seats[:, 0] == 0)

    grids = np.arange(-12, 3)
    spread, deviation, lines = [], [], {}
    for grid in grids:
        design.grid_elevation = grid
        result = ksr.predict(ksr.Array(design, position=(0, 0, 10)), seats)
        level = result.a_weighted["complex"]
        p10, p90 = np.percentile(level, [10, 90])
        spread.append(p90 - p10)
        deviation.append(level.std())
        lines[grid] = level[centre]
        print(f"grid {grid:+3d} deg: spread p90 - p10 {p90 - p10:5.2f} dB, standard deviation {level.std():5.2f} dB, "
              f"mean {level.mean():6.1f} dB(A)")
    best = grids[int(np.argmin(spread))]
    print(f"Most even: grid {best:+d} deg")

    figure, (left, right) = plt.subplots(1, 2, figsize=(11, 4.2), constrained_layout=True)
    left.plot(grids, spread, "o-", label="p90 - p10")
    left.plot(grids, deviation, "s--", label="standard deviation")
    left.axvline(best, color="grey", lw=0.8)
    left.set(xlabel="grid elevation (deg)", ylabel="dB", title="Evenness over the floor (A-weighted, complex sum)")
    left.legend()
    left.grid(alpha=0.3)
    distance = -seats[centre, 1]
    for grid in (best - 3, best, best + 3):
        if grid in lines:
            right.plot(distance, lines[grid], label=f"grid {grid:+d} deg", lw=2 if grid == best else 1)
    right.set(xlabel="distance from the array (m)", ylabel="dB(A)", title="Level along the centre line")
    right.legend()
    right.grid(alpha=0.3)
    figure.savefig(picture, dpi=110)
    print(f"Drew {picture}")


if __name__ == "__main__":
    main()
