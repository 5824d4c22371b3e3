"""The storm-line rewrite: exact bytes for awkward lines, and the engine reading the result."""

import pytest
from conftest import EXAMPLES, run_engine

from rill.results import parse_results
from rill.watershed import WatershedError, read_storm, rewrite_storm

SMALL = (EXAMPLES / "small" / "small.dat").read_bytes()
HEAD = b"title\n1 0 0 0 0 0\nidentification\ndescription\n10.0 0 6 0 0 1 484.0\n"
CELLS = b"1 000 2 000 3 78.0 85003.5 2\n"


def header(storm: bytes, end=b"\n") -> bytes:
    return HEAD.replace(b"\n", end) + storm + CELLS.replace(b"\n", end)


REWRITES = [
    # id, storm line as written, rewrite, storm line expected
    ("lf", b"II 35.0 0.0 2.5 0.8\n", dict(rain_in="3.0"), b"II 35.0 0.0 3.0 0.8\n"),
    ("type-I", b"II 35.0 0.0 2.5 0.8\n", dict(storm_type="I"), b"I 35.0 0.0 2.5 0.8\n"),
    ("type-IA-lower-case", b"II 35.0 0.0 2.5 0.8\n", dict(storm_type="ia"), b"IA 35.0 0.0 2.5 0.8\n"),
    ("type-II", b"III 35.0 0.0 2.5 0.8\n", dict(storm_type="II"), b"II 35.0 0.0 2.5 0.8\n"),
    ("type-III", b"IA 35.0 0.0 2.5 0.8\n", dict(storm_type="iii"), b"III 35.0 0.0 2.5 0.8\n"),
    ("all-three", b"II 35.0 0.0 2.5 0.8\n", dict(storm_type="III", ei=60, rain_in=4.25),
     b"III 60.0 0.0 4.25 0.8\n"),
    ("extra-spaces-and-tabs", b"  II   35.0\t0.0   2.5  0.8   \n", dict(ei="12", rain_in="1"),
     b"  II   12\t0.0   1  0.8   \n"),
    ("words-after-the-values", b"II 35.0 0.0 2.5 0.8 note\n", dict(rain_in="2"), b"II 35.0 0.0 2 0.8 note\n"),
    ("values-missing", b"II 35.0\n", dict(rain_in="2"), b"II 35.0 0 2\n"),
    ("empty-line", b"\n", dict(ei="10"), b"III 10\n"),
    ("empty-values-keep", b"II 35.0 0.0 2.5 0.8\n", dict(storm_type="", ei=" ", rain_in=None),
     b"II 35.0 0.0 2.5 0.8\n"),
]


@pytest.mark.parametrize("end", [b"\n", b"\r\n", b"\r"], ids=["lf", "crlf", "lone-cr"])
@pytest.mark.parametrize("storm,change,expected", [r[1:] for r in REWRITES], ids=[r[0] for r in REWRITES])
def test_rewrite_changes_the_storm_line_only(storm, change, expected, end):
    before = header(storm.replace(b"\n", end), end)
    after = rewrite_storm(before, **change)
    assert after == header(expected.replace(b"\n", end), end)


def test_storm_line_at_the_end_of_the_file_without_line_end():
    assert rewrite_storm(HEAD + b"II 35 0 2.5 0.8", rain_in="3") == HEAD + b"II 35 0 3 0.8"


def test_read_storm_gives_the_words_as_written():
    assert read_storm(SMALL) == {"storm_type": "II", "ei": "35.0", "rain_in": "2.5"}


REFUSED = [
    ("unknown-type", header(b"II 35 0 2.5 0.8\n"), dict(storm_type="IV"), "storm_type 'IV'"),
    ("rain-not-a-number", header(b"II 35 0 2.5 0.8\n"), dict(rain_in="2,5"), "rain_in '2,5'"),
    ("negative-ei", header(b"II 35 0 2.5 0.8\n"), dict(ei="-1"), "ei '-1'"),
    ("nan", header(b"II 35 0 2.5 0.8\n"), dict(rain_in=float("nan")), "rain_in nan"),
    ("no-storm-line", HEAD, dict(rain_in="1"), "ends before the storm line"),
    ("short-header", HEAD[:20], dict(rain_in="1"), "ends after header line 3"),
    # The engine reads 97 characters of the identification and takes the rest
    # as the next line: its storm would come from another line.
    ("identification-too-long", HEAD.replace(b"identification", b"x" * 98), dict(rain_in="1"),
     "header line 3 is longer than the 97 characters"),
    ("storm-line-too-long", header(b"II 35 0 2.5 0.8 " + b"x" * 140 + b"\n"), dict(rain_in="1"),
     "storm line is longer than the 148"),
    ("rewrite-too-long", header(b"II 35 0 2.5 0.8 " + b"x" * 128 + b"\n"), dict(rain_in="1" * 10),
     "would be 151 characters"),
]


@pytest.mark.parametrize("data,change,message", [r[1:] for r in REFUSED], ids=[r[0] for r in REFUSED])
def test_rewrite_refuses_what_the_engine_would_misread(data, change, message):
    with pytest.raises(WatershedError, match=message.replace("(", r"\(")):
        rewrite_storm(data, name="w.dat", **change)


def test_the_engine_reads_every_rewritten_storm(stormcalc, tmp_path):
    # Each storm type shapes the peak differently; rainfall and EI come back in INITIAL.
    peaks = {}
    for storm_type in ("I", "IA", "II", "III"):
        for end in (b"\n", b"\r\n"):
            data = rewrite_storm(SMALL.replace(b"\n", end), storm_type=storm_type, ei="41.5", rain_in="3.25")
            nps = run_engine(stormcalc, data, tmp_path / f"{storm_type}-{len(end)}")
            outlet = parse_results(nps.decode("latin-1")).outlet_text
            assert (outlet["rain_in"], outlet["ei"]) == ("3.25", "41.50")
            peaks.setdefault(storm_type, set()).add(outlet["peak_out_cfs"])
    assert all(len(p) == 1 for p in peaks.values()), peaks  # CRLF reads as LF
    assert len({p.pop() for p in peaks.values()}) == 4, peaks
