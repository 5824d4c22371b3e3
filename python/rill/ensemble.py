"""rill-ensemble: many stormcalc runs of a scenario table on Dask.

The client reads the table, sends each distinct input once (as the content
of a task, so a lost copy can be made again), submits the runs in batches
and streams the rows to RESULTS.csv in the table's order as they come back.
Dask does the scheduling; each run is one stormcalc process on a worker.
"""

from __future__ import annotations

import argparse
import csv
import hashlib
import io
import os
import shutil
import sys
import tempfile
import time
import zipfile
from collections import deque
from pathlib import Path

from rill import task
from rill.watershed import WatershedError, storm_value

COLUMNS = ("name", "status", "message") + tuple(task.OUTLET_VALUES)
SCENARIO_COLUMNS = ("name", "watershed", "rain_in", "storm_type", "ei", "project", "landuse", "soil")

EXIT_OK, EXIT_FAILED_ROWS, EXIT_UNUSABLE, EXIT_INTERRUPTED = 0, 1, 2, 130
WRITTEN = {"status": "written"}


class Unusable(Exception):
    """The table cannot be run at all (bad table, output, scheduler)."""


# ---------------------------------------------------------------- the table

class Row:
    __slots__ = ("index", "name", "scenario", "input", "failure", "result", "attempts")

    def __init__(self, index, name):
        self.index, self.name = index, name
        self.scenario = self.input = self.failure = self.result = None
        self.attempts = 0


def _check_name(name: str) -> str | None:
    if not name:
        return "the name is empty"
    if name in (".", "..") or any(c in name for c in "/\\\0"):
        return f"the name {name!r} cannot be a folder name (it holds a separator or is . or ..)"
    return None


def read_table(path: Path) -> list[Row]:
    """Rows of the scenario table; a row that cannot run carries its failure."""
    try:
        with open(path, newline="", encoding="utf-8-sig") as f:
            reader = csv.DictReader(f)
            header = reader.fieldnames or []
            lines = list(reader)
    except (OSError, UnicodeDecodeError, csv.Error) as e:
        raise Unusable(f"{path}: {getattr(e, 'strerror', None) or e}")
    unknown = [c for c in header if c not in SCENARIO_COLUMNS]
    if unknown:
        raise Unusable(f"{path}: unknown column {unknown[0]!r} (the columns are {', '.join(SCENARIO_COLUMNS)})")
    if "name" not in header or not ({"watershed", "project"} & set(header)):
        raise Unusable(f"{path}: the table needs a name column and a watershed or project column")

    base = path.parent
    rows, seen = [], {}
    for i, line in enumerate(lines):
        if None in line:
            extra = line.pop(None)
        else:
            extra = None
        v = {c: (line.get(c) or "").strip() for c in SCENARIO_COLUMNS}
        row = Row(i, v["name"])
        rows.append(row)
        where = f"{path} row {i + 2}"
        why = _check_name(row.name)
        if why is None and row.name in seen:
            why = f"the name {row.name!r} is that of row {seen[row.name] + 2} too"
        if why is None and extra:
            why = f"{len(extra)} values more than the header has columns"
        if why:
            row.failure = f"{where}: {why}"
            continue
        seen[row.name] = i
        try:
            storm = {c: storm_value(c, v[c]) for c in ("storm_type", "ei", "rain_in")}
        except WatershedError as e:
            row.failure = f"{where}: {e}"
            continue
        if v["watershed"] and v["project"]:
            row.failure = f"{where}: give a watershed or a project, not both"
        elif v["watershed"]:
            file = base / v["watershed"]
            row.input = ("file", os.path.normpath(file))
            row.scenario = {"name": row.name, "file": file.name, "label": str(file), **storm}
        elif v["project"]:
            if not v["landuse"] or not v["soil"]:
                row.failure = f"{where}: a project row needs its landuse and soil"
                continue
            project = base / v["project"]
            row.input = ("project", os.path.normpath(project), v["landuse"], v["soil"])
            row.scenario = {"name": row.name, "file": (project.name or "watershed") + ".dat",
                        "label": str(project), **storm}
        else:
            row.failure = f"{where}: no watershed or project"
    return rows


# ---------------------------------------------------------------- inputs

