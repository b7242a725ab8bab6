"""The package's predictions, maps and auto-splay equal ksrhost's outputs to
the last bit they carry: components' levels, phases, delays and distances as
the same float32, sums and map levels as the same rounded doubles."""

import json

import numpy as np
import pytest

import ksr
from conftest import decimal, read_csv, run_ksrhost

SUMS = ("power", "complex", "tone")


def seat_grid():
    """Seats over a hall, in front, beside and behind the arrays, at ear height and above."""
    xs, ys, zs = np.meshgrid([-9.5, 0.0, 3.25, 12.0], [-2.0, -7.5, -19.0, -33.3, 4.0], [1.2, 6.5])
    return np.column_stack([xs.ravel(), ys.ravel(), zs.ravel()])


# Each case: a way to make the arrays in Python, the same in ksrhost options, and the air.
CASES = {
    "flown design, placed and in warm air": (
        lambda ex: ksr.Array(ksr.Design.load(ex / "ksr12_flown.json"), position=(1.5, 2, 11), angles=(12, -4, 0)),
        lambda ex: [ex / "ksr12_flown.json", "--array-position", "1.5,2,11", "--array-angles", "12,-4,0",
                    "--temperature", "31", "--humidity", "35"],
        lambda: ksr.Air(temperature=31, humidity=35)),
    "design with silent boxes, default placement": (
        lambda ex: ksr.Array(ksr.Design.load(ex / "ksr8_kb340_top.json")),
        lambda ex: [ex / "ksr8_kb340_top.json"],
        lambda: None),
    "ground stack from an exchange file": (
        lambda ex: ksr.Array(ksr.Design.load(ex / "ksr6_ground_stacked.velt")),
        lambda ex: [ex / "ksr6_ground_stacked.velt", "--no-air-absorption"],
        lambda: ksr.Air(absorption=False)),
    "scene of three arrays": (
        lambda ex: ksr.Scene.load(ex / "hall_left_right.json"),
        lambda ex: [ex / "hall_left_right.json"],
        lambda: None),
}


@pytest.mark.parametrize("case", CASES)
def test_predict_equals_ksrhost_csv(case, examples, tmp_path):
    make, options, air = CASES[case]
    seats = seat_grid()
    seats_file = tmp_path / "seats.csv"
    seats_file.write_text("".join(f"{x!r},{y!r},{z!r}\n" for x, y, z in seats))
    out = tmp_path / "predict.csv"
    run_ksrhost("predict", *options(examples), "--seats", seats_file, "--format", "csv", "-o", out)
    rows = read_csv(out)

    result = ksr.predict(make(examples), seats, air=air(), components=True)
    n, c = len(seats), len(result.component_number)
    assert result.level.shape == (n, c, 21) and result.delay.shape == (n, c)
    assert all(result.sums[s].shape == (n, 21) and result.a_weighted[s].shape == (n,) for s in SUMS)

    checked = 0
    for row in rows:
        s = int(row["seat"]) - 1
        assert np.float32(float(row["x_m"])) == np.float32(seats[s, 0])
        if row["component"] in SUMS:
            kind = row["component"]
            if row["band"] == "A":
                assert float(row["level_db"]) == decimal(result.a_weighted[kind][s], 3)
            else:
                b = int(row["band"]) - 1
                assert float(row["level_db"]) == decimal(result.sums[kind][s, b], 3), (kind, s, b)
                if kind == "tone":
                    assert float(row["phase_rad"]) == decimal(result.tone_phase[s, b], 6)
        else:
            k = np.flatnonzero((result.component_array == int(row["array"]) - 1)
                               & (result.component_number == int(row["component"])))[0]
            b = int(row["band"]) - 1
            if row["level_db"] == "":
                assert result.silent[k] and np.isnan(result.level[s, k, b]) and np.isnan(result.phase[s, k, b])
            else:
                assert not result.silent[k]
                assert np.float32(row["level_db"]) == result.level[s, k, b]
                assert np.float32(row["phase_rad"]) == result.phase[s, k, b]
            assert np.float32(row["delay_s"]) == result.delay[s, k]
            assert np.float32(row["component_distance_m"]) == result.component_distance[s, k]
        checked += 1
    assert checked == n * (c * 21 + 3 * 22)


