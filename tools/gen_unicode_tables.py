#!/usr/bin/env python3
"""Generates src/unicode/unicode_tables.cpp from the Unicode Character Database.

Reads UnicodeData.txt, CaseFolding.txt and PropList.txt of Unicode 15.0.0
(Debian's unicode-data package puts them in /usr/share/unicode) and writes
sorted range tables for the character classes and the case-fold key.

    python3 tools/gen_unicode_tables.py           # rewrite the committed file
    python3 tools/gen_unicode_tables.py --check   # exit 1 if it is out of date
"""

import argparse
import os
import sys

UNICODE_VERSION = "15.0.0"
DEFAULT_UCD_DIR = "/usr/share/unicode"
REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join(REPO_ROOT, "src", "unicode", "unicode_tables.cpp")
MAX_RUNE = 0x10FFFF

# White_Space as the program documents it; PropList.txt must agree, so a data
# update that changes the set is noticed instead of silently followed.
EXPECTED_WHITE_SPACE = (
    list(range(0x0009, 0x000D + 1))
    + [0x0020, 0x0085, 0x00A0, 0x1680]
    + list(range(0x2000, 0x200A + 1))
    + [0x2028, 0x2029, 0x202F, 0x205F, 0x3000]
)

PRINTABLE_CATEGORY_CLASSES = ("L", "M", "N", "P", "S")


class UcdError(Exception):
    pass


def read_lines(path):
    """Yields the data fields of each non-comment line of a UCD file."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def check_version(ucd_dir):
    """Refuses data of another version: the tables promise 15.0.0."""
    for name in ("CaseFolding", "PropList"):
        with open(os.path.join(ucd_dir, name + ".txt"), encoding="utf-8") as f:
            first = f.readline().strip()
        if first != "# %s-%s.txt" % (name, UNICODE_VERSION):
            raise UcdError("%s.txt is not version %s: %r" % (name, UNICODE_VERSION, first))
    # UnicodeData.txt carries no version line; the database's ReadMe does.
    with open(os.path.join(ucd_dir, "ReadMe.txt"), encoding="utf-8") as f:
        if ("Version %s of the Unicode Standard" % UNICODE_VERSION) not in f.read():
            raise UcdError("ReadMe.txt does not name version %s" % UNICODE_VERSION)


def read_categories(ucd_dir):
    """Maps every assigned code point to its general category.

    Large blocks appear as a "<Name, First>" line followed by "<Name, Last>";
    every code point between them has the category of the pair.
    """
    categories = {}
    range_start = None
    for fields in read_lines(os.path.join(ucd_dir, "UnicodeData.txt")):
        code, name, category = int(fields[0], 16), fields[1], fields[2]
        if name.endswith(", First>"):
            range_start = (code, category)
            continue
        if name.endswith(", Last>"):
            if range_start is None or range_start[1] != category:
                raise UcdError("unmatched range end at %04X" % code)
            for cp in range(range_start[0], code + 1):
                categories[cp] = category
            range_start = None
            continue
        categories[code] = category
    if range_start is not None:
        raise UcdError("unterminated range at %04X" % range_start[0])
    return categories


def read_property(ucd_dir, file_name, prop):
    points = set()
    for fields in read_lines(os.path.join(ucd_dir, file_name)):
        if fields[1] != prop:
            continue
        bounds = fields[0].split("..")
        first = int(bounds[0], 16)
        last = int(bounds[-1], 16)
        points.update(range(first, last + 1))
    return points


def read_fold_keys(ucd_dir):
    """Maps each code point whose simple case-folding orbit has more than one
    member to the smallest member of that orbit.

    The orbit is the connected component of the graph whose edges are the
    common (C) and simple (S) folding mappings.
    """
    parent = {}

    def find(cp):
        root = cp
        while parent.get(root, root) != root:
            root = parent[root]
        while cp != root:
            parent[cp], cp = root, parent[cp]
        return root

    for fields in read_lines(os.path.join(ucd_dir, "CaseFolding.txt")):
        code, status, mapping = fields[0], fields[1], fields[2]
        if status not in ("C", "S"):
            continue
        a, b = find(int(code, 16)), find(int(mapping, 16))
        parent.setdefault(a, a)
        parent.setdefault(b, b)
        if a != b:
            low, high = min(a, b), max(a, b)
            parent[high] = low  # the root is always the smallest member
    return {cp: find(cp) for cp in parent}


def to_ranges(points):
    """Turns a set of code points into sorted, disjoint, non-adjacent ranges."""
    ranges = []
    for cp in sorted(points):
        if ranges and ranges[-1][1] + 1 == cp:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp])
    return ranges


def to_fold_runs(keys):
    """Packs the code points whose key differs from themselves into runs of
    (first, last, stride, delta): every stride-th code point from first to
    last has the key code point + delta. Stride 2 covers the alternating
    upper/lower pairs that most scripts use.
    """
    moved = sorted(cp for cp, key in keys.items() if key != cp)
    runs = []
    for cp in moved:
        delta = keys[cp] - cp
        if runs:
            first, last, stride, run_delta = runs[-1]
            step = cp - last
            same_shape = delta == run_delta and (
                (first == last and step in (1, 2)) or (first != last and step == stride)
            )
            if same_shape:
                runs[-1] = [first, cp, step, delta]
                continue
        runs.append([cp, cp, 1, delta])
    return runs


def wrap_cells(cells, per_row):
    """Initializer cells laid out `per_row` to an indented line."""
    return ["    " + " ".join(cells[i:i + per_row]) for i in range(0, len(cells), per_row)]


def format_ranges(name, ranges, comment):
    cells = ["{0x%04X, 0x%04X}," % (first, last) for first, last in ranges]
    lines = ["// %s" % comment, "constinit const Range k%sData[] = {" % name]
    lines += wrap_cells(cells, 4)
    lines.append("};")
    return "\n".join(lines)


def format_fold_runs(runs):
    lines = [
        "// Code points whose fold key is not themselves, as runs of",
        "// {first, last, stride, delta}.",
        "constinit const FoldRun kFoldData[] = {",
    ]
    cells = ["{0x%04X, 0x%04X, %d, %d}," % tuple(run) for run in runs]
    lines += wrap_cells(cells, 3)
    lines.append("};")
    return "\n".join(lines)


def generate(ucd_dir):
    check_version(ucd_dir)
    categories = read_categories(ucd_dir)
    white_space = read_property(ucd_dir, "PropList.txt", "White_Space")
    if sorted(white_space) != EXPECTED_WHITE_SPACE:
        raise UcdError("PropList.txt White_Space differs from the documented set")
    fold_keys = read_fold_keys(ucd_dir)
    for cp in range(ord("a"), ord("z") + 1):
        if fold_keys.get(cp) != cp - 32:
            raise UcdError("ASCII %c does not fold onto its upper case" % cp)

    letters = to_ranges(cp for cp, cat in categories.items() if cat.startswith("L"))
    digits = to_ranges(cp for cp, cat in categories.items() if cat == "Nd")
    printable = to_ranges(
        cp for cp, cat in categories.items() if cat[0] in PRINTABLE_CATEGORY_CLASSES
    )
    spaces = to_ranges(white_space)
    folds = to_fold_runs(fold_keys)

    tables = [
        format_ranges("Letter", letters, "General category L."),
        format_ranges("Digit", digits, "General category Nd."),
        format_ranges(
            "Printable", printable, "General categories L, M, N, P and S (U+0020 is added in code)."
        ),
        format_ranges("Space", spaces, "The White_Space property."),
        format_fold_runs(folds),
    ]
    spans = [
        "constinit const std::span<const Range> kLetter{kLetterData};",
        "constinit const std::span<const Range> kDigit{kDigitData};",
        "constinit const std::span<const Range> kPrintable{kPrintableData};",
        "constinit const std::span<const Range> kSpace{kSpaceData};",
        "constinit const std::span<const FoldRun> kFold{kFoldData};",
    ]
    header = """\
