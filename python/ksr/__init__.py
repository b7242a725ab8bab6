"""The KSR line-array model for Python scripts and notebooks.

Every acoustic answer comes from the module (libksr.so, shipped in this
folder) through its exports, driven by the same host engine as ksrhost:
predictions and maps equal ksrhost's to the last bit. Units: metres,
degrees, Hz, dB; z is up. See docs/python.md.
"""

import os as _os

from . import _ksr
from ._ksr import (Air, Array, Design, InputError, Scene, Zone, a_weighting, band_centres, bands, box_types,
                   info, module_path)

__version__ = _ksr.__version__
__all__ = ["Air", "Array", "Design", "InputError", "Scene", "Zone", "Prediction", "SectionMap", "PlaneMap",
           "SplayResult", "a_weighting", "auto_splay", "band_centres", "bands", "box_types", "export_sofa", "info",
           "load_module",
           "module_path", "plane_map", "predict", "section_map"]

_MODULE_BESIDE = _os.path.join(_os.path.dirname(_os.path.abspath(__file__)), "libksr.so")
_ksr._set_module_path(_os.environ.get("KSR_MODULE") or _MODULE_BESIDE)


def load_module(path):
    """Takes another module file instead of the libksr.so shipped here; call it before the first prediction."""
    _ksr._set_module_path(_os.path.abspath(path))


class _Result:
    """Fields of a result, each an attribute."""

    def __init__(self, fields):
        self.__dict__.update(fields)

    def __repr__(self):
        shown = ", ".join(f"{k}={_describe(v)}" for k, v in self.__dict__.items())
        return f"{type(self).__name__}({shown})"


def _describe(value):
    shape = getattr(value, "shape", None)
    if shape is not None:
        return f"<{value.dtype} array {shape}>"
    if isinstance(value, dict):
        return "{" + ", ".join(f"{k!r}: {_describe(v)}" for k, v in value.items()) + "}"
    return repr(value)


class Prediction(_Result):
    """What predict answers for n seats and c components of all arrays.

    sums:       {"power", "complex", "tone"} -> (n, 21) float64 arrays, dB
    a_weighted: the same names -> (n,) float64 arrays, dB(A)
    tone_phase: (n, 21) the phase of the tone sum, radians
    array_distance: (n, arrays) float32, metres from each array's reference point
    component_array, component_number, silent: (c,) each component's array
        (0-based), its number in that array (1-based) and whether it is a box
        type without measured data
    With components=True also level and phase (n, c, 21) float32 (dB and
    radians; NaN for a silent component), delay (n, c) float32 seconds and
    component_distance (n, c) float32 metres.
    notes: what the module changed of the air.
    """


class SectionMap(_Result):
    """A vertical section through the first array along its aim and an audience line.

    level (rows, columns) dB, rows from the lowest height, columns from the
    nearest distance; distance (columns,), height (rows,) metres; seats
    (rows, columns, 3) float32 host metres; line_level, line_along,
    line_along_aim (points,), line_seats (points, 3); section_range and
    line_range (min, max) as ksrhost map prints them; boxes; quantity; unit.
    """


class PlaneMap(_Result):
    """The level in plan over the audience areas at ear height.

    level (m,) dB, seats (m, 3) float32, area (m,) 0-based, column and row
    (m,) grid node indices (node (i, j) at (i * step, j * step)); grid;
    statistics over all seats and area_statistics per area (mean,
    standard_deviation, median, p10, p90, spread, within_3db, minimum,
    maximum, seats), as ksrhost map --plane prints them.
    """

    def image(self, area=None):
        """The levels as a (rows, columns) grid over the whole plan, NaN where no seat lies (one area or all)."""
        import numpy
        g = self.grid
        grid = numpy.full((g["rows"], g["columns"]), numpy.nan)
        chosen = slice(None) if area is None else self.area == area
        grid[self.row[chosen] - g["first_row"], self.column[chosen] - g["first_column"]] = self.level[chosen]
        return grid

    def extent(self):
        """(x0, x1, y0, y1) of image()'s cells, metres, for matplotlib's imshow."""
        g = self.grid
        s = g["step"]
        return ((g["first_column"] - 0.5) * s, (g["first_column"] + g["columns"] - 0.5) * s,
                (g["first_row"] - 0.5) * s, (g["first_row"] + g["rows"] - 0.5) * s)


