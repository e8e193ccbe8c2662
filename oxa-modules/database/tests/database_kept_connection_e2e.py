"""A child's kept database connection through a real Apache on 127.0.0.1:
pages read and add records of the region's SQLite file request after request
while its child is replaced (MaxConnectionsPerChild), while the file is
replaced by another one, and while another process adds a column and
records."""

import os
import shutil
import sqlite3

from oxa_e2e import ServerTestCase, main

LIST = ('<oxaSearchDatabase databaseName="Kept" orderByField="Nr" resultVariableName="r">'
        '&oxaDBFieldName;,</oxaSearchDatabase>(<oxaGet name="r_ResultCount">)')


def modify(*attributes):
    return "<oxaModifyDatabase" + "".join(f' {key}="{value}"' for key, value in attributes) + ">"


def seed_page():
    page = modify(("mode", "createDatabase"), ("databaseName", "Kept"))
    for name, kind in (("Name", "Text"), ("Nr", "Integer")):
        page += modify(("mode", "addField"), ("databaseName", "Kept"), ("fieldName", name), ("fieldType", kind))
    for number in (1, 2, 3):
        page += modify(("mode", "addRecord"), ("databaseName", "Kept"), ("fieldName", "Name"),
                       ("fieldValue", f"A{number}"), ("fieldName", "Nr"), ("fieldValue", str(number)))
    return page


def children(server):
    """The process identifiers of the server's children."""
    with open(os.path.join(server.server_root, "run", "httpd.pid")) as pid_file:
        parent = pid_file.read().strip()
    found = set()
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                if pid.isdigit() and stat.read().rsplit(")", 1)[1].split()[1] == parent:
                    found.add(pid)
        except OSError:
            continue
    return found


class KeptConnection(ServerTestCase):
    # One child, replaced after every second connection.
    server_options = {"servers": 1, "extra_config": "MaxConnectionsPerChild 2\n",
                      "pages": {"seed.oxa": seed_page(), "list.oxa": LIST,
                                "add.oxa": modify(("mode", "addRecord"), ("databaseName", "Kept"),
                                                  ("fieldName", "Name"), ("fieldValue", "C'9"),
                                                  ("fieldName", "Nr"), ("fieldValue", "9")),
                                "extra.oxa": LIST.replace("&oxaDBFieldName;", "&oxaDBFieldName;=&oxaDBFieldExtra;")}}

    def body(self, path):
        answer = self.server.request("GET", path)
        self.assertEqual(200, answer.status, answer.body)
        return answer.text

    def test_a_kept_connection_follows_the_file_its_children_and_others(self):
        self.assertEqual("", self.body("/seed.oxa").strip())
        database = self.server.region_database("/")
        first_children = children(self.server)
        for _ in range(5):
            self.assertEqual("A1,A2,A3,(3)", self.body("/list.oxa"))
        self.assertTrue(children(self.server) - first_children, "no child was replaced")
        # Inserts through the kept connections of the children.
        for _ in range(2):
            self.assertEqual("", self.body("/add.oxa").strip())
        self.assertEqual("A1,A2,A3,C'9,C'9,(5)", self.body("/list.oxa"))
        with sqlite3.connect(database) as check:
            check.execute("DELETE FROM Kept WHERE Nr = 9")

        # A restored copy with other records put in place of the file.
        copy = database + ".restored"
        shutil.copyfile(database, copy)
        with sqlite3.connect(copy) as restored:
            restored.execute("UPDATE Kept SET Name = 'B' || Nr")
            restored.execute("INSERT INTO Kept (Name, Nr) VALUES ('B4', 4)")
        # Restored by hand, and given back to the server's user as a restore would.
        owner = os.stat(database)
        os.chown(copy, owner.st_uid, owner.st_gid)
        os.replace(copy, database)
        for _ in range(3):
            self.assertEqual("B1,B2,B3,B4,(4)", self.body("/list.oxa"))
        # An insert after the replacement lands in the new file.
        self.assertEqual("", self.body("/add.oxa").strip())
        with sqlite3.connect(database) as check:
            self.assertEqual([("C'9", 9)], check.execute("SELECT Name, Nr FROM Kept WHERE Nr = 9").fetchall())
            check.execute("DELETE FROM Kept WHERE Nr = 9")

        # Another process changes the table's shape and its records.
        with sqlite3.connect(database) as other:
            other.execute("ALTER TABLE Kept ADD Extra varchar(10)")
            other.execute("UPDATE Kept SET Extra = 'x' || Nr")
            other.execute("DELETE FROM Kept WHERE Nr = 1")
        for _ in range(3):
            self.assertEqual("B2=x2,B3=x3,B4=x4,(3)", self.body("/extra.oxa"))
        self.assertNotIn("ODBC:", self.server.oxa_log())


if __name__ == "__main__":
    main()
