"""Bad input raises ksr.InputError (a ValueError) with ksrhost's words, files
that cannot be read or written raise OSError with the reason, and nothing a
caller passes brings the interpreter down."""

import json

import numpy as np
import pytest

import ksr
from conftest import ksrhost_error


@pytest.fixture(scope="module")
def array(examples):
    return ksr.Array(ksr.Design.load(examples / "ksr12_flown.json"))


@pytest.fixture
def files(tmp_path, examples):
    """Broken inputs, written once per test."""
    (tmp_path / "not_json.json").write_text("{\"boxCount\": 12,")
    (tmp_path / "too_many.json").write_text(json.dumps({"boxCount": 40, "boxes": []}))
    (tmp_path / "bad_gain.json").write_text(json.dumps({"boxCount": 4, "boxes": [{"type": 4, "gain": "loud"}]}))
    (tmp_path / "bad_scene.json").write_text(json.dumps(
        {"arrays": [{"design": str(examples / "ksr12_flown.json"), "positionM": [0, 0]}]}))
    (tmp_path / "broken.velt").write_text("not an exchange file\n")
    (tmp_path / "folder.json").mkdir()
    return tmp_path


# (what Python calls, the ksrhost command that fails the same way, which
# words differ: ksrhost's option -> the package's parameter)
SAME_WORDS = [
    ("missing design", lambda f, a: ksr.Design.load(f / "missing.json"),
     lambda f, ex: ["design", "check", f / "missing.json"], OSError, {}),
    ("design not JSON", lambda f, a: ksr.Design.load(f / "not_json.json"),
     lambda f, ex: ["design", "check", f / "not_json.json"], ksr.InputError, {}),
    ("box count 40", lambda f, a: ksr.Design.load(f / "too_many.json"),
     lambda f, ex: ["design", "check", f / "too_many.json"], ksr.InputError, {}),
    ("gain of text", lambda f, a: ksr.Design.load(f / "bad_gain.json"),
     lambda f, ex: ["design", "check", f / "bad_gain.json"], ksr.InputError, {}),
    ("exchange file without data", lambda f, a: ksr.Design.load(f / "broken.velt"),
     lambda f, ex: ["design", "check", f / "broken.velt"], ksr.InputError, {}),
    ("scene position of two numbers", lambda f, a: ksr.Scene.load(f / "bad_scene.json"),
     lambda f, ex: ["predict", f / "bad_scene.json", "--seat", "0,-10,1.2"], ksr.InputError, {}),
    ("seat not a number", lambda f, a: ksr.predict(a, [[np.nan, -10, 1.2]]),
     lambda f, ex: ["predict", ex / "ksr12_flown.json", "--seat", "nan,-10,1.2"], ksr.InputError,
     {"--seat": "seats[0]"}),
    ("seat beyond the venue", lambda f, a: ksr.predict(a, [[0, -10, 1.2], [0, 2e4, 1.2]]),
     lambda f, ex: ["predict", ex / "ksr12_flown.json", "--seat", "0,20000,1.2"], ksr.InputError,
     {"--seat": "seats[1]"}),
    ("temperature infinite", lambda f, a: ksr.Air(temperature=np.inf),
     lambda f, ex: ["predict", ex / "ksr12_flown.json", "--seat", "0,-10,1.2", "--temperature", "inf"],
     ksr.InputError, {"--temperature": "temperature"}),
    ("pressure huge", lambda f, a: ksr.Air(pressure=2e6),
     lambda f, ex: ["predict", ex / "ksr12_flown.json", "--seat", "0,-10,1.2", "--pressure", "2000000"],
     ksr.InputError, {"--pressure": "pressure", "'2000000'": "'2e+06'"}),
    ("array angles beyond a turn", lambda f, a: ksr.Array(a.design, angles=(0, 400, 0)),
     lambda f, ex: ["predict", ex / "ksr12_flown.json", "--seat", "0,-10,1.2", "--array-angles", "0,400,0"],
     ksr.InputError, {"--array-angles": "angles"}),
    ("band 22", lambda f, a: ksr.section_map(a, band=22),
     lambda f, ex: ["map", ex / "ksr12_flown.json", "--band", "22", "-o", f / "m"], ksr.InputError,
     {"--band": "band"}),
    ("section grid of one column", lambda f, a: ksr.section_map(a, grid=(1, 50)),
     lambda f, ex: ["map", ex / "ksr12_flown.json", "--grid", "1x50", "-o", f / "m"], ksr.InputError,
     {"--grid": "grid"}),
    ("distance backwards", lambda f, a: ksr.section_map(a, distance=(30, 5)),
     lambda f, ex: ["map", ex / "ksr12_flown.json", "--distance", "30:5", "-o", f / "m"], ksr.InputError,
     {"--distance": "distance"}),
    ("plan step too fine", lambda f, a: ksr.plane_map(a, resolution=0.01, areas=[(-5, 5, -20, -10)]),
     lambda f, ex: ["map", ex / "ksr12_flown.json", "--plane", "--area", "-5:5,-20:-10", "--resolution", "0.01",
                    "-o", f / "m"], ksr.InputError, {"--resolution": "resolution"}),
    ("zone ending before it starts", lambda f, a: ksr.auto_splay(a.design, trim=10, zones=[ksr.Zone(20, 10)]),
     lambda f, ex: ["design", "splay", ex / "ksr12_flown.json", "--trim", "10", "--zone", "20:10:0:0", "-o",
                    f / "p.json"], ksr.InputError, {}),
    ("seats no box can reach", lambda f, a: ksr.auto_splay(a.design, trim=-30, audience=(1, 5)),
     lambda f, ex: ["design", "splay", ex / "ksr12_flown.json", "--trim", "-30", "--audience", "1:5", "-o",
                    f / "p.json"], ksr.InputError, {}),
    ("design saved into a folder", lambda f, a: a.design.save(f / "folder.json"),
     lambda f, ex: ["velt", "import", ex / "ksr12_flown.velt", "--grid-elevation", "-3"], None, None),
]