class Inputs:
    """The input futures, made on first use and let go when no row still needs them."""

    def __init__(self, client, rows, wsprep):
        self.client, self.wsprep = client, wsprep
        self.futures = {}
        self.uses = {}
        prepared = set()
        for r in rows:
            if r.input is not None:
                self.uses[r.input] = self.uses.get(r.input, 0) + 1
                if r.input[0] == "project" and r.input not in prepared:
                    # A project is used by each distinct preparation of it.
                    prepared.add(r.input)
                    self.uses[r.input[:2]] = self.uses.get(r.input[:2], 0) + 1

    def _content(self, data, kind: str):
        digest = hashlib.sha1()
        for name, part in (sorted(data.items()) if isinstance(data, dict) else [("", data)]):
            digest.update(f"{name}\0{len(part)}\0".encode())
            digest.update(part)
        key = f"rill-{kind}-{digest.hexdigest()[:20]}"
        return self.client.submit(task.content, data, key=key, pure=False)

    def get(self, key):
        """The future of an input, or raises OSError naming what cannot be read."""
        if key in self.futures:
            return self.futures[key]
        if key[0] == "file":
            path = key[1]
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except FileNotFoundError:
                raise OSError(f"watershed file {path} not found")
            except OSError as e:
                raise OSError(f"watershed file {path} cannot be read: {e.strerror}")
            fut = self._content(data, "input")
        elif len(key) == 2:
            files = {}
            for name in task.PROJECT_FILES:
                p = os.path.join(key[1], name)
                try:
                    with open(p, "rb") as f:
                        files[name] = f.read()
                except OSError as e:
                    raise OSError(f"terrain project {key[1]}: {name} "
                                  f"{'not found' if isinstance(e, FileNotFoundError) else 'cannot be read: ' + e.strerror}")
            fut = self._content(files, "project")
        else:
            project = self.get(key[:2])
            fut = self.client.submit(task.prepare_watershed, project, key[2], key[3], self.wsprep,
                                     key[1], pure=False,
                                     key=f"rill-wsprep-{hashlib.sha1(repr(key).encode()).hexdigest()[:20]}")
            self.release(key[:2])  # the prepared input holds the project from here on
        self.futures[key] = fut
        return fut

    def release(self, key):
        self.uses[key] -= 1
        if self.uses[key] <= 0:
            self.futures.pop(key, None)


# ---------------------------------------------------------------- output

class Table:
    """RESULTS.csv, written to a temporary name in its folder and renamed when complete."""

    def __init__(self, out: Path):
        if out.exists() and not out.is_file():
            raise Unusable(f"{out} exists and is not a regular file; it is not replaced")
        self.out = out
        try:
            fd, self.tmp = tempfile.mkstemp(prefix=f".{out.name}.", suffix=".part", dir=out.parent or ".")
        except OSError as e:
            raise Unusable(f"{out}: cannot write in its folder: {e.strerror}")
        self.f = os.fdopen(fd, "w", newline="", encoding="utf-8")
        self.writer = csv.writer(self.f, lineterminator="\n")
        self.writer.writerow(COLUMNS)
        self.last_flush = time.monotonic()
        self.ok = self.failed = 0

    def write(self, name, result):
        values = result.get("values") or {}
        self.writer.writerow([name, result["status"], result["message"],
                              *(values.get(c, "") for c in task.OUTLET_VALUES)])
        if result["status"] == "ok":
            self.ok += 1
        else:
            self.failed += 1
        if time.monotonic() - self.last_flush > 0.5:
            self.f.flush()
            self.last_flush = time.monotonic()

    def finish(self):
        self.f.close()
        os.replace(self.tmp, self.out)

    def abandon(self):
        self.f.close()
        os.unlink(self.tmp)


def keep_files(keep: Path, name: str, files: dict) -> str | None:
    """Writes a run's files to keep/name/ (whole, by rename); the reason when it cannot."""
    target = keep / name
    if target.exists() and (not target.is_dir() or any(not p.is_file() for p in target.iterdir())):
        return f"{target} exists and is not a folder of run outputs; it is not replaced"
    try:
        part = Path(tempfile.mkdtemp(prefix=f".{name}.", suffix=".part", dir=keep))
        for fname, data in files.items():
            (part / fname).write_bytes(data)
        if target.exists():
            shutil.rmtree(target)
        os.replace(part, target)
    except OSError as e:
        return f"cannot keep the outputs in {target}: {e.strerror}"
    return None


