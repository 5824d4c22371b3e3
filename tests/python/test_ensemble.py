"""rill-ensemble end to end: scenario tables on an existing scheduler and on
a local cluster, failing rows, lost workers, Ctrl-C and the wsprep path.

Every run of the table is checked against stormcalc run directly on the
watershed with its storm line edited by hand."""

import csv
import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

import psutil
import pytest
from conftest import EXAMPLES, program, run_engine

OUTLET = ["drainage_area_ac", "runoff_in", "peak_cfs", "sediment_t", "attached_n_lb_ac", "soluble_n_lb_ac",
          "n_ppm", "attached_p_lb_ac", "soluble_p_lb_ac", "p_ppm", "cod_lb_ac", "cod_ppm"]
LOCAL = "127.0.0.1"


def hand_edit(data: bytes, storm_type, ei, rain) -> bytes:
    lines = data.splitlines(keepends=True)
    words = lines[5].split()
    for at, value in ((0, storm_type), (1, ei), (3, rain)):
        if value:
            words[at] = value.encode()
    lines[5] = b" ".join(words) + lines[5][len(lines[5].rstrip(b"\r\n")):]
    return b"".join(lines)


def initial_values(nps: bytes):
    """The outlet words of INITIAL as RESULTS.csv takes them, read by hand."""
    lines = nps.decode("latin-1").splitlines()
    at = lines.index("INITIAL")
    outlet, chem = lines[at + 2].split(), lines[at + 3].split()
    return [outlet[0], outlet[6], outlet[7], outlet[8], *chem]


def expected_row(stormcalc, data, storm, folder):
    """The outlet of a direct run, None when the engine stops on it."""
    try:
        return initial_values(run_engine(stormcalc, hand_edit(data, *storm), folder))
    except subprocess.CalledProcessError:
        return None


def run(ensemble, *args, timeout=180):
    return subprocess.run([ensemble, *map(str, args)], capture_output=True, text=True, timeout=timeout,
                          stdin=subprocess.DEVNULL)


def read_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def write_table(path, header, rows):
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(header)
        w.writerows(rows)


def stop(procs):
    for p in procs:
        if p.poll() is None:
            p.terminate()
    for p in procs:
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait(timeout=10)


