#!/usr/bin/env python3
"""The folder rule over src/: a file includes only headers of its own folder
or of folders below it in LAYERS. A folder missing from LAYERS is an error, so
a new folder has to be given its place. Exits non-zero on any violation."""
import pathlib
import re
import sys

# Lowest first.
LAYERS = ["resources", "common", "ui", "settings", "net", "sage", "update", "dialogs", "about", "menu", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def main() -> int:
    src = pathlib.Path(__file__).resolve().parent.parent / "src"
    rank = {name: i for i, name in enumerate(LAYERS)}
    problems = []
    for path in sorted(src.rglob("*")):
        if not path.is_file() or path.suffix not in {".h", ".cpp", ".rc", ".c"}:
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in rank:
            problems.append(f"{path.relative_to(src)}: folder '{folder}' has no place in the include order")
            continue
        for number, line in enumerate(path.read_text(encoding="latin-1").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            target = match.group(1).split("/")[0]
            if target not in rank:
                problems.append(f"{path.relative_to(src)}:{number}: includes '{match.group(1)}' from an unknown folder")
            elif rank[target] > rank[folder]:
                problems.append(f"{path.relative_to(src)}:{number}: {folder}/ may not include {match.group(1)}"
                                f" ({target}/ is above it)")
    for problem in problems:
        print(problem)
    if problems:
        print(f"include rule: {len(problems)} violation(s); order, lowest first: {' < '.join(LAYERS)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