class Progress:
    def __init__(self, total, enabled):
        self.total, self.enabled = total, enabled
        self.start = self.shown = time.monotonic()

    def show(self, done, ok, failed, final=False):
        if not self.enabled:
            return
        now = time.monotonic()
        if not final and now - self.shown < 0.1:
            return
        self.shown = now
        width = 30
        fill = width * done // max(self.total, 1)
        rate = done / max(now - self.start, 1e-9)
        sys.stderr.write(f"\r[{'#' * fill}{'.' * (width - fill)}] {done}/{self.total}  "
                         f"ok {ok}  failed {failed}  {rate:.1f} runs/s ")
        if final:
            sys.stderr.write("\n")
        sys.stderr.flush()


# ---------------------------------------------------------------- Dask

def _package_zip(where: str) -> str:
    """The rill package as a zip, for workers that do not have it."""
    package = Path(__file__).resolve().parent
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for p in sorted(package.glob("*.py")):
            z.write(p, f"rill/{p.name}")
    data = buf.getvalue()
    path = os.path.join(where, f"rill-{hashlib.sha1(data).hexdigest()[:12]}.zip")
    with open(path, "wb") as f:
        f.write(data)
    return path


def connect(scheduler, workers):
    """A client of the given scheduler, or of a new local cluster; and the cluster."""
    import logging

    import dask
    from distributed import Client, LocalCluster

    if scheduler:
        try:
            client = Client(scheduler, timeout="20s")
        except (OSError, TimeoutError) as e:
            raise Unusable(f"cannot reach the scheduler at {scheduler}: {e}")
        with tempfile.TemporaryDirectory() as d:
            client.upload_file(_package_zip(d))
        return client, None
    # The client retries a task whose worker was lost (--retries), so the
    # scheduler reports the first loss instead of retrying on its own.
    dask.config.set({"distributed.scheduler.allowed-failures": 0})
    package_root = str(Path(__file__).resolve().parent.parent)
    path = os.environ.get("PYTHONPATH")
    os.environ["PYTHONPATH"] = package_root + (os.pathsep + path if path else "")
    # Dask's own log stays quiet: a failed run is a row of the table, and at the
    # end the workers' last heartbeats may race the scheduler's shutdown.
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None, silence_logs=logging.CRITICAL)
    return Client(cluster), cluster


def run_table(rows, client, out: Path, keep: Path | None, stormcalc, wsprep, retries,
              batch=200, ahead=2000, progress=False) -> int:
    import warnings

    from distributed import as_completed

    # Inputs travel inside their tasks on purpose, so the scheduler can make a
    # lost one again; Dask's advice to scatter large ones does not apply.
    warnings.filterwarnings("ignore", message="Large object of size", category=UserWarning)

    table = Table(out)
    inputs = Inputs(client, rows, wsprep)
    bar = Progress(len(rows), progress)
    waiting = deque(range(len(rows)))
    running = {}
    done = as_completed(with_results=False)
    next_row = 0

    def settle(row, result):
        row.result = result
        if row.input is not None:
            inputs.release(row.input)
        if keep is not None and result.get("files") is not None:
            why = keep_files(keep, row.name, result["files"])
            if why:
                row.result = dict(result, status="failed", message=why)
        row.result["files"] = None

    def submit(batch_rows):
        args, scenarios, keys = [], [], []
        for row in batch_rows:
            row.attempts += 1
            scenarios.append(row.scenario)
            args.append(inputs.get(row.input))
            keys.append(f"rill-run-{row.index}-{row.attempts}")
        futures = client.map(task.run_scenario, scenarios, args, key=keys, pure=False,
                             stormcalc=stormcalc, keep=keep is not None)
        for row, fut in zip(batch_rows, futures):
            running[fut.key] = (row, fut)
        done.update(futures)

    try:
        while next_row < len(rows):
            # Submit while the rows ahead of the file stay within reach, so that
            # the rows held back for the table's order stay few.
            pending = []
            while waiting and waiting[0] < next_row + ahead and len(running) + len(pending) < ahead:
                row = rows[waiting.popleft()]
                if row.failure is None:
                    try:
                        inputs.get(row.input)
                    except OSError as e:
                        row.failure = str(e)
                if row.failure is not None:
                    settle(row, {"status": "failed", "message": row.failure, "values": {}})
                    continue
                pending.append(row)
                if len(pending) == batch:
                    submit(pending)
                    pending = []
            if pending:
                submit(pending)
            while next_row < len(rows) and rows[next_row].result is not None:
                table.write(rows[next_row].name, rows[next_row].result)
                rows[next_row].result = WRITTEN  # the row's text is in the file, not kept here
                next_row += 1
            bar.show(next_row, table.ok, table.failed)
            if next_row >= len(rows) or not running:
                continue
            ended = done.next_batch(block=True)
            # The results of all runs that ended come in one request: one
            # request per run would hold back a cluster of any size.
            # A run whose result went with its worker before it came is None here.
            results = client.gather({f.key: f for f in ended if f.status == "finished"}, errors="skip")
            for fut in ended:
                row, _ = running.pop(fut.key)
                if results.get(fut.key) is not None:
                    settle(row, results[fut.key])
                elif row.attempts <= retries:
                    submit([row])
                else:
                    # Only a future that ended in error may be asked for its exception without waiting.
                    why = fut.exception() if fut.status == "error" else f"the run is {fut.status}"
                    settle(row, {"status": "failed", "values": {},
                                 "message": f"{row.scenario['label']}: the worker making the run was lost, on each "
                                            f"of {row.attempts} attempt(s) ({type(why).__name__}: {why})"})
                fut.release()
    except KeyboardInterrupt:
        client.cancel([f for _, f in running.values()])
        for row in rows[next_row:]:
            if row.result is not None:
                table.write(row.name, row.result)
        table.finish()
        bar.show(next_row, table.ok, table.failed, final=True)
        print(f"rill-ensemble: interrupted; {table.ok + table.failed} of {len(rows)} rows written to {out}",
              file=sys.stderr)
        return EXIT_INTERRUPTED
    except BaseException:
        table.abandon()
        raise
    table.finish()
    bar.show(next_row, table.ok, table.failed, final=True)
    return EXIT_FAILED_ROWS if table.failed else EXIT_OK


