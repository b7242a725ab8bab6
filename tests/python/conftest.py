"""What the package's tests share: the ksrhost program beside it, the example
designs and scenes, and ksrhost's CSV read back."""

import csv
import math
import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("KSR_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE / "host" / "examples"
KSRHOST = os.environ.get("KSRHOST", str(SOURCE / "build" / "native" / "ksrhost"))


@pytest.fixture(scope="session")
def examples():
    return EXAMPLES


def run_ksrhost(*arguments, cwd=None, check=True):
    """ksrhost's standard output; its error message when check is False and it fails."""
    done = subprocess.run([KSRHOST, *map(str, arguments)], cwd=cwd, capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError(f"ksrhost {' '.join(map(str, arguments))} failed: {done.stderr}")
    return done


def ksrhost_error(*arguments, cwd=None):
    """The message of a ksrhost run that fails, without "ksrhost: error: "."""
    done = run_ksrhost(*arguments, cwd=cwd, check=False)
    assert done.returncode != 0, f"ksrhost {' '.join(map(str, arguments))} did not fail"
    line = [l for l in done.stderr.splitlines() if l.startswith("ksrhost: error: ")][-1]
    return line[len("ksrhost: error: "):]


def read_csv(path):
    """The rows of a ksrhost CSV file as dicts, its '#' lines left out."""
    with open(path, newline="") as f:
        return list(csv.DictReader(line for line in f if not line.startswith("#")))


def decimal(value, places):
    """The double ksrhost prints for a value rounded to places decimals (its decimal())."""
    scale = 10.0 ** places
    return math.copysign(math.floor(abs(value * scale) + 0.5), value * scale) / scale + 0.0
