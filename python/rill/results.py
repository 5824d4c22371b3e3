"""The results file (.nps) of a stormcalc run, read into plain Python structures.

Per-cell values and the outlet carry the column names of the map tool's
cells.csv, with the unit at the end of each name. Numbers are floats (cell
numbers ints, subdivision codes their three printed digits); the outlet line
is also kept as printed, for tables that must reproduce the file.
"""

from __future__ import annotations

import os
from dataclasses import dataclass, field

__all__ = [
    "CELL_COLUMNS", "OUTLET_COLUMNS", "SEDIMENT_COLUMNS", "PESTICIDE_COLUMNS",
    "PARTICLE_CLASSES", "Results", "ResultsError", "read_results", "parse_results", "frames",
]

PARTICLE_CLASSES = ("clay", "silt", "small_aggregate", "large_aggregate", "sand", "total")

# SOIL_LOSS cell line, its total line, then the two NUTRIENT lines.
_SOIL_CELL = ("cell", "division", "drainage_area_ac", "cell_runoff_in", "runoff_in_in",
              "peak_in_cfs", "runoff_out_in", "peak_out_cfs", "upstream_share_pct")
_SOIL_CLASS = ("erosion_t_ac", "sediment_in_t", "erosion_t", "sediment_out_t", "deposition_pct")
_NUTRIENT_N = ("cell", "division", "drainage_area_ac", "n_cell_attached_lb_ac",
               "n_attached_out_lb_ac", "n_cell_soluble_lb_ac", "n_soluble_out_lb_ac",
               "n_soluble_out_ppm")
_NUTRIENT_P = ("p_cell_attached_lb_ac", "p_attached_out_lb_ac", "p_cell_soluble_lb_ac",
               "p_soluble_out_lb_ac", "p_soluble_out_ppm", "cod_cell_lb_ac", "cod_out_lb_ac",
               "cod_out_ppm")
PESTICIDE_COLUMNS = (
    "pest_cell_soluble_lb_ac", "pest_cell_soluble_ppm", "pest_cell_soluble_pct",
    "pest_soluble_out_lb_ac", "pest_soluble_out_ppm",
    "pest_cell_attached_lb_ac", "pest_cell_attached_ppm", "pest_cell_attached_pct",
    "pest_attached_out_lb_ac", "pest_attached_out_ppm",
    "pest_leached_lb_ac", "pest_leached_pct")
CELL_COLUMNS = _SOIL_CELL + _SOIL_CLASS + _NUTRIENT_N[3:] + _NUTRIENT_P

# INITIAL: the outlet's line and its chemicals line.
_OUTLET_LINE = ("drainage_area_ac", "cell_area_ac", "rain_in", "ei", "cell", "division",
                "runoff_out_in", "peak_out_cfs", "sediment_out_t")
_OUTLET_CHEM = ("n_attached_out_lb_ac", "n_soluble_out_lb_ac", "n_soluble_out_ppm",
                "p_attached_out_lb_ac", "p_soluble_out_lb_ac", "p_soluble_out_ppm",
                "cod_out_lb_ac", "cod_out_ppm")
OUTLET_COLUMNS = _OUTLET_LINE + _OUTLET_CHEM

# SEDIMENT, one line per particle class; per acre means per acre drained at the outlet.
SEDIMENT_COLUMNS = ("upland_erosion_t_ac", "gully_erosion_t_ac", "delivery_ratio_pct",
                    "enrichment_ratio", "sediment_out_ppm", "sediment_out_t_ac", "sediment_out_t")

_FEEDLOT = ("cell", "division", "n_out_ppm", "p_out_ppm", "cod_out_ppm", "n_out_lb",
            "p_out_lb", "cod_out_lb", "rating")
_FEEDLOT_TOTAL = ("cell_n_lb", "cell_p_lb", "cell_cod_lb")

_SECTIONS = ("FEEDLOT", "INITIAL", "SEDIMENT", "SOIL_LOSS", "NUTRIENT", "PESTICIDE")
_END = "****"


