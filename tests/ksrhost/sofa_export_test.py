#!/usr/bin/python3
"""ksrhost data export --sofa, read back by two readers that share no code
with the writer: Debian's python3-netcdf4 and ncdump -h of netcdf-bin. The
values are compared with the module itself, loaded with ctypes and asked as
a host asks (CI_GetCompFR at a seat in the receiver's direction,
CI_GetCompPosition3fv for the emitters).

    sofa_export_test.py --ksrhost PATH --module libksr.so [unittest args]
"""

import argparse
import ctypes
import json
import math
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import unittest

import netCDF4
import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "host", "examples")

KSRHOST = None
MODULE = None

BANDS = 21
POLAR_STEPS, AZIMUTH_STEPS = 37, 72
RECEIVERS = POLAR_STEPS * AZIMUTH_STEPS
TYPES_WITH_DATA = range(8)
P0 = 20e-6

# ---------------------------------------------------------------------------
# The conventions' requirements, from the published convention tables
# (SOFA 2.1: FreeFieldDirectivityTF 1.1 and GeneralTF-E 1.0). A value of None
# means "present and not empty"; a string is the value the convention fixes.
# Dimensions: a number is the size the convention fixes; a letter is a size
# the file chooses. Variables: their dimensions and their attributes; every
# variable is double.

COMMON_GLOBALS = {
    "Conventions": "SOFA", "Version": "2.1", "Title": None, "DateCreated": None, "DateModified": None,
    "APIName": None, "APIVersion": None, "AuthorContact": None, "Organization": None, "License": None,
    "RoomType": "free field",
}

CONVENTIONS = {
    "FreeFieldDirectivityTF": {
        "globals": dict(COMMON_GLOBALS, SOFAConventions="FreeFieldDirectivityTF", SOFAConventionsVersion="1.1",
                        DataType="TF", DatabaseName=None, SourceType=None, SourceManufacturer=None),
        "dimensions": {"M": 1, "R": RECEIVERS, "E": 1, "N": BANDS, "C": 3, "I": 1},
        "variables": {
            "ListenerPosition": (("I", "C"), {"Type": "cartesian", "Units": "metre"}),
            "ListenerView": (("I", "C"), {"Type": "cartesian", "Units": "metre"}),
            "ListenerUp": (("I", "C"), {}),
            "ReceiverPosition": (("R", "C"), {"Type": "spherical", "Units": "degree, degree, metre"}),
            "SourcePosition": (("I", "C"), {"Type": "cartesian", "Units": "metre", "Reference": None}),
            "SourceView": (("I", "C"), {"Type": "cartesian", "Units": "metre", "Reference": None}),
            "SourceUp": (("I", "C"), {"Reference": None}),
            "EmitterPosition": (("E", "C"), {"Type": "cartesian", "Units": "metre"}),
            "N": (("N",), {"LongName": "frequency", "Units": "hertz"}),
            "Data.Real": (("M", "R", "N"), {}),
            "Data.Imag": (("M", "R", "N"), {}),
        },
    },
    "GeneralTF-E": {
        "globals": dict(COMMON_GLOBALS, SOFAConventions="GeneralTF-E", SOFAConventionsVersion="1.0",
                        DataType="TF-E"),
        "dimensions": {"M": 1, "R": RECEIVERS, "E": "E", "N": BANDS, "C": 3, "I": 1},
        "variables": {
            "ListenerPosition": (("I", "C"), {"Type": "cartesian", "Units": "metre"}),
            # The convention lets ReceiverPosition be of either type; ours is
            # the box files' sphere.
            "ReceiverPosition": (("R", "C"), {"Type": "spherical", "Units": "degree, degree, metre"}),
            "SourcePosition": (("I", "C"), {"Type": None, "Units": None}),
            "EmitterPosition": (("E", "C"), {"Type": "cartesian", "Units": "metre"}),
            "N": (("N",), {"LongName": "frequency", "Units": "hertz"}),
            "Data.Real": (("M", "R", "N", "E"), {}),
            "Data.Imag": (("M", "R", "N", "E"), {}),
        },
    },
}


