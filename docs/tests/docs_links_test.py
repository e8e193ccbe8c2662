"""Every link of the README and of docs/ reaches a file and heading that
exist, and every example block is followed by its output."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doc_examples import broken_links, examples, markdown_files  # noqa: E402

DOCS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECKOUT = os.path.dirname(DOCS)


class Links(unittest.TestCase):
    def test_links_reach_files_and_headings(self):
        pages = [os.path.join(CHECKOUT, "README.md")] + list(markdown_files(DOCS))
        self.assertEqual(broken_links(pages), [])

    def test_examples_are_read(self):
        self.assertTrue(examples(DOCS))

    def test_a_broken_link_is_found(self):
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            page = os.path.join(folder, "a.md")
            with open(page, "w") as out:
                out.write("# Top\n[ok](#top) [gone](b.md) [no heading](a.md#nowhere) [web](https://x.test/)\n"
                          "```\n[in code](c.md)\n```\n")
            self.assertEqual(broken_links([page]), [f"{page}: b.md (no such file)",
                                                    f"{page}: a.md#nowhere (no such heading)"])


if __name__ == "__main__":
    unittest.main()