@pytest.fixture
def scheduler(tmp_path):
    """dask-scheduler and two dask-workers on 127.0.0.1, started without the
    rill package on their path: the client must send it."""
    scheduler_bin, worker_bin = shutil.which("dask-scheduler"), shutil.which("dask-worker")
    if not scheduler_bin or not worker_bin:
        pytest.skip("dask-scheduler and dask-worker are not installed")
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    info = tmp_path / "scheduler.json"
    procs = []
    try:
        procs.append(subprocess.Popen(
            [scheduler_bin, "--host", LOCAL, "--port", "0", "--no-dashboard", "--scheduler-file", str(info)],
            env=env, cwd=tmp_path, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        for _ in range(300):
            if info.exists() and info.stat().st_size:
                break
            time.sleep(0.1)
        else:
            pytest.fail("dask-scheduler did not start")
        import json
        address = json.loads(info.read_text())["address"]
        for k in range(2):
            folder = tmp_path / f"worker{k}"
            folder.mkdir()
            procs.append(subprocess.Popen(
                [worker_bin, address, "--host", LOCAL, "--nthreads", "1", "--no-nanny", "--no-dashboard",
                 "--local-directory", str(folder)],
                env=env, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        from distributed import Client
        with Client(address, timeout="30s") as c:
            c.wait_for_workers(2, timeout=60)
        yield address
    finally:
        stop(procs)


STORMS = [("", "", ""), ("II", "50", "3.0"), ("I", "20", "1.5"), ("IA", "", "4.2"), ("III", "80", ""),
          ("", "10", "0.5")]


@pytest.fixture
def table(tmp_path, stormcalc):
    """A 26-row table over four watersheds: 23 runs and three rows that cannot run."""
    wsgen = program("RILL_WSGEN")
    sheds = tmp_path / "sheds"
    sheds.mkdir()
    shutil.copy(EXAMPLES / "small" / "small.dat", sheds)
    shutil.copy(EXAMPLES / "farm" / "farm.dat", sheds)
    for n, seed in ((40, 3), (150, 5)):
        subprocess.run([wsgen, str(n), str(sheds / f"gen{n}.dat"), str(seed)], check=True,
                       stdout=subprocess.DEVNULL)
    stopped = (sheds / "small.dat").read_bytes().replace(b"10.0 0 6 0 0 1 484.0", b"10.0 0 6 0 0 1 0.0")
    (sheds / "nopeak.dat").write_bytes(stopped)
    rows, expected = [], {}
    for shed in ("small", "farm", "gen40", "gen150"):
        for k, storm in enumerate(STORMS):
            if (shed, k) == ("gen150", 5):
                continue
            name = f"{shed}-{k}"
            rows.append([name, f"sheds/{shed}.dat", storm[2], storm[0], storm[1]])
            expected[name] = expected_row(stormcalc, (sheds / f"{shed}.dat").read_bytes(), storm,
                                          tmp_path / "direct" / name)
    rows.insert(5, ["missing", "sheds/gone.dat", "2.0", "II", "30"])
    rows.insert(12, ["stopped", "sheds/nopeak.dat", "", "", ""])
    rows.insert(20, ["badtype", "sheds/small.dat", "2.0", "IV", ""])
    path = tmp_path / "scenarios.csv"
    write_table(path, ["name", "watershed", "rain_in", "storm_type", "ei"], rows)
    assert len(rows) == 26
    return path, [r[0] for r in rows], expected


def check_table(out, names, expected, tmp_path):
    rows = read_rows(out)
    assert [r["name"] for r in rows] == names
    for r in rows:
        if expected.get(r["name"]):
            assert (r["status"], r["message"]) == ("ok", ""), r
            assert [r[c] for c in OUTLET] == expected[r["name"]], r["name"]
        else:
            assert r["status"] == "failed" and all(r[c] == "" for c in OUTLET), r
    # The engine stops on some storms of its own accord (a data error reported
    # in error.log): the row says so and quotes the report.
    for name in (n for n, v in expected.items() if v is None):
        message = next(r["message"] for r in rows if r["name"] == name)
        assert "Error encountered-Program stopped-Check error.log: Error Occured in" in message, message
    failed = {r["name"]: r["message"] for r in rows if r["status"] == "failed"}
    assert str(tmp_path / "sheds" / "gone.dat") in failed["missing"] and "not found" in failed["missing"]
    assert failed["stopped"].startswith(str(tmp_path / "sheds" / "nopeak.dat"))
    assert "the peak factor on header line 5 is 0" in failed["stopped"]
    assert "storm_type 'IV' is not one of I, IA, II, III" in failed["badtype"]
    assert "scenarios.csv row 22" in failed["badtype"]


def test_table_on_a_scheduler_and_on_a_local_cluster(ensemble, scheduler, table, tmp_path):
    scenarios, names, expected = table
    remote = run(ensemble, scenarios, "--out", tmp_path / "remote.csv", "--scheduler", scheduler)
    assert remote.returncode == 1, remote.stderr
    check_table(tmp_path / "remote.csv", names, expected, tmp_path)

    local = run(ensemble, scenarios, "--out", tmp_path / "local.csv", "--workers", 2)
    assert local.returncode == 1, local.stderr
    assert (tmp_path / "local.csv").read_text() == (tmp_path / "remote.csv").read_text()
    assert sorted(p.name for p in tmp_path.iterdir() if p.suffix in (".csv", ".part")) == \
        ["local.csv", "remote.csv", "scenarios.csv"]


UNUSABLE = [
    ("unknown-column", "name,watershed,rain\na,x.dat,2\n", [], "unknown column 'rain'"),
    ("no-input-column", "name,rain_in\na,2\n", [], "needs a name column and a watershed or project column"),
    ("workers-with-scheduler", "name,watershed\na,x.dat\n", ["--scheduler", "tcp://127.0.0.1:1", "--workers", "2"],
     "--workers takes a count of 1 or more, for the local cluster only"),
    ("missing-table", None, [], "No such file or directory"),
]


@pytest.mark.parametrize("text,args,message", [u[1:] for u in UNUSABLE], ids=[u[0] for u in UNUSABLE])
def test_tables_that_cannot_run_exit_two_and_write_nothing(ensemble, tmp_path, text, args, message):
    if text is not None:
        (tmp_path / "s.csv").write_text(text)
    p = run(ensemble, tmp_path / "s.csv", "--out", tmp_path / "r.csv", *args)
    assert p.returncode == 2 and message in p.stderr, p.stderr
    assert not (tmp_path / "r.csv").exists()


def slow_engine(tmp_path, stormcalc, seconds):
    """A stormcalc that marks each start in a folder and takes its time."""
    marks = tmp_path / "marks"
    marks.mkdir()
    wrapper = tmp_path / "slow-stormcalc"
    wrapper.write_text(f'#!/bin/sh\ntouch "{marks}/$$"\nsleep {seconds}\nexec "{stormcalc}" "$@"\n')
    wrapper.chmod(0o755)
    return wrapper, marks


def small_rains(tmp_path, stormcalc, count):
    data = (EXAMPLES / "small" / "small.dat").read_bytes()
    rows, expected = [], {}
    for k in range(count):
        rain = f"{1.0 + 0.25 * k:.2f}"
        rows.append([f"r{k}", str(EXAMPLES / "small" / "small.dat"), rain])
        expected[f"r{k}"] = expected_row(stormcalc, data, ("", "", rain), tmp_path / "direct" / f"r{k}")
    write_table(tmp_path / "s.csv", ["name", "watershed", "rain_in"], rows)
    return expected


def wait_for(what, condition, seconds=60):
    for _ in range(int(seconds * 20)):
        if condition():
            return
        time.sleep(0.05)
    pytest.fail(f"gave up waiting for {what}")


def busy_workers(launcher: psutil.Process, wrapper):
    """The launcher's worker processes with a slow engine running under them."""
    found = []
    for child in launcher.children():
        try:
            if any(str(wrapper) in " ".join(g.cmdline()) for g in child.children()):
                found.append(child)
        except psutil.NoSuchProcess:
            pass
    return found


@pytest.mark.parametrize("retries,lost", [(2, False), (0, True)], ids=["retried", "no-retries"])
def test_a_worker_killed_during_a_run(ensemble, stormcalc, tmp_path, retries, lost):
    expected = small_rains(tmp_path, stormcalc, 8)
    wrapper, marks = slow_engine(tmp_path, stormcalc, 0.6)
    p = subprocess.Popen([ensemble, str(tmp_path / "s.csv"), "--out", str(tmp_path / "r.csv"), "--workers", "2",
                          "--stormcalc", str(wrapper), "--retries", str(retries)],
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        launcher = psutil.Process(p.pid)
        wait_for("a run under way", lambda: busy_workers(launcher, wrapper))
        victim = busy_workers(launcher, wrapper)[0]
        engines = victim.children(recursive=True)
        victim.kill()
        for e in engines:
            e.kill()
        out, err = p.communicate(timeout=120)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait(timeout=10)
    assert (tmp_path / "r.csv").exists(), err
    rows = read_rows(tmp_path / "r.csv")
    failed = [r for r in rows if r["status"] == "failed"]
    # A lost worker takes the run it was making and the one it held next.
    assert (len(failed) in (1, 2) if lost else not failed) and p.returncode == (1 if lost else 0), err
    for r in rows:
        if r["status"] == "ok":
            assert [r[c] for c in OUTLET] == expected[r["name"]]
        else:
            assert "the worker making the run was lost, on each of 1 attempt(s) (KilledWorker" in r["message"]
    # The killed run started again, or not at all when it was not to be retried.
    assert len(list(marks.iterdir())) == 8 + 1 - len(failed)


def test_ctrl_c_writes_what_finished(ensemble, stormcalc, tmp_path):
    expected = small_rains(tmp_path, stormcalc, 10)
    wrapper, marks = slow_engine(tmp_path, stormcalc, 0.5)
    p = subprocess.Popen([ensemble, str(tmp_path / "s.csv"), "--out", str(tmp_path / "r.csv"), "--workers", "2",
                          "--stormcalc", str(wrapper)],
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        launcher = psutil.Process(p.pid)
        # Three rounds under way: the first round's results have had a round's time to arrive.
        wait_for("three rounds of runs", lambda: len(list(marks.iterdir())) >= 6)
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=60)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait(timeout=10)
    assert p.returncode == 130, err
    rows = read_rows(tmp_path / "r.csv")
    assert 2 <= len(rows) < 10 and "rows written" in err
    for r in rows:
        assert r["status"] == "ok" and [r[c] for c in OUTLET] == expected[r["name"]]
    assert [f.name for f in tmp_path.iterdir() if f.name.endswith(".part")] == []
    wait_for("the workers to end", lambda: not [c for c in launcher.children(recursive=True)
                                                 if c.is_running()] if launcher.is_running() else True, 20)


def test_land_use_scenarios_through_wsprep(ensemble, stormcalc, tmp_path):
    wsprep = program("RILL_WSPREP")
    project = os.environ.get("RILL_TERRAIN_PROJECT", "")
    if not project or not Path(project, "karvencnt.inp").exists():
        pytest.skip("the build made no example terrain project")
    shutil.copytree(project, tmp_path / "jacksboro")
    scenarios = [("crops", "row-crops", "B", ("", "", "")), ("crops-100yr", "row-crops", "B", ("II", "90", "6.0")),
                 ("woods-100yr", "woods", "B", ("II", "90", "6.0")), ("pasture-C", "pasture", "C", ("III", "", "4"))]
    rows, expected, direct = [], {}, {}
    for name, landuse, soil, storm in scenarios:
        rows.append([name, "jacksboro", landuse, soil, storm[2], storm[0], storm[1]])
        folder = tmp_path / "direct" / name
        folder.mkdir(parents=True)
        subprocess.run([wsprep, "jacksboro", "--out", str(folder / "w.dat"), "--landuse", landuse,
                        "--soil", soil], check=True, capture_output=True, cwd=tmp_path)
        data = (folder / "w.dat").read_bytes()
        shutil.rmtree(folder)
        expected[name] = expected_row(stormcalc, data, storm, folder)
        direct[name] = folder
    rows.append(["moon", "jacksboro", "moon-rock", "B", "", "", ""])
    rows.append(["nowhere", "no-project", "woods", "B", "", "", ""])
    write_table(tmp_path / "s.csv", ["name", "project", "landuse", "soil", "rain_in", "storm_type", "ei"], rows)
    p = run(ensemble, tmp_path / "s.csv", "--out", tmp_path / "r.csv", "--workers", 2, "--keep", tmp_path / "keep")
    assert p.returncode == 1, p.stderr
    got = {r["name"]: r for r in read_rows(tmp_path / "r.csv")}
    for name in expected:
        assert got[name]["status"] == "ok" and [got[name][c] for c in OUTLET] == expected[name], got[name]
    assert got["crops"]["runoff_in"] != got["woods-100yr"]["runoff_in"] != got["crops-100yr"]["runoff_in"]
    assert got["moon"]["status"] == "failed" and got["moon"]["message"].startswith(f"wsprep on {tmp_path / 'jacksboro'}")
    assert "moon-rock" in got["moon"]["message"]
    assert got["nowhere"]["message"] == f"terrain project {tmp_path / 'no-project'}: karvencnt.inp not found"
    # The kept folder holds the run as made: input, results, GIS file and error log.
    for name in expected:
        kept = tmp_path / "keep" / name
        assert sorted(f.name for f in kept.iterdir()) == ["error.log", "jacksboro.dat", "jacksboro.gis",
                                                          "jacksboro.nps"]
        for suffix in ("dat", "nps", "gis"):
            assert (kept / f"jacksboro.{suffix}").read_bytes() == (direct[name] / f"w.{suffix}").read_bytes()
    assert sorted(f.name for f in (tmp_path / "keep").iterdir()) == sorted(expected)  # moon never ran
