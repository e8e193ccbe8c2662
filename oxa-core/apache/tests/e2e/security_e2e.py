"""What hostile clients and other local users can do to a running server:
request bodies and arguments within bounds, deep pages, private files,
administration logins, values that try to leave their place, uploads. A real
Apache on 127.0.0.1."""

import os
import socket
import stat
import threading
import time
import unittest

from oxa_e2e import (ADMINISTRATOR, OXAServer, ServerTestCase, basic_credentials, main, multipart_body)
from request_e2e import POST_LIST_PAGE, preferences

FORM = {"Content-Type": "application/x-www-form-urlencoded"}
ARGUMENT_LIMIT = 50
BODY_TIME_LIMIT = 2
SYNTAX_ERROR = b"The code being processed had a syntactical error."
APACHE_MODULES = os.environ.get("OXA_E2E_APACHE_MODULES") or "/usr/lib/apache2/modules"
# The address a proxy in front names as the client (mod_remoteip).
FAR_CLIENT = "203.0.113.9"
REMOTE_IP = (f"LoadModule remoteip_module {APACHE_MODULES}/mod_remoteip.so\n"
             "RemoteIPHeader X-Forwarded-For\nRemoteIPInternalProxy 127.0.0.1\n")


def arguments(count, name="a"):
    return "&".join(f"{name}{number}=v" for number in range(count))


