#!/usr/bin/env python3
"""Checks the relative links of the README and of docs/: every linked file
exists and every #anchor names a heading of its file. Also refuses source
line tags such as <name.cpp@12>, which go stale with any change to the code.

    check_links.py ROOT    ROOT is the repository's top folder
"""
import pathlib
import re
import sys

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")
LINE_TAG = re.compile(r"\w+\.(?:cpp|h|cc)@\d+")
EXTERNAL = re.compile(r"^[a-z][a-z0-9+.-]*:", re.IGNORECASE)


def prose_lines(path):
    """The lines of a markdown file outside fenced code blocks."""
    fenced = False
    for line in path.read_text(encoding="utf-8").splitlines():
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield line


def slug(heading):
    """The anchor that a heading gets on the common markdown renderers."""
    text = re.sub(r"`|\*|_(?=\W|$)|(?<=\W)_", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found, seen = set(), {}
    for line in prose_lines(path):
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(match.group(1))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def check(root):
    files = [root / "README.md"] + sorted((root / "docs").glob("**/*.md"))
    problems = []
    for path in files:
        name = path.relative_to(root)
        text = path.read_text(encoding="utf-8")
        for tag in LINE_TAG.findall(text):
            problems.append(f"{name}: source line tag {tag}")
        for line in prose_lines(path):
            for target in LINK.findall(line):
                if EXTERNAL.match(target):
                    continue
                file_part, _, anchor = target.partition("#")
                linked = (path.parent / file_part).resolve() if file_part else path
                if not linked.exists():
                    problems.append(f"{name}: {target}: no such file")
                elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
                    problems.append(f"{name}: {target}: no such heading")
    return files, problems


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    files, problems = check(root)
    for problem in problems:
        print(problem)
    if len(files) < 2:
        print(f"no documentation found under {root}")
        return 1
    print(f"{len(files)} files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