@pytest.mark.parametrize("case", ["flown design, placed and in warm air", "scene of three arrays"])
@pytest.mark.parametrize("band,sum", [("A", "complex"), ("7", "tone"), ("19", "power")])
def test_section_map_equals_ksrhost_csv(case, band, sum, examples, tmp_path):
    make, options, air = CASES[case]
    prefix = tmp_path / "map"
    run_ksrhost("map", *options(examples), "--grid", "23x11", "--distance", "-3:35", "--line-points", "17",
                "--band", band, "--sum", sum, "-o", prefix)
    section = read_csv(f"{prefix}_section.csv")
    line = read_csv(f"{prefix}_line.csv")

    m = ksr.section_map(make(examples), distance=(-3, 35), grid=(23, 11), line_points=17,
                        band=band if band == "A" else int(band), sum=sum, air=air())
    assert m.level.shape == (11, 23) and m.seats.shape == (11, 23, 3)
    assert [float(r["level_db"]) for r in section] == [decimal(v, 3) for v in m.level.ravel()]
    assert [np.float32(r["x_m"]) for r in section] == list(m.seats[:, :, 0].ravel())
    assert [float(r["along_aim_m"]) for r in section[:23]] == [decimal(v, 4) for v in m.distance]
    assert [float(r["height_m"]) for r in section[::23]] == [decimal(v, 4) for v in m.height]
    assert [float(r["level_db"]) for r in line] == [decimal(v, 3) for v in m.line_level]
    assert [np.float32(r["y_m"]) for r in line] == list(m.line_seats[:, 1])


@pytest.mark.parametrize("resolution", ["0.5", "1.25"])
def test_plane_map_equals_ksrhost_csv_and_summary(resolution, examples, tmp_path):
    prefix = tmp_path / "plan"
    scene = examples / "hall_left_right.json"
    run_ksrhost("map", scene, "--plane", "--resolution", resolution, "--area", "-5:5,-45:-41,2", "-o", prefix)
    rows = read_csv(f"{prefix}_plane.csv")
    summary = json.loads(open(f"{prefix}_plane_summary.json").read())

    m = ksr.plane_map(ksr.Scene.load(scene), resolution=float(resolution), areas=[(-5, 5, -45, -41, 2)])
    assert len(rows) == len(m.level)
    assert [int(r["area"]) - 1 for r in rows] == list(m.area)
    assert [(int(r["column"]), int(r["row"])) for r in rows] == list(zip(m.column, m.row))
    assert [np.float32(r["z_m"]) for r in rows] == list(m.seats[:, 2])
    assert [float(r["level_db"]) for r in rows] == [decimal(v, 3) for v in m.level]
    figures = {"meanDb": "mean", "standardDeviationDb": "standard_deviation", "p10Db": "p10", "p90Db": "p90",
               "medianDb": "median", "spread10To90Db": "spread"}
    for given, ours in [(summary["statistics"], m.statistics)] + list(
            zip([a["statistics"] for a in summary["areas"]], m.area_statistics)):
        assert given["seats"] == ours["seats"]
        for key, name in figures.items():
            assert given[key] == decimal(ours[name], 3), key
        assert given["withinThreeDbOfMedianShare"] == decimal(ours["within_3db"], 4)
    image = m.image()
    assert image.shape == (m.grid["rows"], m.grid["columns"]) and np.isfinite(image).sum() <= len(m.level)


def test_auto_splay_two_zones_equals_ksrhost(examples, tmp_path):
    design = examples / "ksr12_flown.json"
    out, report = tmp_path / "proposal.json", tmp_path / "report.json"
    printed = run_ksrhost("design", "splay", design, "--trim", "10", "--zone", "4:22:0:0", "--zone", "14:30:4:7:9",
                          "--slope", "-1", "-o", out, "--report", report).stdout

    fractions = []
    result = ksr.auto_splay(ksr.Design.load(design), trim=10, zones=[ksr.Zone(4, 22, 0, 0), ksr.Zone(14, 30, 4, 7, 9)],
                            slope=-1, progress=fractions.append)
    assert result.design_json == json.loads(out.read_text())
    theirs = json.loads(report.read_text())
    ours = dict(result.report)
    theirs.pop("seconds"), ours.pop("seconds")
    assert ours == theirs
    assert len(result.zones) == 2
    for z, zone in enumerate(result.zones):
        assert f"Zone {z + 1}: evenness {zone['summary']:.1f} dB" in printed
    assert result.design.to_dict()["gridElevation"] == result.grid_elevation
    assert fractions and fractions == sorted(fractions) and fractions[-1] == 1 and 0 <= fractions[0]
