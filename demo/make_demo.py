#!/usr/bin/env python3
"""Builds the demo site: make_demo.py SOURCE_FOLDER OUTPUT_FOLDER

Each page SOURCE_FOLDER/<name>.oxa becomes OUTPUT_FOLDER/site/<name>.oxa:
the page as written, framed, with its own source shown beside it, escaped
here from the page's file (the page engine alone has no tag that reads a
file). The title comes from the page's first <h1>. Style sheets and the
plain files that pages fetch are copied as they are; the demo's preferences
file goes to OUTPUT_FOLDER, outside the document root. Adding a page is adding its file (and a link on the home page).
"""

import os
import re
import shutil
import sys

FRAME_TOP = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{title} - OXA demo</title>
<link rel="stylesheet" href="demo.css">
</head>
<body>
<header><a href="./">OXA demo</a></header>
<div class="demo">
<section class="source">
<h2>Source of this page: <code>demo/{name}</code></h2>
<pre>{source}</pre>
</section>
<section class="output">
"""
FRAME_BOTTOM = """
</section>
</div>
</body>
</html>
"""


def escape(text):
    """HTML text that shows the source as written, engine tags included:
    nothing in it is a tag, an entity or an embedded tag any more."""
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace("{", "&#123;"))


def title_of(text, name):
    match = re.search(r"<h1[^>]*>(.*?)</h1>", text, re.IGNORECASE | re.DOTALL)
    if not match:
        return name
    return escape(re.sub(r"<[^>]*>", "", match.group(1)).strip())


def main(source_folder, output_folder):
    site = os.path.join(output_folder, "site")
    shutil.rmtree(site, ignore_errors=True)
    os.makedirs(site)
    for name in sorted(os.listdir(source_folder)):
        source = os.path.join(source_folder, name)
        if name.endswith(".oxa"):
            # Bytes in, bytes out: only ASCII characters are escaped.
            with open(source, encoding="latin-1") as page:
                text = page.read()
            framed = (FRAME_TOP.format(title=title_of(text, name), name=name, source=escape(text))
                      + text + FRAME_BOTTOM)
            with open(os.path.join(site, name), "w", encoding="latin-1") as out:
                out.write(framed)
        elif name.endswith((".css", ".html", ".txt")):
            # Style sheets and the plain files that pages fetch or show.
            shutil.copyfile(source, os.path.join(site, name))
    shutil.copyfile(os.path.join(source_folder, "OXA-Preferences"),
                    os.path.join(output_folder, "OXA-Preferences"))
    for folder, dirs, names in os.walk(site):
        for entry in dirs:
            os.chmod(os.path.join(folder, entry), 0o755)
        for entry in names:
            os.chmod(os.path.join(folder, entry), 0o644)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
