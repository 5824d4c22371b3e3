"""The results reader against the reviewed results of both examples.

The GIS file repeats each cell's totals in other formats, so it checks that
every column took the right word of the results file."""

from pathlib import Path

import pytest
from conftest import SOURCE

from rill.results import CELL_COLUMNS, PESTICIDE_COLUMNS, ResultsError, frames, parse_results, read_results

GOLDENS = SOURCE / "tests" / "engine" / "goldens"


def golden(example: str, suffix: str) -> Path:
    """The reviewed results (.nps) or GIS file (.gis) of an example watershed."""
    return GOLDENS / example / f"{example}{suffix}"


def gis_rows(path: Path):
    soil, nutrient, rows = {}, {}, None
    for line in path.read_text().splitlines():
        if "GIS SOIL LOSS" in line:
            rows = soil
        elif "GIS NUTRIENT" in line:
            rows = nutrient
        elif line.strip():
            w = line.split()
            rows.setdefault((int(w[0]), w[1]), []).append(w)
    return soil, nutrient


# Cell columns and their fields in the GIS file's soil-loss and nutrient
# lines. Whole numbers there are rounded from the engine's own values, so the
# printed hundredths may sit up to half a unit away.
GIS_SOIL = [("drainage_area_ac", 2, int), ("runoff_in_in", 4, float), ("peak_in_cfs", 5, int),
            ("runoff_out_in", 6, float), ("peak_out_cfs", 7, int), ("upstream_share_pct", 8, float),
            ("erosion_t_ac", 9, float), ("sediment_in_t", 10, float), ("erosion_t", 11, float),
            ("sediment_out_t", 12, float), ("deposition_pct", 13, int)]
GIS_NUTRIENT = [("n_cell_attached_lb_ac", 3, float), ("n_attached_out_lb_ac", 4, float),
                ("n_cell_soluble_lb_ac", 5, float), ("n_soluble_out_lb_ac", 6, float),
                ("n_soluble_out_ppm", 7, int), ("p_cell_attached_lb_ac", 8, float),
                ("p_attached_out_lb_ac", 9, float), ("p_cell_soluble_lb_ac", 10, float),
                ("p_soluble_out_lb_ac", 11, float), ("p_soluble_out_ppm", 12, int),
                ("cod_cell_lb_ac", 13, float), ("cod_out_lb_ac", 14, float), ("cod_out_ppm", 15, int)]


@pytest.mark.parametrize("example,cells", [("small", 6), ("farm", 33)], ids=["small", "farm"])
def test_cells_agree_with_the_gis_file(example, cells):
    r = read_results(golden(example, ".nps"))
    soil, nutrient = gis_rows(golden(example, ".gis"))
    assert len(r.cells) == cells == sum(len(v) for v in soil.values())
    seen = {}
    for c in r.cells:
        key = (c["cell"], c["division"])
        k = seen.get(key, 0)
        seen[key] = k + 1
        for fields, gis in ((GIS_SOIL, soil[key][k]), (GIS_NUTRIENT, nutrient[key][k])):
            for column, at, kind in fields:
                if kind is int:
                    assert abs(c[column] - int(gis[at])) <= 0.5, (key, column)
                else:
                    assert c[column] == float(gis[at]), (key, column)


def test_small_example_outlet_sediment_and_class_lines():
    r = read_results(golden("small", ".nps"))
    assert r.identification == "Example field, two rows of three cells draining to the south-east corner"
    assert r.outlet_text == {
        "drainage_area_ac": "60.00", "cell_area_ac": "10.00", "rain_in": "2.50", "ei": "35.00",
        "cell": "6", "division": "000", "runoff_out_in": "0.80", "peak_out_cfs": "30.59",
        "sediment_out_t": "8.86", "n_attached_out_lb_ac": "0.79", "n_soluble_out_lb_ac": "0.17",
        "n_soluble_out_ppm": "0.97", "p_attached_out_lb_ac": "0.27", "p_soluble_out_lb_ac": "0.08",
        "p_soluble_out_ppm": "0.46", "cod_out_lb_ac": "3.19", "cod_out_ppm": "17.73"}
    assert r.outlet["cell"] == 6 and r.outlet["peak_out_cfs"] == 30.59
    assert r.sediment[2] == {"class": "small_aggregate", "upland_erosion_t_ac": 0.31, "gully_erosion_t_ac": 0.0,
                             "delivery_ratio_pct": 21.0, "enrichment_ratio": 1.0, "sediment_out_ppm": 734.06,
                             "sediment_out_t_ac": 0.07, "sediment_out_t": 3.97}
    # Cell 5's lines: its cell line and the large-aggregate class line.
    c5 = r.cells[4]
    assert [c5[k] for k in CELL_COLUMNS[:9]] == [5, "000", 40.0, 0.89, 0.84, 23.22, 0.85, 28.01, 73.9]
    assert r.cell_classes[4 * 6 + 3] == {"cell": 5, "division": "000", "class": "large_aggregate",
                                         "erosion_t_ac": 0.14, "sediment_in_t": 0.25, "erosion_t": 1.38,
                                         "sediment_out_t": 0.40, "deposition_pct": 75.0}
    assert r.feedlots == [] and r.pesticide is None


