#!/usr/bin/env python3
"""Fails when a lower layer includes a header of a higher one.

Reads the #include "..." lines of every source and header of the foundation,
the page parts, the module glue, the core's layers and the Apache front end,
gives each file its layer from its path, finds the file each include names
(by name: the include folders are flat, so a name is one file), and reports
every include that reaches above its own layer. The layers, bottom up:

    foundation < pageparts < glue < preferences < database < pages < host
    < admin < frontend

(Preferences and the database engine use nothing of each other; the build
keeps each from seeing the other's headers, so the order between those two
is only a convention here.)

A file in a scanned folder that no rule places is an error too, so a new
folder cannot slip past the check.

Usage: check_layers.py [SOURCE_ROOT]   (default: the tree this file is in)
       check_layers.py --self-test     (the check catches a planted fault)
"""
import fnmatch
import os
import re
import sys
import tempfile

# Bottom up; a file may include only headers of its own layer or below.
ORDER = ["foundation", "pageparts", "glue", "preferences", "database", "pages",
         "host", "admin", "frontend"]

# (pattern, layer), first match wins; paths relative to the source root.
RULES = [
    # Page parts and glue keep their headers in the foundation's folder.
    ("oxa-foundation/include/OXATagTokenizer.h", "pageparts"),
    ("oxa-foundation/include/OXAHTTPResponse.h", "pageparts"),
    ("oxa-foundation/src/pageparts/*.cpp", "pageparts"),
    ("oxa-foundation/include/OXAModuleAPIGlue.h", "glue"),
    ("oxa-foundation/include/OXAGlueCall.h", "glue"),
    ("oxa-foundation/src/glue/*.cpp", "glue"),
    ("oxa-foundation/include/*.h", "foundation"),
    ("oxa-foundation/src/*.cpp", "foundation"),
] + [(f"oxa-foundation/{kind}/core/{layer}/*.{ext}", layer)
     for layer in ("preferences", "database", "pages", "host", "admin")
     for kind, ext in (("include", "h"), ("src", "cpp"))] + [
    ("oxa-core/apache/*.h", "frontend"),
    ("oxa-core/apache/*.cpp", "frontend"),
]

# The folders read (tests are not part of the layering).
SCANNED = ["oxa-foundation/include", "oxa-foundation/src", "oxa-core/apache"]
SKIPPED_FOLDERS = {"tests"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def matches(path, pattern):
    # Segment by segment: "*" never crosses a "/".
    parts, wanted = path.split("/"), pattern.split("/")
    return len(parts) == len(wanted) and all(map(fnmatch.fnmatchcase, parts, wanted))


def layer_of(path):
    for pattern, layer in RULES:
        if matches(path, pattern):
            return layer
    return None


def scan(root):
    files = []
    for folder in SCANNED:
        for directory, subfolders, names in os.walk(os.path.join(root, folder)):
            subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED_FOLDERS)
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    files.append(os.path.relpath(os.path.join(directory, name), root))
    return files


def check(root):
    """The number of files read and the problems found below root."""
    problems = []
    layers = {}
    by_name = {}
    for path in scan(root):
        layer = layer_of(path)
        if layer is None:
            problems.append(f"{path}: no layer for this file")
            continue
        layers[path] = layer
        if path.endswith(".h"):
            by_name.setdefault(os.path.basename(path), []).append(path)
    for name, paths in sorted(by_name.items()):
        if len(paths) > 1:
            problems.append(f"{name}: more than one header of this name: {', '.join(paths)}")
    for path, layer in sorted(layers.items()):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                found = by_name.get(os.path.basename(match.group(1)))
                if not found:
                    continue  # not one of ours (a system or Apache header)
                target = layers[found[0]]
                if ORDER.index(target) > ORDER.index(layer):
                    problems.append(f"{path}:{number}: {layer} includes {match.group(1)} of {target}")
    return len(layers), problems


def self_test():
    """The check finds an upward include and an unplaced file in a small tree."""
    files = {
        "oxa-foundation/include/OXAString.h": "",
        "oxa-foundation/include/core/pages/OXACore.h": '#include "OXAString.h"\n',
        "oxa-foundation/include/core/database/OXADatabase.h": "",
        "oxa-foundation/src/core/pages/OXACore.cpp": '#include "OXACore.h"\n#include "OXADatabase.h"\n',
        "oxa-foundation/src/core/database/OXADatabase.cpp": '#include "OXADatabase.h"\n#include "OXACore.h"\n',
        "oxa-foundation/src/core/stray/OXAStray.cpp": "",
    }
    expected = [
        "oxa-foundation/src/core/stray/OXAStray.cpp: no layer for this file",
        "oxa-foundation/src/core/database/OXADatabase.cpp:2: database includes OXACore.h of pages",
    ]
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        _, problems = check(root)
    if sorted(problems) != sorted(expected):
        print("self-test: expected", expected, "found", problems)
        return 1
    print("self-test: the upward include and the unplaced file were found")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = os.path.abspath(argv[1] if len(argv) > 1 else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    count, problems = check(root)
    if count == 0:
        print(f"no sources found below {root}")
        return 1
    for problem in problems:
        print(problem)
    print(f"{count} files read, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
