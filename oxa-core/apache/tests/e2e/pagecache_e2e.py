"""The process's page cache through a real Apache: a page whose file changes
in any way between two requests is served as it now stands, a page that has
not changed is not read again by the process that kept it, and what is kept
is the process's own and bounded.

Whether a child read the page file is told by the bytes it has read
(/proc/PID/io, rchar): the pages here are far larger than a request."""

import os
import time
import unittest

from oxa_e2e import OXAServer, main

# Files changed more recently than this are not kept (OXAPageCache::kSettleTime,
# for file systems that keep whole seconds).
SETTLE_TIME = 2.0
FILLER = "<p>" + "x" * 1000 + "</p>\n"


def page(mark, fill=200):
    """A page of about fill KB with engine tags; mark changes the output."""
    return (f"<html><body>{mark}<oxaDoNotProcess><b>{mark}</b><oxaStop></oxaDoNotProcess>\n"
            + FILLER * fill + "</body></html>\n")


def served(mark, fill=200):
    return page(mark, fill).replace("<oxaDoNotProcess>", "").replace("</oxaDoNotProcess>", "")


def bytes_read(pid):
    with open(f"/proc/{pid}/io") as io:
        for line in io:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    raise AssertionError("no rchar")


class PageCache(unittest.TestCase):
    def fetch(self, server, connection, path):
        """The page's text, and whether the serving child read the file."""
        pid = server.child_pid(connection)
        before = bytes_read(pid)
        answer = server.request("GET", path, connection=connection)
        self.assertEqual(answer.status, 200, answer.text[:200])
        return answer.text, bytes_read(pid) - before > 100000

    def test_a_changed_page_is_read_again_and_an_unchanged_one_is_not(self):
        with OXAServer(pages={"p.oxa": page("one")}) as server:
            path = os.path.join(server.document_root, "p.oxa")
            time.sleep(SETTLE_TIME + 0.2)
            connection = server.connection()
            self.assertEqual(self.fetch(server, connection, "/p.oxa"), (served("one"), True))
            self.assertEqual(self.fetch(server, connection, "/p.oxa"), (served("one"), False))

            # The same size, and even the same modification time: only the
            # status-change time tells.
            times = os.stat(path)
            server.write_page("p.oxa", page("two"))
            os.utime(path, ns=(times.st_atime_ns, times.st_mtime_ns))
            self.assertEqual(os.stat(path).st_size, times.st_size)
            self.assertEqual(self.fetch(server, connection, "/p.oxa"), (served("two"), True))
            # Kept again once settled.
            time.sleep(SETTLE_TIME + 0.2)
            self.assertEqual(self.fetch(server, connection, "/p.oxa")[0], served("two"))
            self.assertEqual(self.fetch(server, connection, "/p.oxa"), (served("two"), False))

            # Another size; then a new file in its place.
            server.write_page("p.oxa", page("three", 201))
            self.assertEqual(self.fetch(server, connection, "/p.oxa"), (served("three", 201), True))
            os.rename(server.write_page("q.oxa", page("four")), path)
            self.assertEqual(self.fetch(server, connection, "/p.oxa"), (served("four"), True))

            # Gone: the engine's own 404, as without the cache.
            os.remove(path)
            answer = server.request("GET", "/p.oxa", connection=connection)
            self.assertEqual(answer.status, 404)
            self.assertIn("could not be found", answer.text)

    def test_each_process_keeps_its_own_pages_and_large_pages_are_not_kept(self):
        with OXAServer(pages={"p.oxa": page("one"), "large.oxa": page("big", 1100)}, servers=2) as server:
            time.sleep(SETTLE_TIME + 0.2)
            first, second = server.connection(), server.connection()
            self.assertNotEqual(server.child_pid(first), server.child_pid(second))
            self.assertEqual(self.fetch(server, first, "/p.oxa"), (served("one"), True))
            self.assertEqual(self.fetch(server, first, "/p.oxa"), (served("one"), False))
            self.assertEqual(self.fetch(server, second, "/p.oxa"), (served("one"), True))
            self.assertEqual(self.fetch(server, second, "/p.oxa"), (served("one"), False))
            for _ in range(2):
                self.assertEqual(self.fetch(server, first, "/large.oxa"), (served("big", 1100), True))

    def test_the_least_recently_used_pages_make_room(self):
        # 20 pages of 900 KB: more than the 16 MB a process keeps.
        pages = {f"p{number}.oxa": page(f"n{number}", 900) for number in range(20)}
        with OXAServer(pages=pages) as server:
            time.sleep(SETTLE_TIME + 0.2)
            connection = server.connection()
            for number in range(20):
                self.assertTrue(self.fetch(server, connection, f"/p{number}.oxa")[1])
            self.assertEqual(self.fetch(server, connection, "/p19.oxa"), (served("n19", 900), False))
            self.assertEqual(self.fetch(server, connection, "/p0.oxa"), (served("n0", 900), True))


if __name__ == "__main__":
    main()
