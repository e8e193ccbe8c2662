"""The sample module through a real Apache on 127.0.0.1: its tag in pages,
its action, and its per-region switch read from the preferences file."""

import unittest

from oxa_e2e import OXAServer, PageCase, main, region_preferences, run_page_cases

# The default domain with the regions "/" and "/off/"; in "/off/" the
# module's switch turns its tag off.
PREFERENCES = region_preferences({"/": {}, "/off/": {"oxamodule-sample.so": {"oxaSample": "no"}}})


class SampleModule(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = OXAServer(servers=1, preferences=PREFERENCES).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    def test_pages(self):
        run_page_cases(self, self.server, [
            PageCase("greeting", '<p><oxaSample name="World"></p>', body="<p>Hello, World!</p>"),
            PageCase("tag name in any letter case", '<OXASAMPLE name="Ada">', body="Hello, Ada!"),
            PageCase("missing name", "<oxaSample>after",
                     body_contains=["it is missing its &quot;name&quot; parameter."]),
            PageCase("switched off in its region", '[<oxaSample name="World">]', path="/off/page.oxa",
                     body="[]"),
            PageCase("the action", None, path="/off/SampleHello.oxamodule?name=Ada",
                     headers={"Content-Type": "text/plain"}, body="Hello, Ada!\n"),
        ])


if __name__ == "__main__":
    main()
