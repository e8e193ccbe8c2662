"""The region administration pages through a real Apache on 127.0.0.1:
regions created, refused, duplicated and deleted through the forms; a
module's own preferences page edited and saved, and the module reading the
saved value on the next page; a module switched off in one region only."""

from oxa_e2e import DEFAULT_DOMAIN, ServerTestCase, main

MODULE_FILE = "oxatest-e2e.so"
# The module's tag: the query argument "q" and its private preference.
PAGE = '[<oxaE2EEcho query="q">|<oxaE2EEcho pref="greeting">]'


class Regions(ServerTestCase):
    """One server: each test works on regions of its own."""

    server_options = {"pages": {"p.oxa": PAGE, "store/p.oxa": PAGE}}

    def page(self, path):
        answer = self.server.request("GET", path)
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    def delete_region(self, path):
        return self.server.admin_page("VRgD", [("OXAAdmin_DmnMgmt_DomainName", DEFAULT_DOMAIN),
                                               ("OXAAdmin_RgnMgmt_RegionPath", path),
                                               ("OXAAdmin_RgnMgmt_Delete", "Yes")])

    def test_regions_are_created_refused_duplicated_and_deleted(self):
        listed = self.server.region_list("Create...", new_path="shop")
        self.assertIn("<option>/shop/</option>", listed)

        refused = self.server.region_list("Create...", new_path="a//b")
        self.assertIn("was not created", refused)
        self.assertNotIn("<option>/a//b/</option>", refused)

        self.assertIn("<option>/copy/</option>", self.server.region_list("Duplicate...", "/shop/", "copy"))
        question = self.server.region_list("Delete...", "/copy/")
        self.assertIn("Are you sure you want to delete the <B>/copy/</B> region?", question)
        deleted = self.delete_region("/copy/")
        self.assertNotIn("/copy/", deleted)
        self.assertIn("<option>/shop/</option>", deleted)
        # "/" is never deleted.
        self.assertIn("<option>/</option>", self.delete_region("/"))

    def test_module_preferences_are_saved_and_read_and_the_switch_holds_in_one_region(self):
        self.server.region_list("Create...", new_path="store")
        region_page = self.server.region_list("Edit...", "/store/")
        self.assertIn(MODULE_FILE, region_page)
        self.assertEqual(self.page("/store/p.oxa?q=1"), "[1|-]")

        def button(function):
            return self.server.region_module(MODULE_FILE, function, "/store/", region_page=region_page)

        edit = button("Edit...")
        self.assertIn("OXA E2E Test Module Preferences", edit)
        self.assertIn('Greeting: <input type="text" name="e2eGreeting" value="">', edit)

        saved = self.server.save_module_preferences(MODULE_FILE, [("e2eGreeting", "hello")], "/store/",
                                                    region_page=region_page)
        self.assertIn('name="e2eGreeting" value="hello">', saved)
        # The module reads its preference of that region on the next page, only there.
        self.assertEqual(self.page("/store/p.oxa?q=1"), "[1|hello]")
        self.assertEqual(self.page("/p.oxa?q=1"), "[1|-]")

        switched = button("Disable")
        self.assertIn("<s>" + MODULE_FILE + "</s>", switched)
        self.assertEqual(self.page("/store/p.oxa?q=1"), "[|]")
        self.assertEqual(self.page("/p.oxa?q=1"), "[1|-]")

        button("Enable")
        self.assertEqual(self.page("/store/p.oxa?q=2"), "[2|hello]")

if __name__ == "__main__":
    main()