// Generated by `python3 tools/gen_unicode_tables.py`; do not edit.
// Source: UnicodeData.txt, CaseFolding.txt and PropList.txt of the
// Unicode Character Database, version {version}.

// clang-format off
#include "unicode/unicode_tables.hpp"

namespace yamlgen::unicode::tables {{

namespace {{

""".format(
        version=UNICODE_VERSION
    )
    footer = """
}}  // namespace

{spans}

}}  // namespace yamlgen::unicode::tables
// clang-format on
""".format(
        spans="\n".join(spans)
    )
    return header + "\n\n".join(tables) + "\n" + footer


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ucd-dir", default=DEFAULT_UCD_DIR, help="folder of the UCD text files")
    parser.add_argument("--output", default=DEFAULT_OUTPUT, help="file to write or check")
    parser.add_argument(
        "--check", action="store_true", help="compare with the file instead of writing it"
    )
    args = parser.parse_args()

    try:
        text = generate(args.ucd_dir)
    except (OSError, UcdError, ValueError, IndexError) as err:
        print("gen_unicode_tables: %s" % err, file=sys.stderr)
        return 2

    if args.check:
        try:
            with open(args.output, encoding="utf-8", newline="") as f:
                current = f.read()
        except OSError as err:
            print("gen_unicode_tables: %s" % err, file=sys.stderr)
            return 1
        if current != text:
            print(
                "gen_unicode_tables: %s is out of date; run python3 tools/gen_unicode_tables.py"
                % os.path.relpath(args.output, REPO_ROOT),
                file=sys.stderr,
            )
            return 1
        return 0

    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