@pytest.mark.parametrize("case", SAME_WORDS, ids=[c[0] for c in SAME_WORDS])
def test_errors_in_ksrhosts_words(case, files, examples, array):
    _, call, command, kind, renamed = case
    if kind is None:
        with pytest.raises(OSError, match="folder"):
            call(files, array)
        return
    with pytest.raises(kind) as raised:
        call(files, array)
    words = ksrhost_error(*command(files, examples))
    for option, parameter in renamed.items():
        words = words.replace(option, parameter)
    assert str(raised.value) == words
    assert issubclass(ksr.InputError, ValueError)


# Input that has no ksrhost counterpart: wrong types, shapes and sizes.
REFUSED = [
    ("seats of two columns", lambda a: ksr.predict(a, np.zeros((4, 2))), "expected an (n, 3) array, got shape (4, 2)"),
    ("one flat seat", lambda a: ksr.predict(a, [0, -10, 1.2]), "got shape (3,)"),
    ("no seats", lambda a: ksr.predict(a, np.zeros((0, 3))), "give at least one seat"),
    ("seats of text", lambda a: ksr.predict(a, [["a", "b", "c"]]), "array of numbers, got dtype <U1"),
    ("seats of None", lambda a: ksr.predict(a, None), "array of numbers"),
    ("ragged seats", lambda a: ksr.predict(a, [[0, 1, 2], [3]]), "array of numbers"),
    ("ten million seats", lambda a: ksr.predict(a, np.broadcast_to([0.0, -10, 1.2], (10 ** 7, 3))),
     "10000000 rows, more than"),
    ("components of a million seats of 16 boxes",
     lambda a: ksr.predict([a, a], np.broadcast_to([0.0, -10, 1.2], (10 ** 6, 3)), components=True), "GB"),
    ("arrays of text", lambda a: ksr.predict("hall", [[0, -10, 1.2]]), "expected an Array"),
    ("no arrays", lambda a: ksr.predict([], [[0, -10, 1.2]]), "give at least one array"),
    ("list holding a design", lambda a: ksr.predict([a.design], [[0, -10, 1.2]]), "holding Design"),
    ("air of the wrong kind", lambda a: ksr.predict(a, [[0, -10, 1.2]], air=20), "expected a ksr.Air"),
    ("sum misspelt", lambda a: ksr.section_map(a, sum="complx"), "sum: expected complex, tone or power"),
    ("grid of floats", lambda a: ksr.section_map(a, grid=(20.5, 10)), "two whole numbers"),
    ("line of one end", lambda a: ksr.section_map(a, line=((0, -5, 1.2),)), "expected two points"),
    ("line of NaN", lambda a: ksr.section_map(a, line=((0, -5, np.nan), (0, -30, 1.2))), "three finite numbers"),
    ("line of no length", lambda a: ksr.section_map(a, line=((0, -5, 1), (0, -5, 1))), "the same point"),
    ("line points", lambda a: ksr.section_map(a, line_points=1), "line_points: 1 is outside 2..100000"),
    ("plan without areas", lambda a: ksr.plane_map(a), "no audience area"),
    ("plan area of three numbers", lambda a: ksr.plane_map(a, areas=[(1, 2, 3)]), "rectangles"),
    ("ear height", lambda a: ksr.plane_map(a, areas=[(-5, 5, -20, -10)], ear_height=11), "ear_height"),
    ("design of no boxes", lambda a: ksr.Design(boxes=[]), "box"),
    ("box gain NaN", lambda a: ksr.Design(boxes=[{"type": 4, "gain": float("nan")}] * 4), "gain"),
    ("box type of text", lambda a: ksr.Design(boxes=["KSR51"] * 4), "type"),
    ("grid elevation NaN", lambda a: setattr(ksr.Design(boxes=[4] * 4), "grid_elevation", np.nan),
     "grid_elevation: expected a finite number"),
    ("splay without audience", lambda a: ksr.auto_splay(a.design, trim=10), "give the audience"),
    ("splay zones of tuples", lambda a: ksr.auto_splay(a.design, trim=10, zones=[(5, 20, 0, 0)]), "ksr.Zone"),
    ("nine zones", lambda a: ksr.auto_splay(a.design, trim=10, zones=[ksr.Zone(5, 20)] * 9), "zone"),
    ("zone of NaN", lambda a: ksr.Zone(5, np.nan), "far: expected a finite number, got 'nan'"),
    ("scene array not named", lambda a: ksr.auto_splay(scene=ksr.Scene.load(a.design.source.replace(
        "ksr12_flown.json", "hall_left_right.json")), array="middle"), "middle"),
    ("design path of a number", lambda a: ksr.Design.load(12), "expected a file name"),
]


@pytest.mark.parametrize("case", REFUSED, ids=[c[0] for c in REFUSED])
def test_refused_input(case, array):
    _, call, words = case
    with pytest.raises(ksr.InputError) as raised:
        call(array)
    assert words in str(raised.value)


def test_unwritable_and_unreadable_files_raise_oserror_with_the_reason(tmp_path, array):
    with pytest.raises(OSError, match="missing"):
        array.design.save(tmp_path / "missing" / "design.json")
    with pytest.raises(OSError):
        ksr.Scene.load(tmp_path)
    # A failed save leaves the previous file as it was.
    target = tmp_path / "design.json"
    target.write_text("previous")
    with pytest.raises(ksr.InputError):
        array.design.save(target, version=3)
    assert target.read_text() == "previous"
