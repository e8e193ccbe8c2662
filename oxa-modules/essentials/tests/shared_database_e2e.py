"""Two Apache servers on one PostgreSQL database, each with its own
installation and region folders: a counter hit through both at once counts
every hit, and a module table made by both at once serves both first
requests, and neither logs an error."""

import concurrent.futures
import threading

from oxa_e2e import OXAServer, main
from oxa_postgresql import PostgreSQLServer
import unittest

COUNTER = '<oxaCounter name="{name}" odbcDataSource="{source}"{extra}>'


class TwoServersOneDatabase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.database = PostgreSQLServer().__enter__()
        cls.addClassCleanup(cls.database.__exit__, None, None, None)
        cls.servers = []
        for _ in range(2):
            server = OXAServer(servers=4, environment=cls.database.environment()).__enter__()
            cls.addClassCleanup(server.__exit__, None, None, None)
            cls.servers.append(server)

    def page(self, server, name, source, extra=""):
        path = f"/{name}-{source}{'-read' if extra else ''}.oxa"
        server.write_page(path[1:], COUNTER.format(name=name, source=source, extra=extra))
        return path

    def test_hits_through_both_servers_at_once_are_all_counted(self):
        source = self.database.new_database("hits")
        paths = [self.page(server, "busy", source) for server in self.servers]
        jobs = [(server, path) for server, path in zip(self.servers, paths) for _ in range(200)]

        def hit(job):
            server, path = job
            return server.request("GET", path)
        with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
            answers = list(pool.map(hit, jobs))
        refused = [answer for answer in answers if answer.status != 200 or not answer.text.isdigit()]
        self.assertEqual(refused, [])
        for server in self.servers:
            self.assertEqual(server.request("GET", self.page(server, "busy", source, ' increment="no"')).text, "400")
        self.assertEqual(self.database.psql(source, "SELECT value FROM __oxadb__counters__ WHERE name = 'busy'"),
                         [("400",)])

    def test_a_table_made_by_both_servers_at_once_serves_both_first_requests(self):
        for round_number in range(3):
            source = self.database.new_database(f"fresh{round_number}")
            paths = [self.page(server, "first", source) for server in self.servers]
            start = threading.Barrier(2)

            def first(index):
                start.wait()
                return self.servers[index].request("GET", paths[index])
            with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
                answers = list(pool.map(first, range(2)))
            self.assertEqual([answer.status for answer in answers], [200, 200], answers)
            self.assertEqual(sorted(answer.text for answer in answers), ["1", "2"], answers)
        # A field, a table or a counter's first record the other server made
        # first is a race lost, not an error.
        for server in self.servers:
            self.assertEqual([line for line in server.oxa_log().splitlines() if "\tERROR:" in line], [])


if __name__ == "__main__":
    main()