def _parser(stormcalc, wsprep):
    p = argparse.ArgumentParser(
        prog="rill-ensemble",
        description="Runs stormcalc on every scenario of a table, on a local Dask cluster or an existing one.")
    p.add_argument("scenarios", metavar="SCENARIOS.csv", type=Path,
                   help="columns name, watershed (or project, landuse, soil), rain_in, storm_type, ei")
    p.add_argument("--out", metavar="RESULTS.csv", type=Path, required=True, help="the results table to write")
    p.add_argument("--scheduler", metavar="ADDRESS", help="an existing Dask scheduler, tcp://HOST:PORT")
    p.add_argument("--workers", metavar="N", type=int,
                   help="worker processes of the local cluster (default: the core count)")
    p.add_argument("--keep", metavar="DIR", type=Path, help="keep each run's files in DIR/NAME/")
    p.add_argument("--stormcalc", metavar="PATH", default=stormcalc,
                   help=f"the engine, as the workers find it (default {stormcalc})")
    p.add_argument("--wsprep", metavar="PATH", default=wsprep,
                   help=f"wsprep, for project rows, as the workers find it (default {wsprep})")
    p.add_argument("--retries", metavar="K", type=int, default=2,
                   help="runs again a task whose worker was lost, at most K times (default 2)")
    return p


def main(argv=None, stormcalc="stormcalc", wsprep="wsprep") -> int:
    args = _parser(stormcalc, wsprep).parse_args(argv)
    try:
        if args.workers is not None and (args.workers < 1 or args.scheduler):
            raise Unusable("--workers takes a count of 1 or more, for the local cluster only")
        if args.retries < 0:
            raise Unusable("--retries takes a count of 0 or more")
        if args.out.resolve() == args.scenarios.resolve():
            raise Unusable(f"{args.out} is the scenario table itself")
        rows = read_table(args.scenarios)
        if args.keep is not None:
            try:
                args.keep.mkdir(parents=True, exist_ok=True)
            except OSError as e:
                raise Unusable(f"{args.keep}: {e.strerror}")
        client, cluster = connect(args.scheduler, args.workers or os.cpu_count() or 1)
        try:
            return run_table(rows, client, args.out, args.keep, args.stormcalc, args.wsprep, args.retries,
                             progress=sys.stderr.isatty())
        finally:
            client.close()
            if cluster is not None:
                cluster.close()
    except Unusable as e:
        print(f"rill-ensemble: {e}", file=sys.stderr)
        return EXIT_UNUSABLE
    except KeyboardInterrupt:
        print("rill-ensemble: interrupted", file=sys.stderr)
        return EXIT_INTERRUPTED