class RequestLimits(ServerTestCase):
    server_options = {"pages": {"form.oxa": POST_LIST_PAGE, "plain.oxa": "<p>plain</p>"}, "servers": 1,
                      "environment": {"OXA_MAX_REQUEST_ARGUMENTS": str(ARGUMENT_LIMIT),
                                      "OXA_REQUEST_BODY_TIMEOUT": str(BODY_TIME_LIMIT)}}

    def test_arguments_and_parts_are_counted_together(self):
        half = ARGUMENT_LIMIT // 2
        cases = [
            ("posted arguments at the limit", "", arguments(ARGUMENT_LIMIT), FORM, 200),
            ("one past it", "", arguments(ARGUMENT_LIMIT + 1), FORM, 413),
            ("query and body together at the limit", "?" + arguments(half, "q"), arguments(half), FORM, 200),
            ("query and body together past it", "?" + arguments(half, "q"), arguments(half + 1), FORM, 413),
            ("parts at the limit", "", *multipart_body([(f"f{n}", "v") for n in range(ARGUMENT_LIMIT)]), 200),
            ("parts past it", "", *multipart_body([(f"f{n}", "v") for n in range(ARGUMENT_LIMIT + 1)]), 413),
            ("a plain body is no arguments", "", arguments(ARGUMENT_LIMIT + 1), {"Content-Type": "text/plain"}, 200),
        ]
        for name, query, body, headers, status in cases:
            if isinstance(headers, str):
                headers = {"Content-Type": headers}
            with self.subTest(name):
                answer = self.server.request("POST", "/form.oxa" + query, body=body, headers=headers)
                self.assertEqual(answer.status, status, answer)
                if status == 200 and headers is FORM:
                    self.assertEqual(answer.text.count("=v\n"), ARGUMENT_LIMIT)
        self.assertIn("request refused (413)", self.server.error_log())

    def test_large_bodies_are_read_whole(self):
        value = "x" * (3 * 1024 * 1024)
        answer = self.server.request("POST", "/form.oxa", body="p=" + value, headers=FORM)
        self.assertEqual(answer.text, f"p={value}\n--\n")
        # Without a Content-Length the body still arrives whole.
        connection = self.server.connection()
        try:
            pieces = (("p=" + value[:1000000]).encode(), value[1000000:].encode())
            connection.request("POST", "/form.oxa", body=iter(pieces), headers=FORM, encode_chunked=True)
            self.assertEqual(connection.getresponse().read().decode(), f"p={value}\n--\n")
        finally:
            connection.close()

    def test_a_slow_body_is_cut_off(self):
        sock = socket.create_connection(("127.0.0.1", self.server.port), timeout=30)
        stop = threading.Event()

        def trickle():
            while not stop.wait(0.5):
                try:
                    sock.sendall(b"x")
                except OSError:
                    return
        try:
            sock.sendall(b"POST /plain.oxa HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                         b"Content-Length: 1000\r\n\r\n")
            started = time.monotonic()
            threading.Thread(target=trickle, daemon=True).start()
            answer = sock.recv(65536)
            waited = time.monotonic() - started
            # Apache lingers on the connection while the client still sends:
            # the trickle stops once the answer has begun.
            stop.set()
            while chunk := sock.recv(65536):
                answer += chunk
        finally:
            stop.set()
            sock.close()
        self.assertTrue(answer.startswith(b"HTTP/1.1 408"), answer[:200])
        # Well before Apache's own time-out (30 s) of each read.
        self.assertLess(waited, BODY_TIME_LIMIT + 10)
        # The one child is free again.
        self.assertEqual(self.server.request("GET", "/plain.oxa").status, 200)
        self.assertIn("request refused (408)", self.server.error_log())


    def test_a_body_cut_short_is_refused(self):
        # The client announces more than it sends and stops: the page never
        # runs on the part that came.
        sock = socket.create_connection(("127.0.0.1", self.server.port), timeout=30)
        try:
            sock.sendall(b"POST /plain.oxa HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                         b"Content-Length: 1000\r\n\r\nonly this")
            sock.shutdown(socket.SHUT_WR)
            answer = b""
            while chunk := sock.recv(65536):
                answer += chunk
        finally:
            sock.close()
        self.assertTrue(answer.startswith(b"HTTP/1.1 400"), answer[:200])
        self.assertIn("request refused (400): the request body could not be read", self.server.error_log())


class DeepPages(ServerTestCase):
    server_options = {"pages": {
        "embedded.oxa": "before <a href=" + "{oxaZzz a=" * 50000 + '"x"' + "}" * 50000 + ">",
        "paired.oxa": "before " + "<oxaE2EEcho>" * 50000 + "x" + "</oxaE2EEcho>" * 50000,
    }}

    def test_too_deep_is_a_syntax_error(self):
        for page in ("/embedded.oxa", "/paired.oxa"):
            with self.subTest(page):
                answer = self.server.request("GET", page)
                self.assertEqual(answer.status, 200)
                self.assertIn(SYNTAX_ERROR, answer.body)
                self.assertNotIn(b"before", answer.body)


def open_to_others(root):
    """Items below root (links aside) that other users may write, and the
    preferences files they may read."""
    found = []
    for folder, folders, names in os.walk(root):
        for name in folders + names:
            path = os.path.join(folder, name)
            status = os.lstat(path)
            if stat.S_ISLNK(status.st_mode):
                continue
            if status.st_mode & stat.S_IWOTH:
                found.append(f"{path} {oct(status.st_mode)}")
            if name.startswith("OXA-Preferences") or name.startswith(".OXA-Preferences"):
                if status.st_mode & 0o077:
                    found.append(f"{path} {oct(status.st_mode)}")
    return found


class PrivateFiles(ServerTestCase):
    server_options = {"pages": {"index.oxa": "<p>hi</p>"}}

    def test_nothing_open_to_other_users(self):
        self.assertEqual(self.server.request("GET", "/index.oxa").status, 200)
        self.assertEqual(open_to_others(self.server.installation_folder), [])
        self.server.set_administrator("admin", "private-files-password")
        self.assertIn("adminPassword", self.server.preferences_text())
        self.assertEqual(open_to_others(self.server.installation_folder), [])
        # The preferences are the server's alone; the log folder the server's and its group's.
        prefs = os.stat(os.path.join(self.server.support_folder, "OXA-Preferences"))
        self.assertEqual(stat.S_IMODE(prefs.st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(self.server.logs_folder).st_mode) & 0o007, 0)


class Logins(ServerTestCase):
    server_options = {"extra_config": REMOTE_IP, "pages": {"index.oxa": "<p>hi</p>"}}

    def login(self, password, far=False, user="admin", path="/serveradmin.oxa"):
        headers = {"Authorization": basic_credentials(user, password)}
        if far:
            headers["X-Forwarded-For"] = FAR_CLIENT
        return self.server.request("GET", path, headers=headers)

    def test_the_built_in_password_works_only_locally(self):
        self.assertEqual(self.login("KVQ").status, 200)
        for path in ("/serveradmin.oxa", "/domainadmin.oxa"):
            with self.subTest(path):
                answer = self.login("KVQ", far=True, path=path)
                self.assertEqual(answer.status, 403)
                self.assertIn(b"OXA_ADMIN_PASSWORD", answer.body)
                self.assertIsNone(answer.header("WWW-Authenticate"))

    def test_failed_logins_are_logged_without_the_password(self):
        answer = self.login("not-the-password-1234", user="mallory")
        self.assertEqual(answer.status, 401)
        log = self.server.error_log()
        self.assertRegex(log, r'administration login failed from 127\.0\.0\.1 for user "mallory"')
        self.assertNotIn("not-the-password-1234", log)
        # A browser's first request, without credentials, is no failed login.
        before = log.count("administration login failed")
        self.assertEqual(self.server.request("GET", "/serveradmin.oxa").status, 401)
        self.assertEqual(self.server.error_log().count("administration login failed"), before)

    def test_the_realm_stays_one_quoted_string(self):
        answer = self.server.request("GET", "/oxaserveradmin.x%22%20onload=%22")
        self.assertEqual(answer.status, 401)
        self.assertEqual(answer.header("WWW-Authenticate"), 'Basic realm="/oxaserveradmin.x\\" onload=\\""')

    def test_a_post_from_another_site_without_origin_is_refused(self):
        fields = [("OXAAdmin_DmnMgmt_Function", "Save"), ("OXAAdmin_AdminUsername", "admin"),
                  ("OXAAdmin_AdminPassword1", "evil-password"), ("OXAAdmin_AdminPassword2", "evil-password")]
        answer = self.server.admin("MGSP", fields, headers={"Referer": "http://evil.example/form.html"})
        self.assertEqual(answer.status, 200)
        self.assertIn("Refused a change posted from another site.", self.server.oxa_log())
        self.assertEqual(self.login("KVQ").status, 200)
        self.assertEqual(self.login("evil-password").status, 401)


class UnreadablePassword(unittest.TestCase):
    def test_a_changed_key_opens_nothing(self):
        with OXAServer(servers=1) as first:
            first.set_administrator("admin", "stored-under-the-old-key")
            stored = first.preferences_text()
        with OXAServer(servers=1, preferences=stored, environment={"OXA_ADMIN_PASSWORD_KEY": "a-new-key-0123456"}) as server:
            for password in ("stored-under-the-old-key", ADMINISTRATOR[1], ""):
                with self.subTest(password):
                    answer = server.request("GET", "/serveradmin.oxa",
                                            headers={"Authorization": basic_credentials("admin", password)})
                    self.assertEqual(answer.status, 401)
            self.assertEqual(server.error_log().count("cannot be deciphered"), 1)


class ValuesStayInPlace(ServerTestCase):
    server_options = {"pages": {
        "nested.oxa": '[<oxaE2EEcho query={oxaE2EEcho query="q"}>]',
        "header.oxa": '<oxaE2ERespond header="Bad Name: x" header="X-Good: 1">text',
    }}

    def test_embedded_output_adds_no_parameter(self):
        answer = self.server.request("GET", "/nested.oxa?q=zz%01%20cgi%3D%01SERVER_SOFTWARE")
        self.assertEqual(answer.status, 200)
        self.assertNotIn(b"OXA Apache", answer.body)

    def test_a_header_name_that_is_no_token_is_refused_alone(self):
        answer = self.server.request("GET", "/header.oxa")
        self.assertEqual((answer.status, answer.header("X-Good"), answer.body), (200, "1", b"text"))
        self.assertNotIn("bad name", [name.lower() for name, _ in answer.headers])
        self.assertIn("A header name that is no HTTP token was refused: Bad Name", self.server.oxa_log())


class DefaultPageLinks(ServerTestCase):
    # A folder's default page that is a link is followed only where the
    # folder's Options let Apache follow links.
    server_options = {"pages": {"own.oxa/index.oxa": "<p>own</p>", "secret.txt": "secret"},
                      "preferences": preferences(root_region='\t\t\t\t\tdefaultWebPageList="index.oxa"\n'),
                      "extra_config": '<Directory "{folder}/htdocs/closed.oxa">\n    Options None\n</Directory>\n'
                                      '<Directory "{folder}/htdocs/open.oxa">\n    Options FollowSymLinks\n'
                                      '</Directory>\n'}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for name in ("closed.oxa", "open.oxa"):
            folder = os.path.join(cls.server.document_root, name)
            os.makedirs(folder)
            os.chmod(folder, 0o755)
            os.symlink(os.path.join(cls.server.document_root, "secret.txt"), os.path.join(folder, "index.oxa"))

    def test_links_follow_the_folder_options(self):
        cases = [("/own.oxa", 200, b"<p>own</p>"), ("/closed.oxa", 403, None),
                 ("/open.oxa", 200, b"secret")]
        for path, status, body in cases:
            with self.subTest(path):
                answer = self.server.request("GET", path)
                self.assertEqual(answer.status, status, answer)
                if body is not None:
                    self.assertEqual(answer.body, body)
                self.assertTrue(status != 403 or b"secret" not in answer.body)


class Uploads(ServerTestCase):
    server_options = {"pages": {"form.oxa": POST_LIST_PAGE, "uploads/.keep": ""},
                      "preferences": preferences(root_region='\t\t\t\t\tfileUploadPath="uploads/"\n'
                                                             '\t\t\t\t\tfileUploadPatterns=".*"\n'
                                                             '\t\t\t\t\tfileUploadIPs="a:127.0.0.1"\n')}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        os.chmod(os.path.join(cls.server.document_root, "uploads"), 0o777)

    def test_names_that_would_run_are_refused(self):
        refused = [".htaccess", "evil.oxa", "evil.OXAModule", "evil.php", "evil.phtml"]
        parts = [(f"f{n}", name, b"<oxaE2EEcho cgi=\"SERVER_SOFTWARE\">") for n, name in enumerate(refused)]
        parts.append(("kept", "notes.txt", b"<oxaE2EEcho cgi=\"SERVER_SOFTWARE\">"))
        answer = self.server.post_multipart("/form.oxa", parts)
        self.assertEqual(answer.text, "kept=notes.txt\n--\n")
        uploads = os.path.join(self.server.document_root, "uploads")
        self.assertEqual(sorted(os.listdir(uploads)), [".keep", "notes.txt"])
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(uploads, "notes.txt")).st_mode), 0o644)
        fetched = self.server.request("GET", "/uploads/notes.txt")
        self.assertEqual((fetched.status, fetched.body), (200, b"<oxaE2EEcho cgi=\"SERVER_SOFTWARE\">"))


if __name__ == "__main__":
    main()
