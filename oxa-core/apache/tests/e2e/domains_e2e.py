"""The domain pages through a real Apache on 127.0.0.1: a domain created and
given a host list through the forms serves requests for those hosts under
its own settings (its module switches, its administrator), and only those."""

import re

from oxa_e2e import DOMAIN_ADMINISTRATION, ServerTestCase, main

ECHO_PAGE = "/echo.oxa"


class Domains(ServerTestCase):
    """One server: each test works on domains of its own and leaves none."""

    server_options = {"pages": {ECHO_PAGE.lstrip("/"): '[<oxaE2EEcho query="q">]'}}

    def echo(self, host):
        answer = self.server.request("GET", ECHO_PAGE + "?q=hi", host=host)
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    def test_a_created_domain_answers_its_hosts_under_its_own_settings(self):
        listed = self.server.admin_page("MDmn", {"OXAAdmin_DmnMgmt_Function": "Create...",
                                                 "OXAAdmin_DmnMgmt_NewDomainName": "Shop Domain"})
        self.assertIn("<option>Shop Domain</option>", listed)

        saved = self.server.admin_page("MDmP", {"OXAAdmin_DmnMgmt_DomainName": "Shop Domain",
                                                "OXAAdmin_DmnMgmt_Function": "Save",
                                                "OXAAdmin_ValidDomainsList": "shop.test\r\n\r\n  www.shop.test \t"})
        self.assertIn(">shop.test\r\nwww.shop.test</textarea>", saved)
        self.assertIn("Changed preferences for domain \"Shop Domain\".", self.server.oxa_log())

        # The module's row on the domain's page, and its switch.
        rows = re.findall(r'name="OXAAdmin_DmnMgmt_ModuleID" value="(\d+)">\s*<tr>.*?<b>oxatest-e2e\.so</b>',
                          saved, re.S)
        self.assertEqual(len(rows), 1, saved)
        for host in ("shop.test", "www.shop.test", "127.0.0.1"):
            self.assertEqual(self.echo(host), "[hi]", host)
        switched = self.server.admin_page("MMDP", {"OXAAdmin_DmnMgmt_DomainName": "Shop Domain",
                                                   "OXAAdmin_DmnMgmt_Function": "Disable",
                                                   "OXAAdmin_DmnMgmt_ModuleID": rows[0]})
        self.assertIn("<s>oxatest-e2e.so</s>", switched)

        # Every child serves the domain's hosts without the module's tag, the
        # other hosts with it (a fresh connection each time, so both children answer).
        for _ in range(4):
            self.assertEqual(self.echo("shop.test"), "[]")
            self.assertEqual(self.echo("WWW.Shop.Test"), "[]")
            self.assertEqual(self.echo("127.0.0.1"), "[hi]")
            self.assertEqual(self.echo("other.test"), "[hi]")

        # The domain's own administrator, given through the server side, is
        # asked on its hosts only.
        self.server.admin_page("MDSP", {"OXAAdmin_DmnMgmt_DomainName": "Shop Domain",
                                        "OXAAdmin_DmnMgmt_Function": "Save", "OXAAdmin_AdminUsername": "keeper",
                                        "OXAAdmin_AdminPassword1": "s3cret", "OXAAdmin_AdminPassword2": "s3cret"})
        own = self.server.admin("DDSP", script=DOMAIN_ADMINISTRATION, host="shop.test",
                                credentials=("keeper", "s3cret"))
        self.assertEqual(own.status, 200, own)
        self.assertIn("shop.test<br>&nbsp;&nbsp;:&nbsp;&nbsp;Security", own.text)
        elsewhere = self.server.admin(script=DOMAIN_ADMINISTRATION, host="127.0.0.1", credentials=("keeper", "s3cret"))
        self.assertEqual(elsewhere.status, 401)

        # Deleted after its question: its hosts fall back to the default domain.
        question = self.server.admin_page("MDmn", {"OXAAdmin_DmnMgmt_Function": "Delete...",
                                                   "OXAAdmin_DmnMgmt_DomainName": "Shop Domain"})
        self.assertIn("Are you sure you want to delete the <B>Shop Domain</B> domain?", question)
        listed = self.server.admin_page("VDmD", {"OXAAdmin_DmnMgmt_DomainName": "Shop Domain",
                                                 "OXAAdmin_DmnMgmt_Delete": "Yes"})
        self.assertNotIn("Shop Domain", listed)
        for _ in range(4):
            self.assertEqual(self.echo("shop.test"), "[hi]")
        log = self.server.oxa_log()
        for line in ('Added domain "Shop Domain".', 'Disabled module "oxatest-e2e.so" in domain "Shop Domain".',
                     'Deleted domain "Shop Domain".'):
            self.assertIn(line + "  (Client IP: 127.0.0.1)", log)

    def test_the_domain_side_cannot_reach_the_domain_pages(self):
        self.server.admin_page("MDmn", {"OXAAdmin_DmnMgmt_Function": "Create...",
                                        "OXAAdmin_DmnMgmt_NewDomainName": "shop.test"})
        # The default domain's administrator is the server's until it has its own.
        answer = self.server.admin_page("MMDP", {"OXAAdmin_DmnMgmt_DomainName": "shop.test",
                                                 "OXAAdmin_DmnMgmt_Function": "Disable",
                                                 "OXAAdmin_DmnMgmt_ModuleID": "1"},
                                        script=DOMAIN_ADMINISTRATION, host="127.0.0.1")
        self.assertIn("You've entered a bad state.", answer)
        self.assertEqual(self.echo("shop.test"), "[hi]")
        self.server.admin_page("VDmD", {"OXAAdmin_DmnMgmt_DomainName": "shop.test", "OXAAdmin_DmnMgmt_Delete": "Yes"})


if __name__ == "__main__":
    main()
