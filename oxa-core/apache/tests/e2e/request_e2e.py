"""What a tag module sees of a request, module actions and the write-back of
a response's header block, through a real Apache on 127.0.0.1."""

import base64
import os
import socket

from oxa_e2e import OXAServer, ServerTestCase, VirtualHost, basic_credentials, main, multipart_body

# Every CGI name a module can ask for, each on its own line of the page.
CGI_NAMES = ["REQUEST_METHOD", "QUERY_STRING", "SCRIPT_NAME", "PATH_TRANSLATED", "SERVER_SOFTWARE", "SERVER_NAME",
             "SERVER_PORT", "REMOTE_ADDR", "REMOTE_USER", "AUTH_TYPE", "REMOTE_IDENT", "CONTENT_TYPE",
             "CONTENT_LENGTH", "HTTP_ACCEPT", "HTTP_USER_AGENT", "HTTP_REFERER", "GATEWAY_INTERFACE",
             "SERVER_PROTOCOL", "PATH_INFO", "REMOTE_HOST", "SERVER_ADDR", "SERVER_LOCAL_PORT"]
CGI_PAGE = "".join(f'{name}=<oxaE2EEcho cgi="{name}">\n' for name in CGI_NAMES)
POST_LIST_PAGE = '<oxaE2EList of="post">--\n<oxaE2EList of="query">'
ECHO_PAGE = '[<oxaE2EEcho cgi="REQUEST_METHOD">]'


def cgi_values(answer):
    """{name: value} from the CGI page."""
    values = {}
    for line in answer.text.splitlines():
        name, _, value = line.partition("=")
        values[name] = value
    return values


def preferences(modules="", root_region="", sub_region="", extra_domains=""):
    """A preferences file: the default domain with the regions "/" and
    "/sub/", each given its lines, and more domains after it."""
    return ("<OXA2>\n\t<modules>\n" + modules + "\t</modules>\n\t<domains>\n"
            '\t\t<domain name="Default Domain">\n\t\t\tvalidDomains="*"\n\t\t\t<regions>\n'
            '\t\t\t\t<region path="/">\n' + root_region + "\t\t\t\t</region>\n"
            '\t\t\t\t<region path="/sub/">\n' + sub_region + "\t\t\t\t</region>\n"
            "\t\t\t</regions>\n\t\t</domain>\n" + extra_domains + "\t</domains>\n</OXA2>\n")


MODULE_SWITCHED_OFF = '<module name="oxatest-e2e.so">\n\tenabled="no"\n</module>\n'


def pieces_url(*pieces):
    """The write action's URL: each piece hex-encoded, written in turn."""
    return "/e2eWrite.oxamodule?" + "&".join("piece=" + piece.hex().upper() for piece in pieces)


def wire_answer(raw):
    """(status, [(name, value as sent)], body) of a raw HTTP/1.0 answer."""
    head, _, body = raw.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = [tuple(line.split(": ", 1)) for line in lines[1:]]
    return int(lines[0].split(" ")[1]), headers, body


def named(headers, names):
    """{name: [values in the order sent]} for the given header names."""
    found = {name: [] for name in names}
    for name, value in headers:
        if name in found:
            found[name].append(value)
    return found


def ipv6_loopback_port():
    """A free port on ::1, or None without an IPv6 loopback."""
    try:
        with socket.socket(socket.AF_INET6) as probe:
            probe.bind(("::1", 0))
            return probe.getsockname()[1]
    except OSError:
        return None