class SplayResult(_Result):
    """An auto-splay proposal and its figures.

    design: the proposed ksr.Design; grid_elevation and splays (degrees);
    summary (dB, the mean over 1-8 kHz of the level's deviation; lower is
    more even); mean_level; zones: per zone {summary, offset, fitted_slope,
    spread_90_10, within_3db, mean_level}; baselines; unreached; evaluations;
    seconds; design_json and report as ksrhost design splay writes them.
    """

    def draw(self, path):
        """The side view and the level against distance per octave, as a PNG (matplotlib)."""
        _ksr._draw_splay(self.picture_json, _os.fspath(path))


def predict(arrays, seats, air=None, components=False, strict=False):
    """Every array's sums at each seat, as ksrhost predict computes them.

    arrays: an Array, a list of them or a Scene; seats: (n, 3) host metres;
    air: a ksr.Air (default the scene's, else the module's defaults). strict
    refuses a design that departs from the design rules.
    """
    return Prediction(_ksr._predict(arrays, seats, air, components, strict))


def section_map(arrays, distance=(-2, 40), height=None, grid=(200, 100), line=None, line_points=200, band="A",
                sum="complex", air=None):
    """ksrhost map's section and audience line.

    distance (from, to) metres along the first array's aim; height (from, to)
    host z, default the floor to 4 m above the arrays; grid (columns, rows);
    line ((x, y, z), (x, y, z)), default 1.2 m above z = 0 along the aim;
    band "A" or 1..21; sum "complex", "tone" or "power".
    """
    return SectionMap(_ksr._section_map(arrays, distance, height, grid, line, line_points, band, sum, air))


def plane_map(arrays, resolution=0.5, areas=None, ear_height=1.2, band="A", sum="complex", air=None):
    """ksrhost map --plane: the scene's audience areas and the rectangles areas [(x0, x1, y0, y1[, z]), ...]."""
    return PlaneMap(_ksr._plane_map(arrays, resolution, areas, ear_height, band, sum, air))


def auto_splay(design=None, trim=None, zones=None, audience=None, floor=None, ear_height=1.2, slope=0,
               allow_zero=False, max_step=2, shade=False, progress=None, scene=None, array=None):
    """ksrhost design splay: the grid elevation and splays (and with shade the gains) for an audience.

    The audience: zones=[ksr.Zone(near, far, z_near, z_far, weight=None), ...],
    or audience=(near, far) with floor=(z_near, z_far), or a Scene with the
    name of its array. progress(fraction) is called now and then; an
    exception it raises, or Ctrl-C, stops the search and is raised.
    """
    return SplayResult(_ksr._auto_splay(design, trim, zones, audience, floor, ear_height, slope, allow_zero, max_step,
                                        shade, progress, scene, array))


def export_sofa(what, path, filter_gain=None, filter_phase=None):
    """Writes directivity as an AES69 (SOFA) file, as ksrhost data export does.

    what: a box type id (0..9; types without measured data are refused) ->
        FreeFieldDirectivityTF 1.1, the pressure at 1 m over the 5 degree
        sphere in the 21 bands;
    "all" -> one such file per box type with data into the existing folder
        path; returns the paths written;
    an Array -> GeneralTF-E 1.0, one emitter per box at its place, with its
        type, gain and the filter filter_gain (21 values, dB) and filter_phase
        (21 values, degrees) applied; flat when not given.
    Each file replaces the old one only when it is whole (see docs/sofa.md).
    """
    path = _os.fspath(path)
    if isinstance(what, Array):
        _ksr._export_sofa_array(what, path, filter_gain, filter_phase)
        return path
    if filter_gain is not None or filter_phase is not None:
        raise InputError("filter_gain, filter_phase: a filter goes with an Array, not a box type")
    if isinstance(what, str) and what == "all":
        return _ksr._export_sofa_all_types(path)
    if isinstance(what, bool) or not isinstance(what, int):
        raise InputError(f"what: expected a box type id, \"all\" or an Array, got {what!r}")
    _ksr._export_sofa_type(what, path)
    return path
