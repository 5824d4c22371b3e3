"""The work of one ensemble task, run on a Dask worker.

Everything a task needs arrives as content (the watershed input or the
terrain project's files), so workers share no file system with the client.
A task never raises for a bad scenario: it hands back a failed row, and only
the loss of its worker makes Dask report it as an error.
"""

from __future__ import annotations

import os
import shutil
import socket
import subprocess
import tempfile

from rill.results import ResultsError, read_results
from rill.watershed import WatershedError, rewrite_storm

# The files of a terrain project that wsprep reads.
PROJECT_FILES = ("karvencnt.inp", "Kalvor_Cell.dat", "Kalvor_Reach.dat", "flowgraf.rpt",
                 "cell.out", "flovec.out", "relief.out", "netw.out")

# RESULTS.csv's outlet columns and the INITIAL values they take.
OUTLET_VALUES = {
    "drainage_area_ac": "drainage_area_ac",
    "runoff_in": "runoff_out_in",
    "peak_cfs": "peak_out_cfs",
    "sediment_t": "sediment_out_t",
    "attached_n_lb_ac": "n_attached_out_lb_ac",
    "soluble_n_lb_ac": "n_soluble_out_lb_ac",
    "n_ppm": "n_soluble_out_ppm",
    "attached_p_lb_ac": "p_attached_out_lb_ac",
    "soluble_p_lb_ac": "p_soluble_out_lb_ac",
    "p_ppm": "p_soluble_out_ppm",
    "cod_lb_ac": "cod_out_lb_ac",
    "cod_ppm": "cod_out_ppm",
}


def content(data):
    """A task that only holds data: the scheduler keeps its argument and can
    make it again on another worker when the one holding it is lost."""
    return data


def _failed(message: str, files=None) -> dict:
    return {"status": "failed", "message": message, "values": {}, "files": files,
            "worker": socket.gethostname()}


def _scratch() -> str:
    # Inside the worker's own folder, which Dask clears when the worker ends
    # or, after a worker was killed mid-run, when the next one starts.
    try:
        from distributed import get_worker

        where = get_worker().local_directory
    except (ImportError, ValueError):
        where = None
    return tempfile.mkdtemp(prefix="rill-run-", dir=where)


def _console_message(console: str, scratch: str) -> str:
    """The engine's stop message: its Error lines, with error.log's report when it points there."""
    lines = [s.strip() for s in console.replace("\r", "\n").split("\n") if s.strip()]
    errors = [s for s in lines if "Error" in s or "error" in s]
    message = "; ".join(errors) if errors else (lines[-1] if lines else "")
    log = os.path.join(scratch, "error.log")
    if "error.log" in message and os.path.isfile(log):
        with open(log, "rb") as f:
            report = []
            for raw in f.read().decode("latin-1").splitlines():
                s = raw.strip()
                if s.startswith("Data Dump"):
                    break
                if s and not set(s) <= {"="}:
                    report.append(s)
        if report:
            message += ": " + " / ".join(report)
    return message


def prepare_watershed(project: dict, landuse: str, soil: str, wsprep: str, label: str) -> dict:
    """Writes a watershed input from a terrain project with wsprep.
    Returns {"data": bytes} or {"message": why not}."""
    scratch = _scratch()
    try:
        # wsprep writes the project's path into the input's identification:
        # the copy is named as the project and given relative to the scratch
        # folder, so every worker writes the same file.
        proj = os.path.basename(os.path.normpath(label)) or "project"
        os.mkdir(os.path.join(scratch, proj))
        for name, data in project.items():
            with open(os.path.join(scratch, proj, name), "wb") as f:
                f.write(data)
        try:
            p = subprocess.run([wsprep, proj, "--out", "watershed.dat", "--landuse", landuse, "--soil", soil],
                               stdin=subprocess.DEVNULL, capture_output=True, cwd=scratch)
        except OSError as e:
            return {"message": f"wsprep {wsprep} cannot be run on {socket.gethostname()}: {e.strerror}"}
        out = os.path.join(scratch, "watershed.dat")
        said = (p.stderr + p.stdout).decode("utf-8", "replace").strip()
        if p.returncode != 0:
            return {"message": f"wsprep on {label}: {said.splitlines()[-1] if said else f'exit status {p.returncode}'}"}
        with open(out, "rb") as f:
            return {"data": f.read()}
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def run_scenario(scenario: dict, watershed, stormcalc: str, keep: bool) -> dict:
    """Runs stormcalc on one scenario in a scratch folder of its own.

    scenario: name, file (the data file's name), label (the input as the table
    names it), storm_type, ei, rain_in. watershed: the input's bytes, or the
    answer of prepare_watershed. Returns status, message, the outlet values
    as printed and, when keep, the files of the run."""
    if isinstance(watershed, dict):
        if "data" not in watershed:
            return _failed(watershed["message"])
        watershed = watershed["data"]
    label = scenario["label"]
    try:
        data = rewrite_storm(watershed, scenario.get("storm_type"), scenario.get("ei"), scenario.get("rain_in"), name=label)
    except WatershedError as e:
        return _failed(str(e))

    scratch = _scratch()
    try:
        with open(os.path.join(scratch, scenario["file"]), "wb") as f:
            f.write(data)
        try:
            p = subprocess.run([stormcalc, scenario["file"], "1", "0", "0"], cwd=scratch,
                               stdin=subprocess.DEVNULL, capture_output=True)
        except OSError as e:
            return _failed(f"stormcalc {stormcalc} cannot be run on {socket.gethostname()}: {e.strerror}")
        files = None
        if keep:
            files = {}
            for name in sorted(os.listdir(scratch)):
                path = os.path.join(scratch, name)
                if os.path.isfile(path):
                    with open(path, "rb") as f:
                        files[name] = f.read()
        if p.returncode != 0:
            console = (p.stdout + p.stderr).decode("latin-1")
            if p.returncode < 0:
                why = f"stormcalc ended by signal {-p.returncode}"
            else:
                why = _console_message(console, scratch) or f"stormcalc exit status {p.returncode}"
            return _failed(f"{label}: {why}", files)
        nps = os.path.join(scratch, scenario["file"][:-3] + "nps")
        try:
            results = read_results(nps)
        except (OSError, ResultsError) as e:
            return _failed(f"{label}: {str(e).replace(scratch + os.sep, '')}", files)
        values = {column: results.outlet_text[initial] for column, initial in OUTLET_VALUES.items()}
        return {"status": "ok", "message": "", "values": values, "files": files,
                "worker": socket.gethostname()}
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
