#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks every #include in src/ against the table of allowed arrows.

The table (cmake/arrows.txt) names each target, the folder under src/ it is
built from, the Kavio targets it may use and the Qt modules it may include.
A file in src/<folder> may include the headers of its own target and of every
target reachable from it through "may use", and Qt headers only from the
modules its own line lists (Qt modules are not inherited: the audio layer
stays free of Qt even though everything above it uses Qt). Tests are not
held to the table: a test program may bring in a neighbour to check how the
two work together.

Exit status: 0 when every include keeps to the table, 1 when some don't (each
one is printed as "file:line: message"), 2 when the table can't be read.
"""

from __future__ import annotations

import argparse
import os
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c"}


class TableError(Exception):
    pass


@dataclass
class Target:
    name: str
    folder: str
    uses: list[str]
    qt: set[str]
    reach: set[str] = field(default_factory=set)


def read_table(text: str) -> dict[str, Target]:
    """Parses the arrows table; raises TableError on a malformed or cyclic table."""
    targets: dict[str, Target] = {}
    order: list[str] = []
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        cells = [c.strip() for c in line.split("|")]
        if len(cells) != 4 or not cells[0] or not cells[1]:
            raise TableError(f"line {number}: expected 'target | folder | may use | Qt modules'")
        name, folder, uses, qt = cells
        if name in targets:
            raise TableError(f"line {number}: {name} is listed twice")
        for used in uses.split():
            if used not in targets:
                raise TableError(f"line {number}: {name} uses {used}, which is not listed above it")
        targets[name] = Target(name, folder.strip("/"), uses.split(), set(qt.split()))
        order.append(name)
    folders = [t.folder for t in targets.values()]
    if len(set(folders)) != len(folders):
        raise TableError("two targets share a folder")
    # Arrows only point up the list, so one pass in order gives each closure.
    for name in order:
        target = targets[name]
        target.reach = {name}
        for used in target.uses:
            target.reach |= targets[used].reach
    return targets


def owner(folders: dict[str, str], rel_dir: str) -> str | None:
    """The target whose folder is the longest prefix of rel_dir (a path under src/)."""
    best = None
    for folder, name in folders.items():
        if rel_dir == folder or rel_dir.startswith(folder + "/"):
            if best is None or len(folder) > len(best[0]):
                best = (folder, name)
    return best[1] if best else None


def qt_modules(qt_dir: Path | None) -> dict[str, str]:
    """Maps each public Qt header name (QWidget, qwidget.h) to its module (Widgets)."""
    table: dict[str, str] = {}
    if qt_dir is None or not qt_dir.is_dir():
        return table
    for module_dir in sorted(qt_dir.iterdir()):
        if not module_dir.is_dir() or not module_dir.name.startswith("Qt"):
            continue
        module = module_dir.name[2:]
        table.setdefault(module_dir.name, module)
        for entry in module_dir.iterdir():
            if entry.is_file():
                table.setdefault(entry.name, module)
    return table


def find_qt_dir(candidates: list[str]) -> Path | None:
    for candidate in candidates:
        path = Path(candidate)
        if (path / "QtCore").is_dir():
            return path
        if path.name == "QtCore" and path.is_dir():
            return path.parent
    return None


def check(root: Path, targets: dict[str, Target], qt: dict[str, str]) -> list[str]:
    src = root / "src"
    folders = {t.folder: t.name for t in targets.values()}
    by_basename: dict[str, list[str]] = {}
    for path in src.rglob("*"):
        if path.suffix in {".h", ".hpp"}:
            by_basename.setdefault(path.name, []).append(path.relative_to(src).as_posix())
    problems: list[str] = []

    def sources(base: Path):
        for path in sorted(base.rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                yield path

    def header_owner(include: str, here: Path) -> tuple[str | None, str]:
        """The target a quoted include lands in, and the path it was taken as."""
        if (here.parent / include).is_file():
            resolved = (here.parent / include).resolve()
            try:
                rel = resolved.relative_to(src.resolve()).as_posix()
            except ValueError:
                return None, include
            return owner(folders, os.path.dirname(rel)), rel
        if "/" in include:
            if (src / include).is_file():
                return owner(folders, os.path.dirname(include)), include
            return None, include
        # A bare name that isn't beside the file: reached through an include
        # path, so look for the one header of that name in the tree.
        hits = by_basename.get(include, [])
        if len(hits) == 1:
            return owner(folders, os.path.dirname(hits[0])), hits[0]
        return None, include

    for path in sources(src):
        rel_file = path.relative_to(src).as_posix()
        rel_dir = os.path.dirname(rel_file)
        me = owner(folders, rel_dir)
        if me is None:
            problems.append(f"src/{rel_file}:1: the folder {rel_dir or '.'} belongs to no target in the table")
            continue
        allowed = targets[me].reach
        try:
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        except OSError as error:
            problems.append(f"src/{rel_file}:1: can't be read ({error})")
            continue
        for number, line in enumerate(lines, 1):
            match = INCLUDE_RE.match(line)
            if not match:
                continue
            bracket, include = match.groups()
            where = f"src/{rel_file}:{number}"
            if bracket == '"':
                if ".." in Path(include).parts:
                    problems.append(f"{where}: \"{include}\" climbs out of its folder; include it by its path under src/")
                    continue
                target, taken = header_owner(include, path)
                if target is not None and target not in allowed:
                    problems.append(f"{where}: {me} may not include {taken} (it belongs to {target})")
            else:
                module = qt.get(include.split("/", 1)[0]) if "/" in include else qt.get(include)
                if module is not None and module not in targets[me].qt:
                    problems.append(f"{where}: {me} may not include <{include}> (Qt {module})")
    return problems


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=Path(__file__).resolve().parent.parent, type=Path,
                        help="the repository (default: the one this script is in)")
    parser.add_argument("--table", type=Path, help="the arrows table (default: ROOT/cmake/arrows.txt)")
    parser.add_argument("--qt-include", action="append", default=[],
                        help="Qt's include folder (the one holding QtCore/); may be given more than once")
    args = parser.parse_args(argv)
    table_path = args.table or args.root / "cmake" / "arrows.txt"
    try:
        targets = read_table(table_path.read_text(encoding="utf-8"))
    except (OSError, TableError) as error:
        print(f"{table_path}: {error}", file=sys.stderr)
        return 2
    qt_dir = find_qt_dir(args.qt_include)
    if args.qt_include and qt_dir is None:
        print(f"no Qt include folder among {args.qt_include}", file=sys.stderr)
        return 2
    problems = check(args.root, targets, qt_modules(qt_dir))
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the arrows of {table_path}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
