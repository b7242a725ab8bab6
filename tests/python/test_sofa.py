"""ksr.export_sofa writes the files ksrhost data export writes: the same
dimensions, variables and values (the dates aside), and the same refusals."""

import netCDF4
import numpy as np
import pytest

import ksr
from conftest import ksrhost_error, run_ksrhost


def contents(path):
    """Every variable's values and every attribute but the dates."""
    with netCDF4.Dataset(path) as f:
        attributes = {k: f.getncattr(k) for k in f.ncattrs() if k not in ("DateCreated", "DateModified")}
        variables = {name: np.array(v[:]) for name, v in f.variables.items()}
        dimensions = {name: len(d) for name, d in f.dimensions.items()}
    return attributes, dimensions, variables


def assert_same_file(ours, theirs):
    a1, d1, v1 = contents(ours)
    a2, d2, v2 = contents(theirs)
    assert a1 == a2
    assert d1 == d2
    assert v1.keys() == v2.keys()
    for name in v1:
        np.testing.assert_array_equal(v1[name], v2[name], err_msg=name)


def test_a_box_type_file_is_ksrhosts(tmp_path):
    run_ksrhost("data", "export", "--type", "4", "--sofa", tmp_path / "theirs.sofa")
    assert ksr.export_sofa(4, tmp_path / "ours.sofa") == str(tmp_path / "ours.sofa")
    assert_same_file(tmp_path / "ours.sofa", tmp_path / "theirs.sofa")


def test_every_box_type_with_data_into_a_folder(tmp_path):
    paths = ksr.export_sofa("all", tmp_path)
    assert len(paths) == 8
    with netCDF4.Dataset(paths[0]) as f:
        assert f.SOFAConventions == "FreeFieldDirectivityTF"
        assert f["Data.Real"].shape == (1, 2664, 21)


def test_an_array_file_is_ksrhosts(tmp_path, examples):
    design = examples / "ksr12_flown.json"
    run_ksrhost("data", "export", design, "--array-position", "3,-2,8", "--array-angles", "20,-4,0", "--sofa",
                tmp_path / "theirs.sofa")
    array = ksr.Array(ksr.Design.load(design), position=(3, -2, 8), angles=(20, -4, 0))
    ksr.export_sofa(array, tmp_path / "ours.sofa")
    assert_same_file(tmp_path / "ours.sofa", tmp_path / "theirs.sofa")


def test_a_filter_reaches_every_box(tmp_path, examples):
    array = ksr.Array(ksr.Design.load(examples / "ksr12_flown.json"), position=(0, 0, 10))
    ksr.export_sofa(array, tmp_path / "flat.sofa")
    gain = [0.0] * 21
    gain[12] = -6.0
    ksr.export_sofa(array, tmp_path / "filtered.sofa", filter_gain=gain)
    with netCDF4.Dataset(tmp_path / "flat.sofa") as flat, netCDF4.Dataset(tmp_path / "filtered.sofa") as filtered:
        ratio = np.array(filtered["Data.Real"][:]) / np.array(flat["Data.Real"][:])
    np.testing.assert_allclose(ratio[:, :, 12, :], 10 ** (-6 / 20), rtol=1e-6)
    np.testing.assert_allclose(np.delete(ratio, 12, axis=2), 1.0, rtol=1e-12)


def test_refusals(tmp_path, examples):
    with pytest.raises(ksr.InputError) as refused:
        ksr.export_sofa(8, tmp_path / "kb340.sofa")
    assert str(refused.value) == ksrhost_error("data", "export", "--type", "8", "--sofa", tmp_path / "kb340.sofa")
    array = ksr.Array(ksr.Design.load(examples / "ksr12_flown.json"), position=(0, 0, 10))
    for bad in ([0.0] * 20, [float("nan")] + [0.0] * 20, [1e9] * 21):
        with pytest.raises(ksr.InputError, match="filter_gain"):
            ksr.export_sofa(array, tmp_path / "a.sofa", filter_gain=bad)
    with pytest.raises(ksr.InputError):
        ksr.export_sofa(4, tmp_path / "a.sofa", filter_gain=[0.0] * 21)
    with pytest.raises(ksr.InputError):
        ksr.export_sofa("every", tmp_path)
    with pytest.raises(OSError):
        ksr.export_sofa(4, tmp_path / "missing" / "a.sofa")
    assert not (tmp_path / "a.sofa").exists()
