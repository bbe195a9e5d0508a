# SPDX-License-Identifier: GPL-3.0-or-later
"""The arrows checker on small trees: what it lets through and what it reports."""

import importlib.util
import os
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("KAVIO_SOURCE_DIR", Path(__file__).resolve().parents[2]))
_spec = importlib.util.spec_from_file_location("check_arrows", SOURCE_DIR / "scripts" / "check-arrows.py")
check_arrows = importlib.util.module_from_spec(_spec)
sys.modules["check_arrows"] = check_arrows
_spec.loader.exec_module(check_arrows)

TABLE = textwrap.dedent("""\
    # target | folder | may use | Qt
    low      | low       |          |
    mid      | mid       | low      | Core
    side     | side      | low      | Core Widgets
    top      | top       | mid side | Core Gui Widgets
    nested   | top/inner | low      | Core
    """)


class TreeCase(unittest.TestCase):
    def make_tree(self, files: dict[str, str]) -> Path:
        root = Path(self.enterContext(tempfile.TemporaryDirectory()))
        (root / "cmake").mkdir()
        (root / "cmake" / "arrows.txt").write_text(TABLE)
        headers = {"low/Low.h", "mid/Mid.h", "side/Side.h", "top/Top.h", "top/inner/Inner.h"}
        for rel in headers | set(files):
            path = root / "src" / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(files.get(rel, "#pragma once\n"))
        qt = root / "qt"
        for module, header in (("QtCore", "QString"), ("QtGui", "QImage"), ("QtWidgets", "QWidget")):
            (qt / module).mkdir(parents=True)
            (qt / module / header).write_text("")
        return root

    def run_check(self, files: dict[str, str]) -> list[str]:
        root = self.make_tree(files)
        targets = check_arrows.read_table((root / "cmake" / "arrows.txt").read_text())
        return check_arrows.check(root, targets, check_arrows.qt_modules(root / "qt"))


class IncludeRules(TreeCase):
    # (file, its text, the message expected or None when the include is fine)
    CASES = [
        ("mid/A.cpp", '#include "low/Low.h"\n', None),
        ("mid/A.cpp", '#include "Mid.h"\n', None),
        ("top/A.cpp", '#include "low/Low.h"\n', None),  # through mid and side
        ("top/A.cpp", '#include "top/inner/Inner.h"\n', "top may not include top/inner/Inner.h (it belongs to nested)"),
        ("top/inner/B.cpp", '#include "top/Top.h"\n', "nested may not include top/Top.h (it belongs to top)"),
        ("low/A.cpp", '#include "mid/Mid.h"\n', "low may not include mid/Mid.h (it belongs to mid)"),
        ("mid/A.cpp", '#include "side/Side.h"\n', "mid may not include side/Side.h (it belongs to side)"),
        ("mid/A.cpp", '  #  include "side/Side.h"\n', "mid may not include side/Side.h"),
        ("mid/A.cpp", '#include "Side.h"\n', "mid may not include side/Side.h"),  # reached through a search path
        ("mid/A.cpp", '#include "../side/Side.h"\n', "climbs out of its folder"),
        ("mid/A.cpp", '#include "ui_Generated.h"\n', None),
        ("mid/A.cpp", "#include <QString>\n", None),
        ("mid/A.cpp", "#include <QWidget>\n", "mid may not include <QWidget> (Qt Widgets)"),
        ("mid/A.cpp", "#include <QtWidgets/QWidget>\n", "mid may not include <QtWidgets/QWidget> (Qt Widgets)"),
        ("low/A.cpp", "#include <QString>\n", "low may not include <QString> (Qt Core)"),
        ("top/A.cpp", "#include <QImage>\n", None),
        ("low/A.cpp", "#include <vector>\n", None),
        ("low/A.cpp", '// #include "mid/Mid.h"\n', None),
        ("stray/A.cpp", "\n", "belongs to no target"),
    ]

    def test_cases(self):
        for rel, text, expected in self.CASES:
            with self.subTest(file=rel, text=text):
                problems = self.run_check({rel: text})
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(expected, problems[0])
                    self.assertTrue(problems[0].startswith(f"src/{rel}:1:"), problems[0])

    def test_line_numbers_point_at_the_include(self):
        problems = self.run_check({"low/A.cpp": '#pragma once\n\n#include "low/Low.h"\n#include "top/Top.h"\n'})
        self.assertEqual(problems, ["src/low/A.cpp:4: low may not include top/Top.h (it belongs to top)"])


class TableRules(unittest.TestCase):
    CASES = [
        ("a | x |  |\nb | y | c |\n", "c, which is not listed above it"),
        ("a | x |  |\na | y |  |\n", "a is listed twice"),
        ("a | x |  |\nb | x |  |\n", "share a folder"),
        ("a | x\n", "expected 'target | folder | may use | Qt modules'"),
    ]

    def test_bad_tables_are_refused(self):
        for text, message in self.CASES:
            with self.subTest(table=text):
                with self.assertRaises(check_arrows.TableError) as caught:
                    check_arrows.read_table(text)
                self.assertIn(message, str(caught.exception))

    def test_reach_is_the_closure_of_the_arrows(self):
        targets = check_arrows.read_table(TABLE)
        self.assertEqual(targets["top"].reach, {"top", "mid", "side", "low"})
        self.assertEqual(targets["low"].reach, {"low"})

    def test_the_repository_table_reads(self):
        targets = check_arrows.read_table((SOURCE_DIR / "cmake" / "arrows.txt").read_text())
        self.assertIn("kavio_playback", targets)
        self.assertNotIn("kavio_app", targets["kavio_playback"].reach)
        self.assertNotIn("Widgets", targets["kavio_playback"].qt)


if __name__ == "__main__":
    unittest.main()
