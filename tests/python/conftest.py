"""Shared fixtures: the programs of the build and the example inputs."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("RILL_SOURCE_DIR", Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE / "examples" / "watersheds"


def program(var):
    path = os.environ.get(var, "")
    if not path or not os.access(path, os.X_OK):
        pytest.skip(f"{var} names no program of this build")
    return path


@pytest.fixture(scope="session")
def stormcalc():
    return program("RILL_STORMCALC")


@pytest.fixture(scope="session")
def ensemble():
    return program("RILL_ENSEMBLE")


def run_engine(stormcalc, data: bytes, folder: Path, name="w.dat") -> bytes:
    """The results file of a direct stormcalc run of data in a folder of its own."""
    folder.mkdir(parents=True)
    (folder / name).write_bytes(data)
    subprocess.run([stormcalc, name, "1", "0", "0"], cwd=folder, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return (folder / (name[:-3] + "nps")).read_bytes()
