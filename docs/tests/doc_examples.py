"""The examples of docs/ and the links between its pages.

An example is a fenced block whose info string is "oxa-example", optionally
followed by the query the page is asked with ("?name=Ada") and by region
options it needs on ("showUnprocessedTags"), and then by
an "output" block (the page's whole answer, blanks at both ends aside) or an
"output-contains" block (each of its lines appears in the answer)."""

import os
import re

FENCE = re.compile(r"^```([^\n`]*)\n(.*?)^```[ \t]*$", re.MULTILINE | re.DOTALL)
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")


class Example:
    def __init__(self, file, line, source, query, options, output, contains):
        self.file = file
        self.line = line
        self.source = source
        self.query = query
        self.options = options
        self.output = output
        self.contains = contains

    def __repr__(self):
        return f"{self.file}:{self.line}"


def read(path):
    with open(path, encoding="utf-8") as page:
        return page.read()


def markdown_files(folder):
    for root, _, names in os.walk(folder):
        for name in sorted(names):
            if name.endswith(".md"):
                yield os.path.join(root, name)


def examples_of(path, relative):
    text = read(path)
    blocks = [(m.group(1).strip(), m.group(2), text.count("\n", 0, m.start()) + 1) for m in FENCE.finditer(text)]
    found = []
    for index, (info, body, line) in enumerate(blocks):
        if not info.startswith("oxa-example"):
            continue
        words = info.split()[1:]
        query = "".join(word for word in words if word.startswith("?"))
        options = [word for word in words if not word.startswith("?")]
        following = blocks[index + 1] if index + 1 < len(blocks) else None
        if following is None or following[0] not in ("output", "output-contains"):
            raise ValueError(f"{relative}:{line}: an oxa-example without an output block after it")
        found.append(Example(relative, line, body, query, options, following[1],
                             following[0] == "output-contains"))
    return found


def examples(folder):
    """Every example of the folder's pages, page by page in document order."""
    found = []
    for path in sorted(markdown_files(folder)):
        found.extend(examples_of(path, os.path.relpath(path, folder)))
    return found


def anchor(heading):
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors_of(path):
    text = FENCE.sub("", read(path))
    return {anchor(m.group(1)) for m in re.finditer(r"^#+ (.*)$", text, re.MULTILINE)}


def broken_links(paths):
    """Links of these Markdown files to files or headings that do not exist."""
    broken = []
    for path in paths:
        text = FENCE.sub("", read(path))
        for target in LINK.findall(text):
            if re.match(r"^[a-z]+:", target):
                continue
            file, _, fragment = target.partition("#")
            resolved = os.path.normpath(os.path.join(os.path.dirname(path), file)) if file else path
            if not os.path.exists(resolved):
                broken.append(f"{path}: {target} (no such file)")
            elif fragment and (not resolved.endswith(".md") or fragment not in anchors_of(resolved)):
                broken.append(f"{path}: {target} (no such heading)")
    return broken
