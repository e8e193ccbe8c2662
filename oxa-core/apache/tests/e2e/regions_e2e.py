"""The region administration pages through a real Apache on 127.0.0.1:
regions created, refused, duplicated and deleted through the forms; a
module's own preferences page edited and saved, and the module reading the
saved value on the next page; a module switched off in one region only."""

import re
import unittest

from oxa_e2e import OXAServer, basic_credentials, main, page_code

MODULE_FILE = "oxatest-e2e.so"
# The module's tag: the query argument "q" and its private preference.
PAGE = '[<oxaE2EEcho query="q">|<oxaE2EEcho pref="greeting">]'


class Regions(unittest.TestCase):
    def setUp(self):
        self.server = OXAServer(pages={"p.oxa": PAGE, "shop/p.oxa": PAGE})
        self.server.__enter__()

    def tearDown(self):
        self.server.__exit__(None, None, None)

    def admin(self, code, fields):
        """Posts the fields, in order, to the server-side administration page."""
        answer = self.server.post_form("/serveradmin.oxa?page=" + page_code(code), fields,
                                       headers={"Authorization": basic_credentials("admin", "KVQ")})
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    def region_list(self, function, selection="", new_path=""):
        fields = [("OXAAdmin_DmnMgmt_DomainName", "Default Domain")]
        if selection:
            fields.append(("OXAAdmin_RgnMgmt_RegionPath", selection))
        if new_path:
            fields.append(("OXAAdmin_RgnMgmt_NewRegionPath", new_path))
        fields.append(("OXAAdmin_RgnMgmt_Function", function))
        return self.admin("MRgn", fields)

    def page(self, path):
        answer = self.server.request("GET", path)
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    def module_fields(self, region_page, function):
        """The hidden fields of the test module's row, with the button pressed."""
        rows = re.findall(r'<form action="[^"]*\?page=' + page_code("MMRP") + r'" method="post">(.*?)</form>',
                          region_page, re.S | re.I)
        row = next((each for each in rows if MODULE_FILE in each), None)
        self.assertIsNotNone(row, region_page)
        fields = re.findall(r'<input type="hidden" name="([^"]+)" value="([^"]*)">', row)
        self.assertEqual([name for name, _ in fields],
                         ["OXAAdmin_DmnMgmt_DomainName", "OXAAdmin_RgnMgmt_RegionPath", "OXAAdmin_RgnMgmt_ModuleID"])
        return fields + [("OXAAdmin_RgnMgmt_Function", function)]

    def test_regions_are_created_refused_duplicated_and_deleted(self):
        listed = self.region_list("Create...", new_path="shop")
        self.assertIn("<option>/shop/</option>", listed)

        refused = self.region_list("Create...", new_path="a//b")
        self.assertIn("was not created", refused)
        self.assertNotIn("<option>/a//b/</option>", refused)

        self.assertIn("<option>/copy/</option>", self.region_list("Duplicate...", "/shop/", "copy"))
        question = self.region_list("Delete...", "/copy/")
        self.assertIn("Are you sure you want to delete the <B>/copy/</B> region?", question)
        deleted = self.admin("VRgD", [("OXAAdmin_DmnMgmt_DomainName", "Default Domain"),
                                      ("OXAAdmin_RgnMgmt_RegionPath", "/copy/"),
                                      ("OXAAdmin_RgnMgmt_Delete", "Yes")])
        self.assertNotIn("/copy/", deleted)
        self.assertIn("<option>/shop/</option>", deleted)
        # "/" is never deleted.
        kept = self.admin("VRgD", [("OXAAdmin_DmnMgmt_DomainName", "Default Domain"),
                                   ("OXAAdmin_RgnMgmt_RegionPath", "/"), ("OXAAdmin_RgnMgmt_Delete", "Yes")])
        self.assertIn("<option>/</option>", kept)

    def test_module_preferences_are_saved_and_read_and_the_switch_holds_in_one_region(self):
        self.region_list("Create...", new_path="shop")
        region_page = self.region_list("Edit...", "/shop/")
        self.assertIn(MODULE_FILE, region_page)
        self.assertEqual(self.page("/shop/p.oxa?q=1"), "[1|-]")

        edit = self.admin("MMRP", self.module_fields(region_page, "Edit..."))
        self.assertIn("OXA E2E Test Module Preferences", edit)
        self.assertIn('Greeting: <input type="text" name="e2eGreeting" value="">', edit)

        private_fields = self.module_fields(region_page, "Save")
        saved = self.admin("MMPP", private_fields + [("e2eGreeting", "hello")])
        self.assertIn('name="e2eGreeting" value="hello">', saved)
        # The module reads its preference of that region on the next page, only there.
        self.assertEqual(self.page("/shop/p.oxa?q=1"), "[1|hello]")
        self.assertEqual(self.page("/p.oxa?q=1"), "[1|-]")

        switched = self.admin("MMRP", self.module_fields(region_page, "Disable"))
        self.assertIn("<s>" + MODULE_FILE + "</s>", switched)
        self.assertEqual(self.page("/shop/p.oxa?q=1"), "[|]")
        self.assertEqual(self.page("/p.oxa?q=1"), "[1|-]")

        self.admin("MMRP", self.module_fields(region_page, "Enable"))
        self.assertEqual(self.page("/shop/p.oxa?q=2"), "[2|hello]")


if __name__ == "__main__":
    main()
