"""Every example of docs/ through a real Apache with every tag module: each
page is served as written and its answer compared with the output the text
shows, so a changed example or a changed behaviour fails here. Each docs page
runs in its own region, its examples in order (a table an example makes is
there for the next one).

    python3 docs_examples_e2e.py --show   # prints each example's answer"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doc_examples import examples  # noqa: E402
from oxa_e2e import ServerTestCase, main  # noqa: E402

DOCS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHOW = "--show" in sys.argv


def region_of(example):
    """Each docs page runs in a region (and so a database) of its own, one
    more for each set of region options its examples name."""
    return "-".join([re.sub(r"[^A-Za-z0-9]", "-", example.file[:-3])] + example.options)


def preferences(regions):
    lines = ["<OXA2>", "\t<modules>", '\t\tdisableAllModules="no"', "\t</modules>", "\t<domains>",
             '\t\t<domain name="Default Domain">', '\t\t\tvalidDomains="*"', "\t\t\t<regions>",
             '\t\t\t\t<region path="/">', "\t\t\t\t</region>"]
    for region, options in sorted(regions.items()):
        lines.append(f'\t\t\t\t<region path="/{region}">')
        lines += [f'\t\t\t\t\t{option}="yes"' for option in options]
        lines.append("\t\t\t\t</region>")
    lines += ["\t\t\t</regions>", "\t\t</domain>", "\t</domains>", "</OXA2>"]
    return "\n".join(lines) + "\n"


EXAMPLES = examples(DOCS)


class DocsExamples(ServerTestCase):
    server_options = {"servers": 1,
                      "preferences": preferences({region_of(e): e.options for e in EXAMPLES})}

    def test_every_example_gives_the_output_shown(self):
        for number, example in enumerate(EXAMPLES):
            folder = region_of(example)
            with self.subTest(str(example)):
                path = f"{folder}/example{number}.oxa"
                self.server.write_page(path, example.source)
                # Pages may write files beside themselves.
                self.server.hand_to_children(folder)
                answer = self.server.request("GET", "/" + path + example.query)
                # The text shows line ends as LF; the server writes CR LF where it adds them.
                text = answer.body.decode("latin-1").replace("\r\n", "\n")
                if SHOW:
                    print(f"== {example} ({answer.status})\n{text.strip()}\n")
                    continue
                if example.contains:
                    for line in filter(None, (line.strip() for line in example.output.splitlines())):
                        self.assertIn(line, text, f"{example}: the answer lacks {line!r}")
                else:
                    self.assertEqual(answer.status, 200, f"{example}: {text}")
                    self.assertEqual(text.strip(), example.output.strip(), str(example))


if __name__ == "__main__":
    if SHOW:
        sys.argv.remove("--show")
    main()