def ncdump_header(path):
    """Dimensions, variables (type, dimensions, attributes) and global
    attributes as ncdump -h prints them."""
    text = subprocess.run(["ncdump", "-h", path], capture_output=True, text=True, check=True).stdout
    dims, variables, globals_ = {}, {}, {}
    section = None
    for line in text.splitlines():
        stripped = line.strip()
        if stripped == "dimensions:":
            section = "dimensions"
        elif stripped == "variables:":
            section = "variables"
        elif stripped.startswith("// global attributes"):
            section = "globals"
        elif section == "dimensions" and (m := re.match(r"(\S+) = (\d+) ;", stripped)):
            dims[m.group(1)] = int(m.group(2))
        elif section == "variables" and (m := re.match(r"(\w+) ([\w.]+)\(([^)]*)\) ;", stripped)):
            variables[m.group(2)] = {"type": m.group(1), "dims": tuple(d.strip() for d in m.group(3).split(",")),
                                     "attrs": {}}
        elif section == "variables" and (m := re.match(r'([\w.]+):(\w+) = "(.*)" ;', stripped)):
            variables[m.group(1)]["attrs"][m.group(2)] = m.group(3)
        elif section == "globals" and (m := re.match(r':(\w+) = "(.*)" ;', stripped)):
            globals_[m.group(1)] = m.group(2)
    return dims, variables, globals_


# ---------------------------------------------------------------------------
# The module, asked as a host asks.

class SetupBox(ctypes.Structure):
    _fields_ = [("boxType", ctypes.c_int32), ("boxElevation", ctypes.c_float), ("boxGain", ctypes.c_float)]


class SetupRecord(ctypes.Structure):
    _fields_ = [("version", ctypes.c_int32), ("boxCount", ctypes.c_int32), ("gridElevation", ctypes.c_float),
                ("hostValue", ctypes.c_int32), ("boxes", SetupBox * 16), ("groundStacked", ctypes.c_int32)]


Float3 = ctypes.c_float * 3
Float21 = ctypes.c_float * BANDS


class Module:
    """One array instance of libksr.so with air absorption off."""

    def __init__(self, record=None, position=(0, 0, 0), angles=(0, 0, 0)):
        self.x = ctypes.CDLL(MODULE)
        self.x.CI_GetCompDistance.restype = ctypes.c_float
        one = ctypes.c_int32(1)
        self.x.DLLSetFlag(1, ctypes.byref(one))
        self.id = self.x.CI_GetFreeID()
        assert self.id > 0 and self.x.CI_MakeCurrent(self.id) == 0
        if record is not None:
            assert self.x.IP_SetValue(1, ctypes.byref(record)) == 0
        assert self.x.CI_SetLspkPosition3fv(Float3(*position)) == 0
        assert self.x.CI_SetLspkAngles3fv(Float3(*angles)) == 0

    def close(self):
        self.x.CI_MakeCurrent(self.id)
        self.x.CI_Release()

    def components(self):
        return self.x.CI_GetComponents()

    def position(self, component):
        out = Float3()
        assert self.x.CI_GetCompPosition3fv(component, out) == 0
        return list(out)

    def on_axis(self, component):
        out = ctypes.c_float()
        levels = []
        for band in range(1, BANDS + 1):
            assert self.x.CI_GetCompSPL1m(component, band, ctypes.byref(out)) == 0
            levels.append(out.value)
        return numpy.array(levels)

    def response(self, component, seat):
        """Levels (dB) and phases at the seat, with the spreading loss taken
        back out: the level at 1 m in the seat's direction."""
        self.x.CI_MakeCurrent(self.id)
        assert self.x.CI_SetSeatPosition3fv(Float3(*seat)) == 0
        level, phase, delay = Float21(), Float21(), ctypes.c_float()
        assert self.x.CI_GetCompFR(component, level, phase, ctypes.byref(delay)) == 0
        distance = self.x.CI_GetCompDistance(component)
        return numpy.array(level) + 20 * math.log10(distance), numpy.array(phase)


def record_of(types, gains=None, elevations=None, grid=0.0):
    record = SetupRecord(version=52, boxCount=len(types), gridElevation=grid, hostValue=1)
    for i in range(16):
        t = types[i] if i < len(types) else 5
        g = gains[i] if gains and i < len(gains) else 0.0
        e = elevations[i] if elevations and i < len(elevations) else grid
        record.boxes[i] = SetupBox(t, e, g)
    return record


def host_from_sofa(v):
    return [v[1], -v[0], v[2]]


def sofa_from_host(v):
    return [-v[1], v[0], v[2]]


