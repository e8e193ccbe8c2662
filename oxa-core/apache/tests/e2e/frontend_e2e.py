"""The Apache front end through a real Apache on 127.0.0.1: start-up, the
keep-alive program, the page and action roads, CGI variables, the response
write-back and the cross-process reload of the preferences."""

import os
import pwd
import subprocess
import unittest

from oxa_e2e import OXAServer, PageCase, ServerTestCase, basic_credentials, main, run_page_cases, wait_for

# The server setting that the tests store and read back: the PHP.ini example
# path, a global preference that nothing acts on.
EXAMPLE_FIELD = "OXAAdmin_HPINIEXAMPLE"


def example_preferences(value):
    """A preferences file that gives the example path the value."""
    return f'<OXA2>\n\tPHPINIExample="{value}"\n</OXA2>\n'


class StartUp(unittest.TestCase):
    def test_start_makes_the_folders_and_reports_started(self):
        with OXAServer(modules=[]) as server:
            self.assertEqual(server.start_messages().count("OXA Started"), 1, server.start_messages())
            # A first start on defaults is a note, once; no warning that a file failed to load.
            self.assertEqual(server.request("GET", "/missing.oxa").status, 404)
            log = server.oxa_log()
            self.assertEqual(log.count("NOTE:\tNo preferences file yet"), 1, log)
            self.assertNotIn("Unable to load preferences", log)
            for folder in (server.installation_folder, server.support_folder, server.logs_folder,
                           server.modules_folder):
                self.assertTrue(os.path.isdir(folder), folder)
            if os.geteuid() == 0:
                # The children (the server's user) must be able to write what the parent made.
                user = pwd.getpwnam("www-data" if _has_user("www-data") else "nobody").pw_uid
                self.assertEqual(os.stat(server.logs_folder).st_uid, user)
                for name in os.listdir(server.logs_folder):
                    self.assertEqual(os.stat(os.path.join(server.logs_folder, name)).st_uid, user, name)
                self.assertEqual(os.stat(server.modules_folder).st_uid, 0)
                self.assertEqual(os.stat(os.path.join(server.support_folder, "tickwarden")).st_uid, 0)

    def test_unusable_root_is_reported_and_pages_are_declined(self):
        # A file stands where the installation folder should be made.
        source = "<p>raw <oxaStop></p>"
        with OXAServer(files={"blocked": "a file\n"}, default_root="blocked/oxa/runtime",
                       pages={"raw.oxa": source}) as server:
            self.assertIn("OXA Config Directory Not Found - " + server.path("blocked/oxa/runtime"),
                          server.start_messages())
            self.assertNotIn("OXA Started", server.start_messages())
            answer = server.request("GET", "/raw.oxa")
            # Declined: Apache's own handler sends the file as it stands.
            self.assertEqual(answer.status, 200)
            self.assertEqual(answer.text, source)

    def test_keep_alive_program_is_started_once_and_alone_stopped(self):
        bystander = subprocess.Popen(["sleep", "120"])
        try:
            with OXAServer(modules=[]) as server:
                self.assertTrue(wait_for(lambda: server.keep_alive_file("started"), 10))
                started = server.keep_alive_file("started").split()
                self.assertEqual(len(started), 1, started)
                server.request("GET", "/nothing.oxa")
                self.assertEqual(server.keep_alive_file("terminated"), "")
                server.stop()
                self.assertTrue(wait_for(lambda: server.keep_alive_file("terminated") == "TERM\n", 10))
                self.assertEqual(len(server.keep_alive_file("started").split()), 1)
            self.assertIsNone(bystander.poll(), "a process that the server did not start was signalled")
        finally:
            bystander.kill()
            bystander.wait()

    def test_graceful_restart_keeps_the_one_core_and_keep_alive_program(self):
        with OXAServer(pages={"p.oxa": "[<oxaNoSuchTag>]"}) as server:
            self.assertEqual(server.request("GET", "/p.oxa").text, "[]")
            subprocess.run([server.apache, "-f", server.config_path, "-k", "graceful"], env=server.environment(),
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.assertTrue(wait_for(lambda: server.error_log().count("resuming normal operations") == 2, 30))
            self.assertEqual(server.request("GET", "/p.oxa").text, "[]")
            self.assertEqual(server.error_log().count("OXA Started"), 1)
            self.assertEqual(len(server.keep_alive_file("started").split()), 1)
            server.stop()
            self.assertTrue(wait_for(lambda: server.keep_alive_file("terminated") == "TERM\n", 10))

    def test_missing_keep_alive_program_is_no_error(self):
        with OXAServer(modules=[], keep_alive=False) as server:
            self.assertIn("OXA Started", server.start_messages())

    def test_oxaroot_moves_the_preferences_but_not_the_logs(self):
        moved = example_preferences("moved here")
        # The last directive wins, even inside a virtual host: there is one record.
        later = '<VirtualHost 127.0.0.1:*>\n    OXARoot "{folder}/other/runtime"\n</VirtualHost>\n'
        with OXAServer(modules=[], root_path="first/runtime", extra_config=later,
                       files={"other/OXA-Files/OXA-Preferences": moved}) as server:
            self.assertEqual(server.server_setting(EXAMPLE_FIELD), "moved here")
            self.assertTrue(os.path.isdir(server.logs_folder))
            self.assertFalse(os.path.exists(server.path("other/OXA-Files/oxa-logs")))


class Pages(ServerTestCase):
    """The page and action roads of one server."""

    def test_pages(self):
        run_page_cases(self, self.server, [
            PageCase("text only", "<p>plain</p>\n", body="<p>plain</p>\n",
                     headers={"Content-Type": "text/html", "Content-Length": "13"}),
            # The engine answers an empty page with a line end.
            PageCase("empty page", "", body="\r\n"),
            PageCase("built-in tags", "a<oxaDoNotProcess><oxaNoSuchTag></oxaDoNotProcess>b<oxaStop>c<oxaNoSuchTag>",
                     body="a<oxaNoSuchTag>bc"),
            PageCase("a tag that no module serves is removed", "[<oxaNoSuchTag name=\"x\">]", body="[]"),
            PageCase("a missing page", None, path="/missing.oxa", status=404,
                     headers={"Content-Type": "text/html"}, body_contains=["/missing.oxa"]),
            PageCase("the action suffix inside the path is a page", "page road",
                     path="/x.oxamodule/page.oxa", body="page road"),
            # A "<" that nothing follows is text, in the page and in a tag's output.
            PageCase("a page ending in a lone <", "a<", body="a<"),
            PageCase("a module tag's output ending in a lone <", '[<oxaE2EEcho query="q">',
                     path="/echo-lt.oxa?q=x%3C", body="[x<"),
        ])

    def test_an_unreadable_tag_is_one_line_in_the_error_log(self):
        self.server.write_page("unquoted.oxa", "a<oxaE2EEcho query=q\nmore>b")
        self.assertEqual(self.server.request("GET", "/unquoted.oxa").status, 200)
        log = self.server.error_log()
        lines = [line for line in log.splitlines() if "/unquoted.oxa" in line]
        self.assertEqual(len(lines), 1, log)
        # Apache's own line: time and level first, then the page and the tag's start.
        self.assertRegex(lines[0], r'^\[[^]]+\] \[oxa:warn\] .*URL: "/unquoted\.oxa"  TAG: "<oxaE2EEcho query=q more>')
        self.assertNotIn("FILE:", log)
        self.assertNotIn("STATE WARNING", log)

    def test_head_gets_headers_only(self):
        self.server.write_page("head.oxa", "<p>some body</p>")
        answer = self.server.request("HEAD", "/head.oxa")
        self.assertEqual(answer.status, 200)
        self.assertEqual(answer.header("Content-Type"), "text/html")
        self.assertEqual(answer.body, b"")

    def test_refused_administration_request_gets_the_built_in_401_page(self):
        answer = self.server.request("GET", "/serveradmin.oxa")
        self.assertEqual(answer.status, 401)
        self.assertEqual(answer.header("Content-Type"), "text/html")
        self.assertNotIn(b"OXA Administration", answer.body)

    def test_module_output_streams_with_its_header_block(self):
        for path in ("/E2EECHO.OXAMODULE?q=1", "/e2eEcho.oxamodule"):
            with self.subTest(path):
                answer = self.server.request("GET", path)
                self.assertEqual(answer.status, 200, answer)
                # The first piece's header block went into the response ...
                self.assertEqual(answer.header("Content-Type"), "text/x-e2e")
                self.assertEqual(answer.header("X-E2E"), "first")
                # ... and both pieces reached the client, the block cut off.
                self.assertTrue(answer.text.startswith("method="), answer)
                self.assertTrue(answer.text.endswith("\nsecond piece\n"), answer)
                self.assertNotIn("X-E2E", answer.text)

        unknown = self.server.request("GET", "/nobody.oxamodule")
        self.assertEqual((unknown.status, unknown.body), (200, b""))


class Administration(unittest.TestCase):
    def test_credentials_are_checked_first(self):
        with OXAServer(preferences=example_preferences("before")) as server:
            def ask(path, credentials=None):
                headers = {"Authorization": credentials} if credentials else {}
                # A posted change that must not be carried out when the check fails.
                answer = server.request("POST", path, body=f"{EXAMPLE_FIELD}=after",
                                        headers={"Content-Type": "application/x-www-form-urlencoded", **headers})
                self.assertEqual(answer.header("WWW-Authenticate"), f'Basic realm="{path}"', answer)
                return answer.status

            # The built-in pair until one is configured.
            self.assertEqual(ask("/serveradmin.oxa"), 401)
            self.assertEqual(ask("/serveradmin.oxa", basic_credentials("admin", "KVQ")), 200)

            server.set_administrator("boss", "s3cret")
            cases = [
                ("/serveradmin.oxa", None, 401),
                ("/serveradmin.oxa", basic_credentials("boss", "wrong"), 401),
                ("/serveradmin.oxa", basic_credentials("Boss", "s3cret"), 401),
                ("/oxaserveradmin.oxa", basic_credentials("boss", "s3cret"), 200),
                # No domain answers this host: the default domain, which has
                # no pair of its own, asks for the server administrator's.
                ("/domainadmin.oxa", basic_credentials("boss", "s3crets"), 401),
                ("/domainadmin.oxa", basic_credentials("boss", "s3cret"), 200),
            ]
            for path, credentials, status in cases:
                with self.subTest(path=path, credentials=credentials):
                    self.assertEqual(ask(path, credentials), status)
            self.assertEqual(server.server_setting(EXAMPLE_FIELD, credentials=("boss", "s3cret")), "before")

            # An empty configured password lets every request through.
            server.set_administrator("boss", "", credentials=("boss", "s3cret"))
            self.assertEqual(ask("/serveradmin.oxa"), 200)


class Reload(unittest.TestCase):
    def test_every_child_reloads_after_one_saved(self):
        with OXAServer(servers=3) as server:
            # Three kept-alive connections: each holds a child of its own.
            connections = [server.connection() for _ in range(3)]
            try:
                pids = [server.child_pid(connection) for connection in connections]
                self.assertEqual(len(set(pids)), 3, pids)
                self.assertNotIn("reload cfg", server.error_log())

                # The server settings page saves the preferences in the first child.
                saved = server.admin("MSet", {"OXAAdmin_SrvSet_Function": "Save", EXAMPLE_FIELD: "changed"},
                                     connection=connections[0])
                self.assertEqual(saved.status, 200, saved)

                for connection, pid in zip(connections, pids):
                    value = server.server_setting(EXAMPLE_FIELD, connection=connection)
                    self.assertEqual((server.child_pid(connection), value), (pid, "changed"))
                log = server.error_log()
                for pid in pids:
                    self.assertEqual(log.count(f"PID {pid} reload cfg 1"), 1, log)
            finally:
                for connection in connections:
                    connection.close()


class HandlerName(unittest.TestCase):
    def test_handler_name_letter_case_matters(self):
        # Apache lower-cases handler names from its directives; a hook sets them here.
        script = ('function oxa_handler_case(r)\n'
                  '  local names = { upper = "OXA-Script", lower = "oxa-script", mime = "application/oxa",\n'
                  '                  mimeupper = "Application/OXA" }\n'
                  '  local name = r.uri:match("^/lua/(%a+)%.txt$")\n'
                  '  if name and names[name] then r.handler = names[name] end\n'
                  '  return apache2.DECLINED\n'
                  'end\n')
        # Processing removes the tag that no module serves.
        source = "[<oxaNoSuchTag>]"
        pages = {f"lua/{name}.txt": source for name in ("upper", "lower", "mime", "mimeupper")}
        with OXAServer(lua=True, pages=pages, files={"lua/case.lua": script},
                       extra_config='LuaHookFixups "{folder}/lua/case.lua" oxa_handler_case\n') as server:
            for name, processed in (("lower", True), ("mime", True), ("upper", False), ("mimeupper", False)):
                with self.subTest(name):
                    answer = server.request("GET", f"/lua/{name}.txt")
                    # Declined: Apache's own handler sends the file as it stands.
                    self.assertEqual((answer.status, answer.text), (200, "[]" if processed else source))


def _has_user(name):
    try:
        pwd.getpwnam(name)
        return True
    except KeyError:
        return False


if __name__ == "__main__":
    main()
