"""What the end-to-end tests of the plus module's administration pages
share: the administration page's form posted with a pressed button, and the
region's SQLite file read and written."""

import sqlite3

from oxa_e2e import ADMINISTRATOR, basic_credentials


class AdministrationPages:
    """Mixed into a ServerTestCase whose class names its administration page
    in admin_page."""

    admin_page = None

    def press(self, button=None, fields=(), credentials=ADMINISTRATOR, headers=None):
        """The answer to the fields posted with the named button pressed (its
        label is no matter), as the administrator unless credentials say
        otherwise (None: without)."""
        fields = list(fields) + ([(button, "label")] if button else [])
        headers = dict(headers or {})
        if credentials:
            headers["Authorization"] = basic_credentials(*credentials)
        return self.server.post_form(self.admin_page, fields, headers=headers)

    def page(self, button=None, fields=()):
        answer = self.press(button, fields)
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    def query(self, sql, parameters=()):
        with sqlite3.connect(self.server.region_database()) as database:
            return database.execute(sql, parameters).fetchall()

    def execute(self, sql, parameters=()):
        database = sqlite3.connect(self.server.region_database())
        try:
            database.execute(sql, parameters)
            database.commit()
        finally:
            database.close()