def unit_of(azimuth, elevation):
    a, e = math.radians(azimuth), math.radians(elevation)
    return [math.cos(e) * math.cos(a), math.cos(e) * math.sin(a), math.sin(e)]


def balloon_unit(polar, azimuth):
    """SOFA unit vector of a balloon direction (degrees)."""
    t, p = math.radians(polar), math.radians(azimuth)
    return [math.cos(t), math.sin(t) * math.cos(p), math.sin(t) * math.sin(p)]


def levels_of(data):
    return 20 * numpy.log10(data / P0)


def run(*args, limit=None):
    def lower_file_size_limit():
        # A write past the limit fails with EFBIG instead of ending the program.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    # In the sanitizer build this test runs behind the sanitizer's runtime,
    # which ksrhost (instrumented itself) neither needs nor gets.
    environment = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}
    result = subprocess.run([KSRHOST] + [str(a) for a in args], capture_output=True, text=True, timeout=300,
                            env=environment, preexec_fn=lower_file_size_limit if limit else None)
    return result.returncode, result.stdout, result.stderr


class SofaCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="ksr_sofa_")
        cls.folder = cls.scratch.name
        status, out, err = run("data", "export", "--all-types", cls.folder)
        assert status == 0, err
        cls.array_path = os.path.join(cls.folder, "array.sofa")
        # A placed, turned and raised array of mixed gains: nothing lines up
        # with an axis by chance.
        cls.design_path = os.path.join(cls.folder, "mixed8.json")
        with open(cls.design_path, "w") as f:
            json.dump(ARRAY_DESIGN, f)
        status, out, err = run("data", "export", cls.design_path, "--sofa", cls.array_path,
                               "--array-position", ",".join(map(str, ARRAY_POSITION)),
                               "--array-angles", ",".join(map(str, ARRAY_ANGLES)))
        assert status == 0, err

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def type_path(self, type_id):
        names = ["KSR516_Standard", "KSR516_FIR-Curve", "KSR527_Standard", "KSR527_FIR-Curve",
                 "KSR51-V_Standard", "KSR51-V_FIR-Curve", "KSR52-V_Standard", "KSR52-V_FIR-Curve"]
        return os.path.join(self.folder, names[type_id] + ".sofa")