class RequestVariables(ServerTestCase):
    """One server: two listeners on 127.0.0.1, the second with the virtual
    host "shop.test", and one on ::1 where the machine has it."""

    @classmethod
    def setUpClass(cls):
        cls.ipv6_port = ipv6_loopback_port()
        cls.server_options = {
            "pages": {"vars.oxa": CGI_PAGE, "sub/vars.oxa": CGI_PAGE}, "listeners": 2,
            "virtual_hosts": [VirtualHost("shop.test", pages={"vars.oxa": CGI_PAGE}, listener=1)],
            "extra_config": f"Listen [::1]:{cls.ipv6_port}\n" if cls.ipv6_port else ""}
        super().setUpClass()

    def test_get_request(self):
        answer = self.server.request("GET", "/vars.oxa?a=1&b=%20x", headers={
            "Accept": "text/html", "User-Agent": "e2e-agent/1.0", "Referer": "http://127.0.0.1/from.oxa"})
        self.assertEqual(answer.status, 200, answer)
        self.assertEqual(cgi_values(answer), {
            "REQUEST_METHOD": "GET",
            "QUERY_STRING": "a=1&b=%20x",
            "SCRIPT_NAME": "/vars.oxa",
            "PATH_TRANSLATED": os.path.join(self.server.document_root, "vars.oxa"),
            "SERVER_SOFTWARE": "OXA Apache",
            "SERVER_NAME": "127.0.0.1",
            "SERVER_PORT": str(self.server.port),
            "REMOTE_ADDR": "127.0.0.1",
            "REMOTE_USER": "",
            "AUTH_TYPE": "",
            "REMOTE_IDENT": "",
            "CONTENT_TYPE": "",
            "CONTENT_LENGTH": "",
            "HTTP_ACCEPT": "text/html",
            "HTTP_USER_AGENT": "e2e-agent/1.0",
            "HTTP_REFERER": "http://127.0.0.1/from.oxa",
            "GATEWAY_INTERFACE": "CGI/1.1",
            # Never set by the front end.
            "SERVER_PROTOCOL": "",
            "PATH_INFO": "",
            "REMOTE_HOST": "",
            "SERVER_ADDR": "127.0.0.1",
            "SERVER_LOCAL_PORT": str(self.server.port),
        })

    def test_post_request_with_path_info(self):
        # The segments after the page file are path info, cut from the script name.
        answer = self.server.request("POST", "/sub/vars.oxa/more/segments?x", body="field=value",
                                     headers={"Content-Type": "application/x-www-form-urlencoded"})
        values = cgi_values(answer)
        self.assertEqual({name: values[name] for name in
                          ("REQUEST_METHOD", "QUERY_STRING", "SCRIPT_NAME", "PATH_TRANSLATED", "CONTENT_TYPE",
                           "CONTENT_LENGTH", "PATH_INFO")}, {
            "REQUEST_METHOD": "POST",
            "QUERY_STRING": "x",
            "SCRIPT_NAME": "/sub/vars.oxa",
            "PATH_TRANSLATED": os.path.join(self.server.document_root, "sub/vars.oxa"),
            "CONTENT_TYPE": "application/x-www-form-urlencoded",
            "CONTENT_LENGTH": "11",
            "PATH_INFO": "",
        })

    def test_host_header_gives_server_name_and_port(self):
        answer = self.server.raw_request(b"GET /vars.oxa HTTP/1.1\r\nHost: www.Example.com:8123\r\n"
                                         b"Connection: close\r\n\r\n")
        status, _, body = wire_answer(answer)
        values = cgi_values(type("A", (), {"text": body.decode("latin-1")}))
        self.assertEqual((status, values["SERVER_NAME"], values["SERVER_PORT"]), (200, "www.example.com", "8123"))
        # Where the connection arrived does not come from the Host header.
        self.assertEqual((values["SERVER_ADDR"], values["SERVER_LOCAL_PORT"]), ("127.0.0.1", str(self.server.port)))

    def test_basic_credentials(self):
        def encoded(text):
            return base64.b64encode(text.encode()).decode()
        cases = [
            # The password is everything after the first colon.
            (basic_credentials("user", "pa:ss"), "user", "pa:ss"),
            ("BASIC " + encoded("Boss:secret"), "Boss", "secret"),
            ("basic   " + encoded("spaced:out"), "spaced", "out"),
            ("Basic " + encoded("nocolon"), "nocolon", ""),
            ("Basic " + encoded(":onlypassword"), "", "onlypassword"),
            ("Bearer " + encoded("user:pass"), "", ""),
            ("Digest username=\"user\"", "", ""),
        ]
        for authorization, user, password in cases:
            with self.subTest(authorization):
                values = cgi_values(self.server.request("GET", "/vars.oxa", headers={"Authorization": authorization}))
                self.assertEqual((values["REMOTE_USER"], values["AUTH_TYPE"]), (user, password))

    def test_kept_alive_request_sees_nothing_of_the_one_before(self):
        # One child answers both; what the first request brought is gone in
        # the second.
        connection = self.server.connection()
        try:
            full = cgi_values(self.server.request("POST", "/vars.oxa?a=1", body="f=v", connection=connection, headers={
                "Content-Type": "application/x-www-form-urlencoded", "Accept": "text/html", "User-Agent": "agent",
                "Referer": "http://127.0.0.1/r.oxa", "Authorization": basic_credentials("user", "pass")}))
            bare = cgi_values(self.server.request("GET", "/sub/vars.oxa", connection=connection))
        finally:
            connection.close()
        brought = ("QUERY_STRING", "REMOTE_USER", "AUTH_TYPE", "CONTENT_TYPE", "CONTENT_LENGTH", "HTTP_ACCEPT",
                   "HTTP_USER_AGENT", "HTTP_REFERER")
        self.assertEqual([full[name] for name in brought],
                         ["a=1", "user", "pass", "application/x-www-form-urlencoded", "3", "text/html", "agent",
                          "http://127.0.0.1/r.oxa"])
        self.assertEqual([bare[name] for name in brought], [""] * len(brought))
        self.assertEqual((bare["REQUEST_METHOD"], bare["SCRIPT_NAME"], bare["PATH_TRANSLATED"]),
                         ("GET", "/sub/vars.oxa", os.path.join(self.server.document_root, "sub/vars.oxa")))

    def test_kept_alive_requests_each_see_their_own_headers(self):
        # One child answers them in turn, each after the one before it: the
        # same headers again, the beginning of them, others.
        first = {"Accept": "text/a", "User-Agent": "one", "Referer": "http://127.0.0.1/r.oxa"}
        sequence = [
            ("the first", first),
            ("the same again", first),
            ("the beginning of the one before", {"Accept": "text/a", "User-Agent": "one"}),
            ("the first once more", first),
            ("one value changed", dict(first, Accept="text/b")),
            ("one more header at the end", dict(first, Cookie="c=1")),
            ("none of them", {}),
            ("none of them again", {}),
            ("the first after none", first),
        ]
        names = {"Accept": "HTTP_ACCEPT", "User-Agent": "HTTP_USER_AGENT", "Referer": "HTTP_REFERER"}
        connection = self.server.connection()
        try:
            for label, headers in sequence:
                with self.subTest(label):
                    values = cgi_values(self.server.request("GET", "/vars.oxa", headers=headers,
                                                            connection=connection))
                    self.assertEqual({cgi: values[cgi] for cgi in names.values()},
                                     {cgi: headers.get(header, "") for header, cgi in names.items()})
        finally:
            connection.close()

    def test_repeated_header(self):
        # Apache joins repeated request headers into one before any module sees them.
        answer = self.server.raw_request(b"GET /vars.oxa HTTP/1.0\r\nAccept: text/first\r\n"
                                         b"Accept: text/second\r\n\r\n")
        self.assertIn(b"\nHTTP_ACCEPT=text/first, text/second\n", answer)

    def test_virtual_host_and_listener(self):
        # (listener, Host's name, the document root that answers, SERVER_NAME)
        shop_root = self.server.document_root_of("shop.test")
        cases = [
            (1, "shop.test", shop_root, "shop.test"),
            (1, "SHOP.test", shop_root, "shop.test"),
            (1, "other.test", self.server.document_root, "other.test"),
            (0, "shop.test", self.server.document_root, "shop.test"),
        ]
        for listener, host, root, name in cases:
            with self.subTest(listener=listener, host=host):
                port = self.server.ports[listener]
                values = cgi_values(self.server.request("GET", "/vars.oxa", listener=listener, host=f"{host}:{port}"))
                self.assertEqual((values["PATH_TRANSLATED"], values["SERVER_NAME"], values["SERVER_PORT"]),
                                 (os.path.join(root, "vars.oxa"), name, str(port)))

    def test_ipv6_loopback_reads_as_ipv4(self):
        if not self.ipv6_port:
            self.skipTest("no IPv6 loopback")
        with socket.create_connection(("::1", self.ipv6_port), timeout=30) as connection:
            connection.sendall(b"GET /vars.oxa HTTP/1.0\r\n\r\n")
            answer = b""
            while chunk := connection.recv(65536):
                answer += chunk
        self.assertIn(b"\nREMOTE_ADDR=127.0.0.1\n", answer)


