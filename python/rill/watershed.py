"""The storm line of a watershed input file, read and rewritten.

The engine takes its header as pieces of lines: a line ends at LF, CRLF or a
lone CR, and a piece holds at most 148 characters (98 for the identification
and description lines), the line end counting as one, with the rest of a
longer line read as the next piece. The storm is the sixth piece:
``TYPE EI UNUSED RAINFALL RAIN_N``. Everything outside the three rewritten
words is kept byte for byte, the line end and the spacing included.
"""

from __future__ import annotations

import math
import re

__all__ = ["STORM_TYPES", "WatershedError", "read_storm", "rewrite_storm", "storm_value"]

# The rainfall distributions the peak-flow method knows. The engine takes any
# other word as type III, so a typing error would pass unnoticed: only these
# are written.
STORM_TYPES = ("I", "IA", "II", "III")

# Header pieces before the storm line and their sizes, in the engine's reading order.
_HEADER_PIECE_CHARS = (148, 148, 98, 98, 148)
_STORM_PIECE_CHARS = 148

# Words of the storm line; the engine separates values by blanks, tabs and form feeds.
_WORD = re.compile(rb"[^ \t\v\f]+")
_NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")

# Word positions on the storm line.
_TYPE, _EI, _UNUSED, _RAIN = 0, 1, 2, 3
# What the engine holds for a value missing from the line: every field starts at zero
# and an empty type word is taken as type III.
_MISSING = (b"III", b"0", b"0", b"0")


class WatershedError(ValueError):
    """A watershed input or a storm value that cannot be used; the text names the file."""


def _piece(data: bytes, start: int, max_chars: int) -> tuple[int, int, int] | None:
    """(content end, line-end length, next start) of the piece at start, None past the end."""
    if start >= len(data):
        return None
    limit = min(max_chars, len(data) - start)
    for i in range(start, start + limit):
        c = data[i]
        if c == 0x0A:
            return i, 1, i + 1
        if c == 0x0D:
            ending = 2 if data[i + 1 : i + 2] == b"\n" else 1
            return i, ending, i + ending
    return start + limit, 0, start + limit


def _storm_piece(data: bytes, name: str) -> tuple[int, int, int]:
    pos = 0
    for line, chars in enumerate(_HEADER_PIECE_CHARS, start=1):
        piece = _piece(data, pos, chars)
        if piece is None:
            raise WatershedError(f"{name}: the file ends after header line {line - 1}, before the storm line")
        if not piece[1] and piece[2] < len(data):
            # The engine would read the rest as the next line and the storm
            # from another line than the sixth: the file is refused, not rewritten.
            raise WatershedError(f"{name}: header line {line} is longer than the {chars - 1} characters the engine reads")
        pos = piece[2]
    piece = _piece(data, pos, _STORM_PIECE_CHARS)
    if piece is None:
        raise WatershedError(f"{name}: the file ends before the storm line (header line 6)")
    end, ending, _ = piece
    return pos, end, ending


def storm_value(field: str, value) -> str | None:
    """The text to write for one storm value, None to keep the file's own.

    field is ``storm_type``, ``ei`` or ``rain_in``; value a string (an empty one
    keeps the file's), a number or None. Raises WatershedError for a value the
    engine would misread."""
    if value is None:
        return None
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        if field == "storm_type":
            raise WatershedError(f"storm_type {value!r} is not one of {', '.join(STORM_TYPES)}")
        if not math.isfinite(value) or value < 0:
            raise WatershedError(f"{field} {value!r} is not a number of 0 or more")
        return repr(float(value))
    text = str(value).strip()
    if not text:
        return None
    if field == "storm_type":
        upper = text.upper()
        if upper not in STORM_TYPES:
            raise WatershedError(f"storm_type {text!r} is not one of {', '.join(STORM_TYPES)}")
        return upper
    if not _NUMBER.fullmatch(text) or float(text) < 0:
        raise WatershedError(f"{field} {text!r} is not a number of 0 or more")
    return text


def read_storm(data: bytes, name: str = "watershed input") -> dict[str, str]:
    """The storm line's type, EI and rainfall as written (absent values are empty)."""
    start, end, _ = _storm_piece(data, name)
    words = [m.group().decode("latin-1") for m in _WORD.finditer(data, start, end)]
    words += [""] * (4 - min(len(words), 4))
    return {"storm_type": words[_TYPE], "ei": words[_EI], "rain_in": words[_RAIN]}


def rewrite_storm(data: bytes, storm_type=None, ei=None, rain_in=None, name: str = "watershed input") -> bytes:
    """data with the storm line's type, EI and rainfall replaced where given."""
    wanted = {
        _TYPE: storm_value("storm_type", storm_type),
        _EI: storm_value("ei", ei),
        _RAIN: storm_value("rain_in", rain_in),
    }
    wanted = {k: v.encode("ascii") for k, v in wanted.items() if v is not None}
    if not wanted:
        return data
    start, end, ending = _storm_piece(data, name)
    if not ending and end < len(data):
        raise WatershedError(f"{name}: the storm line is longer than the {_STORM_PIECE_CHARS} characters the engine reads")
    line = data[start:end]
    words = list(_WORD.finditer(line))
    out = bytearray()
    at = 0
    for k, m in enumerate(words):
        out += line[at : m.start()]
        out += wanted.get(k, m.group())
        at = m.end()
    tail = line[at:]
    # Values missing from the line are filled up to the last one written, with
    # what the engine would have held for them.
    last = max(wanted)
    for k in range(len(words), last + 1):
        out += (b" " if out.strip() else b"") + wanted.get(k, _MISSING[k])
    out += tail
    # A longer line would spill into the next piece and shift every line after it.
    room = _STORM_PIECE_CHARS - (1 if ending else 0)
    if len(out) > room:
        raise WatershedError(f"{name}: the rewritten storm line would be {len(out)} characters; the engine reads {room}")
    return data[:start] + bytes(out) + data[end:]