def test_farm_feedlot_and_pesticide():
    r = read_results(golden("farm", ".nps"))
    assert r.feedlots == [{"cell": 16, "division": "000", "n_out_ppm": 2.861, "p_out_ppm": 1.181,
                           "cod_out_ppm": 32.846, "n_out_lb": 6.114, "p_out_lb": 2.523, "cod_out_lb": 70.182,
                           "rating": 0}]
    assert (r.pesticide_indicator, r.pesticide) == (0, "atrazine")
    cell4 = next(c for c in r.cells if c["cell"] == 4)
    assert [cell4[k] for k in PESTICIDE_COLUMNS] == [0.16, 0.53, 10.99, 0.06, 0.18, 0.01, 1.82, 0.66,
                                                     0.0, 0.0, 0.72, 47.95]
    assert r.cells[0]["pest_leached_lb_ac"] is None  # no pesticide leaves cell 1
    # Cell 8 is divided in quarters: four rows of one number.
    assert [c["division"] for c in r.cells if c["cell"] == 8] == ["100", "200", "300", "400"]


def test_frames_carry_the_cells_csv_columns():
    f = frames(read_results(golden("farm", ".nps")))
    assert list(f["cells"].columns) == list(CELL_COLUMNS) + list(PESTICIDE_COLUMNS)
    assert len(f["cells"]) == 33 and len(f["cell_classes"]) == 33 * 6
    assert f["outlet"].loc[0, "sediment_out_t"] == 666.03
    assert f["sediment"].set_index("class").loc["total", "sediment_out_t"] == 666.03
    assert f["cells"]["erosion_t"].sum() == pytest.approx(sum(c["erosion_t"] for c in read_results(
        golden("farm", ".nps")).cells))


SMALL = golden("small", ".nps").read_text()
BROKEN = [
    ("empty", "", "the file is empty"),
    ("no-initial", SMALL[: SMALL.index("INITIAL")], "the file ends where the INITIAL section should be"),
    ("short-outlet-line", SMALL.replace("6 000 0.80 30.59 8.86", "6 000 0.80 30.59"),
     "line 5: the outlet line: 8 values where 9 belong"),
    ("word-in-a-cell-line", SMALL.replace(" 3 000 10.00 0.53", " 3 000 ten 0.53"),
     "line 31: a SOIL_LOSS cell line: not a number"),
    ("nutrient-cells-differ", SMALL.replace(" 4 000 10.00       6.29", " 9 000 10.00       6.29"),
     "NUTRIENT cell 9 000 is not the SOIL_LOSS section's cell 4"),
]


@pytest.mark.parametrize("text,message", [b[1:] for b in BROKEN], ids=[b[0] for b in BROKEN])
def test_broken_results_name_the_file_and_line(text, message):
    with pytest.raises(ResultsError, match="^x.nps") as e:
        parse_results(text, "x.nps")
    assert message in str(e.value)


def test_identification_of_the_full_width_shares_the_outlet_line():
    # 98 characters of identification leave no line end: the values follow on its line.
    ident = "y" * 98
    text = SMALL.replace("Example field, two rows of three cells draining to the south-east corner\n", ident)
    r = parse_results(text)
    assert r.identification == ident and r.outlet_text["sediment_out_t"] == "8.86"