class ResultsError(ValueError):
    """A results file that does not read as one; the text names the file and the line."""


@dataclass
class Results:
    identification: str = ""
    outlet: dict = field(default_factory=dict)       # OUTLET_COLUMNS -> value
    outlet_text: dict = field(default_factory=dict)  # OUTLET_COLUMNS -> the printed word
    sediment: list = field(default_factory=list)     # per class: {"class": ..., SEDIMENT_COLUMNS}
    cells: list = field(default_factory=list)        # per cell in file order: CELL_COLUMNS (+ pesticide)
    cell_classes: list = field(default_factory=list)  # per cell and class: cell, division, class, _SOIL_CLASS
    feedlots: list = field(default_factory=list)
    pesticide: str | None = None                     # name, when a pesticide leaves any cell
    pesticide_indicator: int | None = None


def _value(column: str, word: str):
    if column == "division":
        return word
    if column in ("cell", "rating"):
        return int(word)
    return float(word)


class _Lines:
    def __init__(self, text: str, name: str):
        self.lines = text.splitlines()
        self.at = 0
        self.name = name

    def fail(self, what: str, line: int | None = None):
        line = self.at if line is None else line
        raise ResultsError(f"{self.name} line {line}: {what}")

    def next(self, what: str) -> str:
        if self.at >= len(self.lines):
            raise ResultsError(f"{self.name}: the file ends where {what} should be")
        self.at += 1
        return self.lines[self.at - 1]

    def peek(self) -> str | None:
        return self.lines[self.at] if self.at < len(self.lines) else None

    def record(self, columns, what: str, words=None, line=None) -> dict:
        if words is None:
            words = self.next(what).split()
        if len(words) != len(columns):
            self.fail(f"{what}: {len(words)} values where {len(columns)} belong", line)
        try:
            return {c: _value(c, w) for c, w in zip(columns, words)}
        except ValueError:
            self.fail(f"{what}: not a number in {' '.join(words)!r}", line)

    def section(self, name: str):
        line = self.next(f"the {name} section")
        if line.strip() != name:
            self.fail(f"{name} expected, found {line.strip()[:40]!r}")

    def end_of_section(self) -> bool:
        if self.peek() is not None and self.peek().strip() == _END:
            self.at += 1
            return True
        return False


def _initial(r: Results, lines: _Lines):
    lines.section("INITIAL")
    first = lines.at
    block = []
    # The identification is free text that may even read "****": the section
    # closes at the first end line after it and the two lines of values.
    while True:
        line = lines.next("the end of the INITIAL section")
        if len(block) >= 2 and line.strip() == _END:
            break
        block.append(line)
    if len(block) < 2:
        lines.fail("INITIAL holds no outlet values", first)
    if len(block) == 2:
        # An identification of the full 98 characters has no line end of its
        # own: the outlet values follow it on the same line, without a blank.
        ident, words = block[0][:98], block[0][98:].split()
    else:
        ident, words = "\n".join(block[:-2]), block[-2].split()
    chem_words = block[-1].split()
    r.identification = ident
    r.outlet.update(lines.record(_OUTLET_LINE, "the outlet line", words, first + len(block) - 1))
    r.outlet.update(lines.record(_OUTLET_CHEM, "the outlet's chemicals", chem_words, first + len(block)))
    r.outlet_text = dict(zip(OUTLET_COLUMNS, words + chem_words))