class Forms(ServerTestCase):
    # Uploads are kept below the region only for names and addresses the region allows.
    server_options = {"pages": {"form.oxa": POST_LIST_PAGE, "uploads/.keep": ""},
                      "preferences": preferences(root_region='\t\t\t\t\tfileUploadPath="uploads/"\n'
                                                             '\t\t\t\t\tfileUploadPatterns="\\.txt$"\n'
                                                             '\t\t\t\t\tfileUploadIPs="a:127.0.0.1"\n')}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The children write there as the server's user.
        os.chmod(os.path.join(cls.server.document_root, "uploads"), 0o777)

    def test_url_encoded_fields(self):
        # In posting order, repeated names kept, names and values decoded,
        # empty values dropped; the query's arguments apart.
        answer = self.server.request("POST", "/form.oxa?q=1&q=2&empty=", body="p=a+b%26c&p=2&empty=&name=%3Cvalue%3E",
                                     headers={"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(answer.text, "p=a b&c\np=2\nname=<value>\n--\nq=1\nq=2\n")

    def test_upload(self):
        parts = [
            ("title", "Hello there"),
            ("doc", "notes.txt", b"line one\r\nline two\r\n"),
            ("script", "run.sh", b"#!/bin/sh\n"),
        ]
        first = self.server.post_multipart("/form.oxa?q=1", parts)
        self.assertEqual(first.text, "title=Hello there\ndoc=notes.txt\n--\nq=1\n")
        # The same name again is kept beside the first, and the module learns the name sent.
        second = self.server.post_multipart("/form.oxa?q=1", parts)
        self.assertEqual(second.text, "title=Hello there\ndoc=notes1.txt\ndoc_Original=notes.txt\n--\nq=1\n")
        uploads = os.path.join(self.server.document_root, "uploads")
        self.assertEqual(sorted(os.listdir(uploads)), [".keep", "notes.txt", "notes1.txt"])
        for name in ("notes.txt", "notes1.txt"):
            with open(os.path.join(uploads, name), "rb") as upload:
                self.assertEqual(upload.read(), b"line one\r\nline two\r\n")


class UploadsPerDocumentRoot(ServerTestCase):
    # One child serves two document roots in turn: each upload goes below its own.
    server_options = {"pages": {"form.oxa": POST_LIST_PAGE, "uploads/.keep": ""}, "listeners": 2, "servers": 1,
                      "virtual_hosts": [VirtualHost("shop.test", listener=1,
                                                    pages={"form.oxa": POST_LIST_PAGE, "uploads/.keep": ""})],
                      "preferences": Forms.server_options["preferences"]}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for host in (None, "shop.test"):
            os.chmod(os.path.join(cls.server.document_root_of(host), "uploads"), 0o777)

    def test_each_root_keeps_its_uploads(self):
        # (listener, Host's name or None for the default, the file's name)
        cases = [(0, None, "main1.txt"), (1, "shop.test", "shop1.txt"), (0, None, "main2.txt"),
                 (1, "shop.test", "shop2.txt")]
        for listener, host, name in cases:
            with self.subTest(host=host, name=name):
                connection = self.server.connection(listener)
                try:
                    answer = self.server.post_multipart(
                        "/form.oxa", [("doc", name, b"text\n")], connection=connection,
                        host=f"{host}:{self.server.ports[listener]}" if host else None)
                finally:
                    connection.close()
                self.assertEqual(answer.text, f"doc={name}\n--\n")
        for host, names in ((None, ["main1.txt", "main2.txt"]), ("shop.test", ["shop1.txt", "shop2.txt"])):
            uploads = os.path.join(self.server.document_root_of(host), "uploads")
            self.assertEqual(sorted(os.listdir(uploads)), [".keep"] + names)


class Actions(ServerTestCase):
    server_options = {"pages": {"sub/page.oxa": ECHO_PAGE}}

    def test_exact_answers(self):
        form = {"Content-Type": "application/x-www-form-urlencoded"}
        multipart, multipart_type = multipart_body([("p", "posted")], "b")
        cases = [
            ("GET", "/e2eEcho.oxamodule?q=one", None, {}, "method=GET script=/e2eEcho.oxamodule q=one p=-\n"),
            ("POST", "/e2eEcho.oxamodule?q=one", "p=two+words", form,
             "method=POST script=/e2eEcho.oxamodule q=one p=two words\n"),
            # A multipart body is never read for an action: its fields do not reach the module.
            ("POST", "/e2eEcho.oxamodule?q=one", multipart, {"Content-Type": multipart_type},
             "method=POST script=/e2eEcho.oxamodule q=one p=-\n"),
            # Any letter case of the suffix and the name, below an existing folder.
            ("GET", "/sub/E2eEcho.OxaModule", None, {}, "method=GET script=/sub/E2eEcho.OxaModule q=- p=-\n"),
        ]
        for method, path, body, headers, first_piece in cases:
            with self.subTest(method=method, path=path):
                answer = self.server.request(method, path, body=body, headers=headers)
                self.assertEqual((answer.status, answer.header("Content-Type"), answer.header("X-E2E")),
                                 (200, "text/x-e2e", "first"))
                self.assertEqual(answer.text, first_piece + "second piece\n")

    def test_head_gets_the_headers_only(self):
        answer = self.server.request("HEAD", "/e2eEcho.oxamodule")
        self.assertEqual((answer.status, answer.header("Content-Type"), answer.body), (200, "text/x-e2e", b""))

    def test_missing_folder_is_not_an_action(self):
        # Apache makes the rest of the URL path info below a folder that does
        # not exist; the module is never asked.
        self.assertEqual(self.server.request("GET", "/nosuch/e2eEcho.oxamodule").status, 404)

    def test_switched_off_module_answers_empty(self):
        shop = ('\t\t<domain name="Shop">\n\t\t\tvalidDomains="shop.example"\n'
                + MODULE_SWITCHED_OFF + '\t\t</domain>\n')
        cases = [
            ("every module", preferences(modules='\t\tdisableAllModules="yes"\n'), "/e2eEcho.oxamodule", {}),
            ("the module", preferences(modules='\t\t<module filename="oxatest-e2e.so">\n\t\t\tenable="no"\n'
                                              '\t\t</module>\n'), "/e2eEcho.oxamodule", {}),
            ("the module in the domain of the host", preferences(extra_domains=shop), "/e2eEcho.oxamodule",
             {"Host": "shop.example"}),
            ("the module in the region of the script", preferences(sub_region=MODULE_SWITCHED_OFF),
             "/sub/e2eEcho.oxamodule", {}),
        ]
        for name, switches, path, headers in cases:
            with self.subTest(name), OXAServer(pages={"sub/page.oxa": ECHO_PAGE}, preferences=switches) as server:
                answer = server.request("GET", path, headers=headers)
                self.assertEqual((answer.status, answer.body), (200, b""), answer)
                # The module's tags are off there too ...
                self.assertEqual(server.request("GET", "/sub/page.oxa", headers=headers).text, "[]")
                if headers or path.startswith("/sub/"):
                    # ... while another host or region still has the module.
                    self.assertEqual(server.request("GET", "/e2eEcho.oxamodule").text,
                                     "method=GET script=/e2eEcho.oxamodule q=- p=-\nsecond piece\n")


class WriteBack(ServerTestCase):
    # Long enough for a piece that Apache must send before the next.
    server_options = {"extra_config": "LimitRequestLine 65536\n"}

    def write(self, *pieces):
        return wire_answer(self.server.raw_request(f"GET {pieces_url(*pieces)} HTTP/1.0\r\n\r\n".encode()))

    def test_header_blocks(self):
        gif = b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04"
        # (name, pieces, status, headers sent (name, value) in the order of each name, headers absent, body)
        cases = [
            ("status, type and length",
             [b"Status: 404 Not Here\r\nContent-Type: text/html\r\nContent-Length: 12\r\n\r\n0123456789ab"],
             404, [("Content-Length", "12"), ("Content-Type", "text/html")], [], b"0123456789ab"),
            ("type named in lower case", [b"content-type: text/plain\r\n\r\nbody"],
             200, [("Content-Type", "text/plain")], [], b"body"),
            ("the first type and status stay",
             [b"Status: 302\r\nContent-Type: text/a\r\nLocation: /there\r\nStatus: 200\r\n"
              b"Content-Type: text/b\r\n\r\n"],
             302, [("Location", "/there"), ("Content-Type", "text/a")], [], b""),
            ("repeated headers arrive in order", [b"Set-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\nb"],
             200, [("Set-Cookie", "a=1"), ("Set-Cookie", "b=2")], [], b"b"),
            ("a blank after a colon goes, one of two leading blanks stays",
             [b"X-Time: 12: 30\r\nX-Pad:  two\r\n\r\n"], 200, [("X-Pad", " two"), ("X-Time", "12:30")], [], b""),
            ("only the first empty line ends the block", [b"A: 1\r\n\r\nline\r\n\r\nB: 2"],
             200, [("A", "1")], ["B"], b"line\r\n\r\nB: 2"),
            ("no block: all body", [b"just text: no block"], 200, [], [], b"just text: no block"),
            ("a status that is no number", [b"Status: abc\r\n\r\nbad"], 500, [], [], b"bad"),
            ("status zero", [b"Status: 0\r\n\r\nzero"], 500, [], [], b"zero"),
            ("a status beyond HTTP's", [b"Status: 2000\r\n\r\nbig"], 500, [], [], b"big"),
            ("lines without a colon or with a CR inside are dropped",
             [b"no colon here\r\nX-Bad: a\rInjected: 1\r\nX-Good: 1\r\n\r\nbody"],
             200, [("X-Good", "1")], ["X-Bad", "Injected", "no colon here"], b"body"),
            ("binary body", [b"Content-Type: image/gif\r\n\r\n" + gif], 200, [("Content-Type", "image/gif")], [], gif),
            # As with CGI: after the first piece, everything is body.
            ("only the first piece can hold a block",
             [b"Content-Type: text/a\r\n\r\nfirst ", b"Set-Cookie: x=1\r\n\r\nsecond", b" third: no block"],
             200, [("Content-Type", "text/a")], ["Set-Cookie"],
             b"first Set-Cookie: x=1\r\n\r\nsecond third: no block"),
            ("a block alone, then a piece that looks like one",
             [b"Content-Type: text/a\r\n\r\n", b"Set-Cookie: x=1\r\n\r\nbody"],
             200, [("Content-Type", "text/a")], ["Set-Cookie"], b"Set-Cookie: x=1\r\n\r\nbody"),
            ("body first, then a piece that looks like a block",
             [b"plain ", b"Set-Cookie: x=1\r\n\r\nbody"],
             200, [], ["Set-Cookie"], b"plain Set-Cookie: x=1\r\n\r\nbody"),
        ]
        for name, pieces, status, headers, absent, body in cases:
            with self.subTest(name):
                got_status, got_headers, got_body = self.write(*pieces)
                self.assertEqual(got_status, status, got_headers)
                self.assertEqual(named(got_headers, {h for h, _ in headers}), named(headers, {h for h, _ in headers}))
                for header in absent:
                    self.assertNotIn(header.lower(), [h[0].lower() for h in got_headers])
                self.assertEqual(got_body, body)

    def test_pieces_stream(self):
        # The first piece went out before the second was written; the
        # second is body, header lines and all.
        big = b"x" * 20000
        answer = self.server.request("GET", pieces_url(b"Content-Type: text/big\r\n\r\n" + big,
                                                       b"X-Too-Late: 1\r\n\r\ntail"))
        self.assertEqual((answer.status, answer.header("Content-Type"), answer.header("X-Too-Late")),
                         (200, "text/big", None))
        self.assertEqual(answer.body, big + b"X-Too-Late: 1\r\n\r\ntail")

    def test_page_response_set_by_a_tag(self):
        # (page, status, headers sent (name, value; None: never sent), body)
        cases = [
            ('<oxaE2ERespond status="302" uri="/there" header="Set-Cookie: a=1" header="Set-Cookie: b=2">moved',
             302, [("Location", "/there"), ("Set-Cookie", "a=1"), ("Set-Cookie", "b=2")], b"moved"),
            ('<oxaE2ERespond header="X-Page: one: two">text', 200, [("X-Page", "one:two")], b"text"),
            # Line ends inside a header never split it.
            ('<oxaE2ERespond header="X-Split: a\r\nInjected: 1" uri="/b\r\nInjected: 2">text', 200,
             [("X-Split", "aInjected:1"), ("Location", "/bInjected:2"), ("Injected", None)], b"text"),
        ]
        for number, (source, status, headers, body) in enumerate(cases):
            with self.subTest(source):
                self.server.write_page(f"respond{number}.oxa", source)
                got_status, got_headers, got_body = wire_answer(
                    self.server.raw_request(f"GET /respond{number}.oxa HTTP/1.0\r\n\r\n".encode()))
                names = {header for header, _ in headers}
                expected = named([h for h in headers if h[1] is not None], names)
                self.assertEqual((got_status, named(got_headers, names), got_body), (status, expected, body))


if __name__ == "__main__":
    main()
