#!/usr/bin/env python3
"""The folders of engine/, viewer/ and tools/ in one order without cycles.

Reads every #include "..." of the sources, turns them into arrows between
sibling folders, and fails on any cycle. For the engine it also checks that
every folder with sources is a library of its own in engine/CMakeLists.txt
and that every arrow points to a folder that library is declared to stand on.
Prints what it counted either way.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
LAYER = re.compile(r"^engine_layer\((\w+)(?:\s+BELOW\s+([\w\s]+))?\)", re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp"}


def source_folders(top):
    return sorted(
        p.name
        for p in top.iterdir()
        if p.is_dir() and any(f.suffix in SOURCE_SUFFIXES for f in p.iterdir())
    )


def arrows(top, folders):
    """{folder: {folder it includes from}} over the sibling folders of top."""
    headers = {}
    for folder in folders:
        for f in (top / folder).iterdir():
            headers.setdefault(f.name, set()).add(folder)
    graph = {folder: set() for folder in folders}
    for folder in folders:
        for f in sorted((top / folder).iterdir()):
            if f.suffix not in SOURCE_SUFFIXES:
                continue
            for name in INCLUDE.findall(f.read_text(errors="replace")):
                parts = name.split("/")
                if len(parts) > 1:
                    target = {parts[0]} if parts[0] in graph else set()
                elif (top / folder / name).exists():
                    target = set()
                else:
                    # A bare name found through another folder's include path.
                    target = headers.get(name, set())
                graph[folder] |= target - {folder}
    return graph


def cycles(graph):
    """The strongly connected groups of more than one folder (Tarjan)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return groups


def engine_layers(root):
    """{layer: set of layers it may include from, itself and all below}."""
    text = (root / "engine" / "CMakeLists.txt").read_text()
    reach = {}
    for name, below in LAYER.findall(text):
        seen = {name}
        for b in below.split():
            seen |= reach.get(b, {b})
        reach[name] = seen
    return reach


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).parents[1]
    faults = []
    for tree in ("engine", "viewer", "tools"):
        top = root / tree
        folders = source_folders(top)
        graph = arrows(top, folders)
        found = cycles(graph)
        count = sum(len(v) for v in graph.values())
        print(f"{tree}: {len(folders)} folders, {count} arrows, {len(found)} cycles")
        faults += [f"{tree}: include cycle between {', '.join(g)}" for g in found]
        if tree == "engine":
            reach = engine_layers(root)
            libraries = [f for f in folders if f in reach]
            print(f"engine: {len(libraries)} of {len(folders)} folders are libraries of their own")
            faults += [f"engine/{f}: not a library in engine/CMakeLists.txt" for f in folders if f not in reach]
            for f in libraries:
                for g in sorted(graph[f] - reach[f]):
                    faults.append(f"engine/{f}: includes from engine/{g}, which is not below it")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