def parse_results(text: str, name: str = "results") -> Results:
    """Results of the text of a .nps file; name is used in error messages."""
    lines = _Lines(text, name)
    r = Results()
    if not text.strip():
        raise ResultsError(f"{name}: the file is empty (the run stopped before its results)")

    lines.section("FEEDLOT")
    while not lines.end_of_section():
        words = lines.next("a feedlot line").split()
        if words and words[0] == "TOTL" and r.feedlots:
            r.feedlots[-1].update(lines.record(_FEEDLOT_TOTAL, "a feedlot total", words[1:]))
        else:
            r.feedlots.append(lines.record(_FEEDLOT, "a feedlot line", words))

    _initial(r, lines)

    lines.section("SEDIMENT")
    for cls in PARTICLE_CLASSES:
        r.sediment.append({"class": cls, **lines.record(SEDIMENT_COLUMNS, f"the {cls} sediment line")})
    if not lines.end_of_section():
        lines.fail("the SEDIMENT section holds more than six lines", lines.at + 1)

    lines.section("SOIL_LOSS")
    while not lines.end_of_section():
        cell = lines.record(_SOIL_CELL, "a SOIL_LOSS cell line")
        for cls in PARTICLE_CLASSES:
            row = lines.record(_SOIL_CLASS, f"the {cls} line of cell {cell['cell']}")
            r.cell_classes.append({"cell": cell["cell"], "division": cell["division"], "class": cls, **row})
        cell.update(row)  # the total line
        r.cells.append(cell)

    lines.section("NUTRIENT")
    k = 0
    while not lines.end_of_section():
        n = lines.record(_NUTRIENT_N, "a NUTRIENT nitrogen line")
        p = lines.record(_NUTRIENT_P, "a NUTRIENT phosphorus line")
        if k >= len(r.cells) or (r.cells[k]["cell"], r.cells[k]["division"]) != (n["cell"], n["division"]):
            lines.fail(f"NUTRIENT cell {n['cell']} {n['division']} is not the SOIL_LOSS section's cell {k + 1}", lines.at - 1)
        r.cells[k].update({c: v for c, v in n.items() if c not in _SOIL_CELL})
        r.cells[k].update(p)
        k += 1
    if k != len(r.cells):
        lines.fail(f"NUTRIENT lists {k} cells, SOIL_LOSS {len(r.cells)}")

    lines.section("PESTICIDE")
    first = lines.next("the PESTICIDE section").split()
    if first != ["0"]:
        if len(first) != 2:
            lines.fail("the pesticide line should hold its indicator and name")
        r.pesticide_indicator, r.pesticide = int(first[0]), first[1]
        by_key = {(c["cell"], c["division"]): c for c in r.cells}
        for c in r.cells:
            c.update(dict.fromkeys(PESTICIDE_COLUMNS))
        while not lines.end_of_section():
            head = lines.record(("cell", "division", "drainage_area_ac") + PESTICIDE_COLUMNS[:5],
                                "a pesticide cell line")
            rest = lines.record(PESTICIDE_COLUMNS[5:], "a pesticide cell's second line")
            cell = by_key.get((head["cell"], head["division"]))
            if cell is None:
                lines.fail(f"pesticide for cell {head['cell']} {head['division']}, which SOIL_LOSS does not list")
            cell.update({c: head[c] for c in PESTICIDE_COLUMNS[:5]})
            cell.update(rest)
    elif not lines.end_of_section():
        lines.fail("the PESTICIDE section should end after its 0", lines.at + 1)
    return r


def read_results(path) -> Results:
    """The results of a .nps file."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    return parse_results(text, os.fspath(path))


def frames(results: Results) -> dict:
    """The results as pandas DataFrames: outlet (one row), sediment, cells,
    cell_classes and feedlots. Needs pandas (Debian's python3-pandas)."""
    try:
        import pandas as pd
    except ImportError as e:  # pragma: no cover - pandas is installed with the toolkit
        raise ImportError("rill.results.frames needs pandas (apt-get install python3-pandas)") from e
    cell_columns = list(CELL_COLUMNS) + (list(PESTICIDE_COLUMNS) if results.pesticide else [])
    return {
        "outlet": pd.DataFrame([results.outlet], columns=list(OUTLET_COLUMNS)),
        "sediment": pd.DataFrame(results.sediment, columns=["class", *SEDIMENT_COLUMNS]),
        "cells": pd.DataFrame(results.cells, columns=cell_columns),
        "cell_classes": pd.DataFrame(results.cell_classes,
                                     columns=["cell", "division", "class", *_SOIL_CLASS]),
        "feedlots": pd.DataFrame(results.feedlots, columns=list(_FEEDLOT + _FEEDLOT_TOTAL)),
    }