class Conventions(SofaCase):
    """Every mandatory attribute, dimension and variable of each convention,
    with its shape, type and units, by both readers."""

    def check(self, path, convention):
        wanted = CONVENTIONS[convention]
        with netCDF4.Dataset(path) as f:
            self.assertEqual(f.data_model, "NETCDF4")
            for name, value in wanted["globals"].items():
                with self.subTest(reader="netCDF4", attribute=name):
                    self.assertIn(name, f.ncattrs())
                    actual = f.getncattr(name)
                    self.assertIsInstance(actual, str)
                    self.assertTrue(actual.strip())
                    if value is not None:
                        self.assertEqual(actual, value)
            sizes = {}
            for name, size in wanted["dimensions"].items():
                with self.subTest(reader="netCDF4", dimension=name):
                    self.assertIn(name, f.dimensions)
                    sizes[name] = len(f.dimensions[name])
                    if isinstance(size, int):
                        self.assertEqual(sizes[name], size)
            for name, (dims, attrs) in wanted["variables"].items():
                with self.subTest(reader="netCDF4", variable=name):
                    self.assertIn(name, f.variables)
                    v = f.variables[name]
                    self.assertEqual(v.dimensions, dims)
                    self.assertEqual(v.dtype, numpy.float64)
                    self.assertEqual(v.shape, tuple(sizes[d] for d in dims))
                    for attr, value in attrs.items():
                        self.assertIn(attr, v.ncattrs())
                        self.assertTrue(v.getncattr(attr).strip())
                        if value is not None:
                            self.assertEqual(v.getncattr(attr), value)
            dates = [f.getncattr(n) for n in ("DateCreated", "DateModified")]
            for date in dates:
                self.assertRegex(date, r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")

        dims, variables, globals_ = ncdump_header(path)
        for name, value in wanted["globals"].items():
            with self.subTest(reader="ncdump", attribute=name):
                self.assertIn(name, globals_)
                if value is not None:
                    self.assertEqual(globals_[name], value)
        for name, size in wanted["dimensions"].items():
            with self.subTest(reader="ncdump", dimension=name):
                self.assertIn(name, dims)
                if isinstance(size, int):
                    self.assertEqual(dims[name], size)
        for name, (wanted_dims, attrs) in wanted["variables"].items():
            with self.subTest(reader="ncdump", variable=name):
                self.assertIn(name, variables)
                self.assertEqual(variables[name]["type"], "double")
                self.assertEqual(variables[name]["dims"], wanted_dims)
                for attr, value in attrs.items():
                    self.assertIn(attr, variables[name]["attrs"])
                    if value is not None:
                        self.assertEqual(variables[name]["attrs"][attr], value)

    def test_box_type_files(self):
        for type_id in TYPES_WITH_DATA:
            with self.subTest(type=type_id):
                self.check(self.type_path(type_id), "FreeFieldDirectivityTF")

    def test_array_file(self):
        self.check(self.array_path, "GeneralTF-E")

    def test_description_names_the_box_and_its_preset(self):
        cases = [(0, "KSR516", "Standard"), (1, "KSR516", "FIR Curve"), (5, "KSR51 V", "FIR Curve"),
                 (6, "KSR52 V", "Standard")]
        for type_id, model, preset in cases:
            with netCDF4.Dataset(self.type_path(type_id)) as f:
                self.assertIn(model, f.Description)
                self.assertIn("preset " + preset, f.Description)
                self.assertIn("type %d" % type_id, f.Description)

    def test_frequencies_are_the_band_centres(self):
        wanted = [62.5 * 2 ** ((band + 1) / 3) for band in range(1, BANDS + 1)]
        for path in (self.type_path(0), self.array_path):
            with netCDF4.Dataset(path) as f:
                numpy.testing.assert_allclose(f["N"][:], wanted, rtol=1e-12)
                self.assertAlmostEqual(float(f["N"][0]), 99.21, places=2)
                self.assertAlmostEqual(float(f["N"][20]), 10079.37, places=2)


class BoxValues(SofaCase):
    """Every value of each box-type file equals the module's answer for a
    seat 10 m away in the receiver's direction, band by band."""

    def test_every_direction_and_band_equals_the_module(self):
        for type_id in TYPES_WITH_DATA:
            with self.subTest(type=type_id):
                with netCDF4.Dataset(self.type_path(type_id)) as f:
                    real = numpy.array(f["Data.Real"][0])
                    imag = numpy.array(f["Data.Imag"][0])
                    receivers = numpy.array(f["ReceiverPosition"][:])
                self.assertTrue(numpy.all(imag == 0.0))
                self.assertTrue(numpy.all(real > 0.0))
                file_levels = levels_of(real)
                module = Module(record_of([type_id] * 4))
                try:
                    origin = module.position(1)
                    on_axis = module.on_axis(1)
                    worst = 0.0
                    for p in range(POLAR_STEPS):
                        for a in range(AZIMUTH_STEPS):
                            r = p * AZIMUTH_STEPS + a
                            # The receiver's stated direction is the balloon's.
                            numpy.testing.assert_allclose(
                                unit_of(receivers[r][0], receivers[r][1]), balloon_unit(5 * p, 5 * a), atol=1e-12)
                            self.assertEqual(receivers[r][2], 1.0)
                            if p == 0:
                                # On axis every azimuth is the on-axis level.
                                numpy.testing.assert_allclose(file_levels[r], on_axis, atol=1e-4)
                                continue
                            polar = 5 * p if p < 36 else 179.9
                            d = host_from_sofa(balloon_unit(polar, 5 * a))
                            seat = [origin[i] + 10 * d[i] for i in range(3)]
                            level, phase = module.response(1, seat)
                            self.assertTrue(numpy.all(phase == 0.0))
                            if p == 36:
                                # Straight behind every azimuth is the same
                                # direction; 0.1 degree off it the module
                                # blends row 36 with a little of row 35.
                                w = 179.9 / 5 - 35
                                row35 = file_levels[35 * AZIMUTH_STEPS + a]
                                level = (level - (1 - w) * row35) / w
                            worst = max(worst, float(numpy.max(numpy.abs(level - file_levels[r]))))
                    print("type %d: worst difference from the module %.2g dB over %d directions x %d bands"
                          % (type_id, worst, RECEIVERS - AZIMUTH_STEPS, BANDS), file=sys.stderr)
                    self.assertLess(worst, 5e-4)
                finally:
                    module.close()

    def test_box_type_without_data_is_refused(self):
        path = os.path.join(self.folder, "none.sofa")
        for type_text, words in (("8", "KB340"), ("9", "KBS450"), ("10", "0..9"), ("-1", "0..9"), ("2.5", "0..9"),
                                 ("nan", "--type")):
            with self.subTest(type=type_text):
                status, _, err = run("data", "export", "--type", type_text, "--sofa", path)
                self.assertEqual(status, 1, err)
                self.assertIn(words, err)
                self.assertFalse(os.path.exists(path))


class Directions(SofaCase):
    """A seat straight below the box and one to its left land on the
    receivers the frames promise, with the module's level there."""

    CASES = [
        # name, host direction from the box, SOFA (azimuth, elevation), balloon (polar, azimuth) steps
        ("below", [0, 0, -1], (0.0, -90.0), (18, 54)),
        ("left", [1, 0, 0], (90.0, 0.0), (18, 0)),
        ("front", [0, -1, 0], (0.0, 0.0), (0, 0)),
        ("above", [0, 0, 1], (0.0, 90.0), (18, 18)),
    ]

    def test_box_type_file(self):
        with netCDF4.Dataset(self.type_path(2)) as f:
            receivers = numpy.array(f["ReceiverPosition"][:])
            levels = levels_of(numpy.array(f["Data.Real"][0]))
        module = Module(record_of([2] * 4))
        try:
            origin = module.position(1)
            for name, host, (azimuth, elevation), (p, a) in self.CASES:
                with self.subTest(seat=name):
                    r = p * AZIMUTH_STEPS + a
                    self.assertAlmostEqual(receivers[r][1], elevation, places=9)
                    if abs(elevation) < 90:
                        self.assertAlmostEqual(receivers[r][0], azimuth, places=9)
                    # The receiver nearest the seat's SOFA direction is that one.
                    want = numpy.array(sofa_from_host(host))
                    units = numpy.array([unit_of(az, el) for az, el, _ in receivers])
                    self.assertAlmostEqual(float(numpy.max(units @ want)), 1.0, places=12)
                    self.assertAlmostEqual(float(units[r] @ want), 1.0, places=12)
                    seat = [origin[i] + 4 * host[i] for i in range(3)]
                    level, _ = module.response(1, seat)
                    numpy.testing.assert_allclose(level, levels[r], atol=1e-3)
        finally:
            module.close()

    def test_array_file(self):
        """Below and left of each box of the placed array, in the host frame."""
        with netCDF4.Dataset(self.array_path) as f:
            real = numpy.array(f["Data.Real"][0])
            receivers = numpy.array(f["ReceiverPosition"][:])
        design = Module(array_record(), position=ARRAY_POSITION, angles=ARRAY_ANGLES)
        try:
            for name, host, (azimuth, elevation), (p, a) in self.CASES[:2]:
                r = p * AZIMUTH_STEPS + a
                self.assertAlmostEqual(receivers[r][1], elevation, places=9)
                for e in range(real.shape[2]):
                    with self.subTest(seat=name, box=e + 1):
                        origin = design.position(e + 1)
                        level, _ = design.response(e + 1, [origin[i] + 4 * host[i] for i in range(3)])
                        numpy.testing.assert_allclose(level, levels_of(real[r, :, e]), atol=1e-3)
        finally:
            design.close()


# A flown array of mixed types and gains, each box at its absolute elevation
# (whole degrees: the design's difference angles and the record agree exactly).
ARRAY_DESIGN = {
    "boxCount": 8, "gridElevation": -3, "groundStacked": 0, "hostValue": 1,
    "boxes": [{"type": t, "elevation": e, "gain": g} for t, e, g in zip(
        [6, 6, 7, 4, 4, 5, 4, 5], [-3, -4, -6, -9, -13, -18, -24, -31], [0, 0, -1, -1.5, -2, -3, -4, -6])],
}
ARRAY_POSITION, ARRAY_ANGLES = (3, -2, 8), (20, -5, 0)


def array_record():
    """ARRAY_DESIGN as a host hands it to the module (the record's gain is
    the dialog's negated)."""
    boxes = ARRAY_DESIGN["boxes"]
    return record_of([b["type"] for b in boxes], gains=[-b["gain"] for b in boxes],
                     elevations=[b["elevation"] for b in boxes], grid=ARRAY_DESIGN["gridElevation"])


class ArrayValues(SofaCase):
    """The array file's emitters are the module's components, and its values
    the module's responses in each direction."""

    def setUp(self):
        self.module = Module(array_record(), position=ARRAY_POSITION, angles=ARRAY_ANGLES)

    def tearDown(self):
        self.module.close()

    def test_emitters_are_the_module_components(self):
        with netCDF4.Dataset(self.array_path) as f:
            positions = numpy.array(f["EmitterPosition"][:])
            self.assertEqual(len(f.dimensions["E"]), self.module.components())
            self.assertIn("8 boxes", f.SourceType)
        self.assertEqual(len(positions), 8)
        for e in range(len(positions)):
            with self.subTest(component=e + 1):
                host = [float(ctypes.c_float(v).value) for v in self.module.position(e + 1)]
                self.assertEqual(list(positions[e]), sofa_from_host(host))

    def test_values_equal_the_module_in_every_seventh_direction(self):
        with netCDF4.Dataset(self.array_path) as f:
            real = numpy.array(f["Data.Real"][0])
            imag = numpy.array(f["Data.Imag"][0])
            receivers = numpy.array(f["ReceiverPosition"][:])
        self.assertTrue(numpy.all(imag == 0.0))
        worst, compared = 0.0, 0
        for r in range(0, RECEIVERS, 7):
            d = host_from_sofa(unit_of(receivers[r][0], receivers[r][1]))
            for e in range(real.shape[2]):
                origin = self.module.position(e + 1)
                level, phase = self.module.response(e + 1, [origin[i] + 10 * d[i] for i in range(3)])
                self.assertTrue(numpy.all(phase == 0.0))
                difference = numpy.abs(level - levels_of(real[r, :, e]))
                worst = max(worst, float(numpy.max(difference)))
                compared += 1
        print("array: worst difference from the module %.2g dB over %d direction x box pairs x %d bands"
              % (worst, compared, BANDS), file=sys.stderr)
        self.assertGreater(compared, 3000)
        self.assertLess(worst, 5e-4)


class FailedWrites(SofaCase):
    """A write that fails leaves the previous file byte for byte and no
    temporary file; the error names the file; the exit status is 2."""

    def test_a_write_that_fails_midway_keeps_the_old_file(self):
        for args in (["--type", "3"], [self.design_path]):
            with self.subTest(args=args[0]):
                with tempfile.TemporaryDirectory() as folder:
                    path = os.path.join(folder, "kept.sofa")
                    old = b"the previous file\n" * 100
                    with open(path, "wb") as f:
                        f.write(old)
                    # 64 KiB: the netCDF file outgrows it long before it ends.
                    status, _, err = run("data", "export", *args, "--sofa", path, limit=65536)
                    self.assertEqual(status, 2, err)
                    self.assertIn("cannot write '%s'" % path, err)
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), old)
                    self.assertEqual(os.listdir(folder), ["kept.sofa"])

    def test_bad_targets(self):
        with tempfile.TemporaryDirectory() as folder:
            cases = [
                (["--type", "0", "--sofa", os.path.join(folder, "missing", "x.sofa")], 2, "missing"),
                (["--type", "0", "--sofa", folder], 2, "folder"),
                (["--type", "0", "--sofa", "-"], 1, "standard output"),
                (["--type", "0"], 1, "--sofa"),
                (["--all-types", os.path.join(folder, "missing")], 2, "not an existing folder"),
                (["--all-types", folder, "--sofa", os.path.join(folder, "x.sofa")], 1, "--all-types"),
                (["--type", "0", "--all-types", folder], 1, "exactly one"),
                (["--type", "0", "--sofa", os.path.join(folder, "x.sofa"), "--array-angles", "0,0,0"], 1,
                 "--array-angles"),
            ]
            for args, status_wanted, words in cases:
                with self.subTest(args=" ".join(args)):
                    status, _, err = run("data", "export", *args)
                    self.assertEqual(status, status_wanted, err)
                    self.assertIn(words, err)
            self.assertEqual(os.listdir(folder), [])


def main():
    global KSRHOST, MODULE
    parser = argparse.ArgumentParser()
    parser.add_argument("--ksrhost", required=True)
    parser.add_argument("--module", required=True)
    args, rest = parser.parse_known_args()
    KSRHOST, MODULE = os.path.abspath(args.ksrhost), os.path.abspath(args.module)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
