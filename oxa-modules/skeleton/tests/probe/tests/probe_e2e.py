"""The skeleton's shared helpers through a real Apache on 127.0.0.1, driven by
the probe module: the administrator gate of a tag and of an action (401 with
the Basic challenge, then 200 for the administrator), a module table built in
the region's SQLite file, and the installation's module key, the same in
every child and after a restart."""

import os
import pwd
import sqlite3
import stat
import unittest

from oxa_e2e import ADMINISTRATOR, OXAServer, ServerTestCase, basic_credentials, main

ADMIN_PAGE = "/admin/page.oxa"
SAVE = "1oxaProbeAction=N4V78L"


def rows(server, sql):
    path = server.region_database()
    if not os.path.exists(path):
        return None
    with sqlite3.connect(path) as database:
        try:
            return [tuple(row) for row in database.execute(sql)]
        except sqlite3.OperationalError:
            return None


class Gate(ServerTestCase):
    server_options = {"pages": {ADMIN_PAGE[1:]: "<oxaProbeAdmin>after"}}

    def test_a_tag_asks_for_the_administrator_then_opens(self):
        refused = self.server.post_form(ADMIN_PAGE, [("note", "refused"), (SAVE, "Save")])
        self.assertEqual(refused.status, 401, refused)
        self.assertEqual(refused.header("WWW-Authenticate"), f'Basic realm="{ADMIN_PAGE}"')
        self.assertNotIn(b"<form", refused.body)
        self.assertIsNone(rows(self.server, "SELECT Note FROM __OXADB__Probe__"), "nothing was made")

        credentials = {"Authorization": basic_credentials(*ADMINISTRATOR)}
        answer = self.server.post_form(ADMIN_PAGE, [("note", "<oxaStop>kept"), (SAVE, "Save")], headers=credentials)
        self.assertEqual(answer.status, 200, answer)
        self.assertIn(b"<p>&lt;oxaStop&gt;kept</p>", answer.body)
        self.assertTrue(answer.body.endswith(b"</form>after"), answer)
        # The table, built on that first use in the region's own file: its
        # fields in order, the two seeded records, then the note.
        self.assertEqual(rows(self.server, "SELECT name FROM pragma_table_info('__OXADB__Probe__')"),
                         [("OXAIDFIELD",), ("Name",), ("Amount",), ("Note",)])
        self.assertEqual(rows(self.server, "SELECT Name, Note FROM __OXADB__Probe__ ORDER BY OXAIDFIELD"),
                         [("seed one", "seeded"), ("seed two", "seeded"), ("note", "<oxaStop>kept")])

    def test_an_action_asks_in_its_header_block(self):
        refused = self.server.request("GET", "/admin/ProbeAdmin.oxamodule")
        self.assertEqual(refused.status, 401, refused)
        self.assertEqual(refused.header("WWW-Authenticate"), 'Basic realm="/admin/ProbeAdmin.oxamodule"')
        self.assertNotIn(b"administrator", refused.body)
        answer = self.server.request("GET", "/admin/ProbeAdmin.oxamodule",
                                     headers={"Authorization": basic_credentials(*ADMINISTRATOR)})
        self.assertEqual((answer.status, answer.body), (200, b"administrator\n"), answer)


class InstallationKey(unittest.TestCase):
    def test_one_key_for_every_child_and_after_a_restart(self):
        with OXAServer(servers=2, pages={"seal.oxa": '<oxaProbeSeal text="a buy field">'}) as server:
            first, second = server.connection(), server.connection()
            self.assertNotEqual(server.child_pid(first), server.child_pid(second))
            sealed = server.request("GET", "/seal.oxa", connection=first).text
            server.write_page("open.oxa", f'<oxaProbeOpen text="{sealed}">')
            self.assertEqual(server.request("GET", "/open.oxa", connection=second).text, "opened:a buy field")
            key = os.path.join(server.support_folder, "OXA-Module-Key")
            status = os.stat(key)
            self.assertEqual(stat.S_IMODE(status.st_mode), 0o600)
            self.assertEqual(status.st_size, 16)
            if os.geteuid() == 0:
                # Made by a child, as the server's user.
                self.assertNotEqual(pwd.getpwuid(status.st_uid).pw_name, "root")
            with open(key, "rb") as file:
                made = file.read()
            first.close()
            second.close()
            server.stop()
            server.start()
            self.assertEqual(server.request("GET", "/open.oxa").text, "opened:a buy field")
            with open(key, "rb") as file:
                self.assertEqual(file.read(), made)


if __name__ == "__main__":
    main()
