"""Printed composite quizzes and their grades through a real Apache on
127.0.0.1, with the essentials module beside the plus module to fill in the
printed start date and time: a teacher prints a composite quiz (seeded into
the region's SQLite file) in both layouts, a page holding the fragment in a
form posts to the grade page, and the teacher lists, views and exports the
grades and opens the grade report."""

import datetime
import os
import re

from oxa_e2e import ADMINISTRATOR, ServerTestCase, basic_credentials, main
from plus_pages import AdministrationPages

ADMIN_PAGE = "/quiz/admin.oxa"
STORAGE = "__OXADB__Quiz_Storage__"
TOKEN = "PR1NT3D"
GRADES = f"__OXADB__{TOKEN}__"

PRINT_OPTIONS = "1oxaQuizAction=KDN3OU"
PRINT = "1oxaQuizAction=OSSPYJ"
LIST_GRADE_TABLES = "1oxaQuizAction=L798C0"
VIEW_GRADES = "1oxaQuizAction=LH352S"
EXPORT_OPTIONS = "1oxaQuizAction=M1KL7W"
EXPORT = "1oxaQuizAction=MBBR7D"

NAME_ROWS = ('\r\n<tr><td align="right">Last Name:</td><td align="left"><input type="text" name="oxaQuiz_LastName" '
             'size="30"></td></tr>'
             '\r\n<tr><td align="right">First Name:</td><td align="left"><input type="text" '
             'name="oxaQuiz_FirstName" size="30"></td></tr>')
ID_ROW = ('\r\n<tr><td align="right">ID:</td><td align="left"><input type="text" name="oxaQuiz_ID" '
          'size="30"></td></tr>')
START_DATE = ('\r\n<input type="hidden" name="oxaQuiz_StartDate" value={oxaDate format="numericMonth" text="/" '
              'format="paddedDay" text="/" format="longYear"}>')
START_TIME = ('\r\n<input type="hidden" name="oxaQuiz_StartTime" value={oxaTime format="militaryHour" text=":" '
              'format="minute" text=":" format="second"}>')


def question(number, text, rows):
    body = "".join(f"\n\t\t\t\t<tr><td>&nbsp;</td><td>{row}</td></tr>" for row in rows)
    return (f'\n\t\t<td valign="top">\n\t\t\t<table>\n\t\t\t\t<tr><td valign="top"><b>{number})</b></td>'
            f'<td><b>{text}</b></td></tr>{body}\n\t\t\t</table>\n\t\t</td>')


QUESTIONS = [
    question(1, "Capital of France?", ['<input type="text" name="QA" size="30">']),
    question(2, "Largest?", ['<input type="radio" name="QB" value="A">Lyon',
                             '<input type="radio" name="QB" value="B">Paris']),
    question(3, "Letter?", ['<select name="QC">' + "".join(
        f'<option value="{chr(65 + k)}"{" selected" if k == 0 else ""}>{chr(97 + k)}</option>' for k in range(8))
        + "</select>"]),
]
SPACER = "\n\t</tr>\n\t<tr><td>&nbsp;</td></tr>"


class PrintedQuizzes(AdministrationPages, ServerTestCase):
    admin_page = ADMIN_PAGE
    server_options = {"servers": 1, "pages": {
        ADMIN_PAGE.lstrip("/"): '<oxaQuiz mode="admin">',
        "quiz/composite.oxa": "[<oxaQuiz name=\"Geo's\">]",
    }}

    def setUp(self):
        super().setUp()
        self.server.hand_to_children("quiz/printed")
        self.server.hand_to_children("quiz/exports")
        # The storage's fields come with its first use.
        self.assertEqual(self.server.post_form("/quiz/composite.oxa", []).status, 200)
        self.execute(f"DELETE FROM {STORAGE}")
        self.execute(f"INSERT INTO {STORAGE} (QuizName, Username, QuestionID, Answer, DefinitionRecord, Type) "
                     "VALUES (?, 'Admin', ?, '', 1, 2)", ("Geo's", TOKEN))
        for number, qid, text, choices, answer in (
                (1, "QA", "Capital of France?", "Paris", "Paris"), (2, "QB", "Largest?", "Lyon__,__Paris", "B"),
                (3, "QC", "Letter?", "__,__".join("abcdefgh"), "C")):
            self.execute(f"INSERT INTO {STORAGE} (QuizName, Username, QuestionNumber, QuestionID, Question, "
                         "AnswerList, Answer, PointValue, DefinitionRecord, Type) VALUES (?, 'Admin', ?, ?, ?, ?, ?, "
                         "1, 0, 2)", ("Geo's", number, qid, text, choices, answer))

    def tables(self):
        return self.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")

    def printed(self, name="quiz/printed/geo.txt"):
        with open(os.path.join(self.server.document_root, name), "rb") as printed:
            return printed.read().decode("latin-1")

    def print_quiz(self, options, name="printed/geo.txt"):
        return self.press(PRINT, [("oxaQuiz_QuizName", "Geo's"), ("oxaQuiz_PrintFileName", name)] + options)

    def grade_fields(self):
        return [row[1] for row in self.query(f"PRAGMA table_info({GRADES})")]

    def submit(self, fields):
        """Serves a page holding the fragment in a form and posts its
        values with the given ones to the grade page."""
        self.server.write_page("quiz/take.oxa", '<form method="post" action="composite.oxa">' + self.printed()
                               + "</form>")
        served = self.server.request("GET", "/quiz/take.oxa").text
        self.assertNotIn("{oxa", served)
        # The engine quotes what an embedded tag gives inside an attribute.
        values = dict(re.findall(r'<input type="hidden" name="([^"]*)" value="?([^">\s]*)"?>', served))
        values.update(fields)
        answer = self.server.post_form("/quiz/composite.oxa", list(values.items()))
        self.assertEqual(answer.status, 200, answer)
        return values, answer.text

    def test_prints_in_both_layouts_and_grades_a_served_fragment(self):
        options = self.page(PRINT_OPTIONS, [("oxaQuiz_QuizName", "Geo's")])
        self.assertIn('value="DoubleColumn">Double Column Layout', options)
        self.assertIn('name="oxaQuiz_PrintFileName" value="Geo\'s.txt"', options)

        self.assertEqual(self.print_quiz([("oxaQuiz_LastName", "yes"), ("oxaQuiz_ID", "yes"),
                                          ("oxaQuiz_StartDate", "yes"), ("oxaQuiz_StartTime", "yes"),
                                          ("oxaQuiz_TimeLimitMinutes", "45")]).status, 200)
        self.assertEqual(self.printed(), "<table>" + NAME_ROWS + ID_ROW + START_DATE + START_TIME
                         + '\r\n</table><p>\n<table width="90%">'
                         + "".join("\n\t<tr>" + q + SPACER for q in QUESTIONS) + "\n</table>\r\n")
        self.assertEqual(self.grade_fields(), ["OXAIDFIELD", "Last_Name", "First_Name", "ID", "Grade", "Start_Date",
                                               "Start_Time", "Time_Limit", "Elapsed_Time", "Timed_Out", "IsKey",
                                               "QA", "QB", "QC"])
        self.assertEqual(self.query(f"SELECT IsKey, QA, QB, QC, Time_Limit FROM {GRADES}"),
                         [(1, "Paris", "B", "C", "00:45:00")])

        # Served inside a form: the start stamp is filled in when the page
        # is served, and the grade page records it with the grade.
        before = datetime.datetime.now().replace(microsecond=0)
        values, score = self.submit([("oxaQuiz_LastName", "Doe"), ("oxaQuiz_FirstName", "Ann"),
                                     ("oxaQuiz_ID", "s1"), ("QA", "paris"), ("QB", "B"), ("QC", "A")])
        self.assertEqual(score, "[2]")
        started = datetime.datetime.strptime(values["oxaQuiz_StartDate"] + " " + values["oxaQuiz_StartTime"],
                                             "%m/%d/%Y %H:%M:%S")
        self.assertLessEqual(abs((started - before).total_seconds()), 5)
        self.assertEqual(self.query(f"SELECT Last_Name, ID, Grade, Start_Date, Start_Time, QC FROM {GRADES} "
                                    "WHERE IsKey = 0"),
                         [("Doe", "s1", 2, values["oxaQuiz_StartDate"], values["oxaQuiz_StartTime"], "A")])

        # Double column, ID only, no time limit: a new, empty grade table.
        self.assertEqual(self.print_quiz([("oxaQuiz_ID", "yes"), ("oxaQuiz_PrintFileLayout", "DoubleColumn")]).status,
                         200)
        self.assertEqual(self.printed(), "<table>" + ID_ROW + '\r\n</table><p>\n<table width="90%">'
                         + "\n\t<tr>" + QUESTIONS[0] + QUESTIONS[1] + SPACER + "\n\t<tr>" + QUESTIONS[2]
                         + "\n</table>\r\n")
        self.assertEqual(self.grade_fields(), ["OXAIDFIELD", "ID", "Grade", "IsKey", "QA", "QB", "QC"])
        self.assertEqual(self.query(f"SELECT IsKey, QA, QB, QC FROM {GRADES}"), [(1, "Paris", "B", "C")])

    def test_a_print_outside_the_region_keeps_the_grades(self):
        self.print_quiz([("oxaQuiz_LastName", "yes")])
        self.submit([("oxaQuiz_LastName", "Doe"), ("QA", "Paris")])
        before = self.printed()
        for name in ("../../../outside.txt", "/../outside.txt"):
            answer = self.print_quiz([("oxaQuiz_ID", "yes")], name)
            self.assertNotIn("<table>", answer.text)
            self.assertEqual(self.query(f"SELECT Last_Name FROM {GRADES} WHERE IsKey = 0"), [("Doe",)])
            self.assertEqual(self.printed(), before)
        self.assertFalse(os.path.exists(os.path.join(self.server.document_root, "..", "outside.txt")))
        self.print_quiz([("oxaQuiz_ID", "yes")])
        self.assertEqual(self.query(f"SELECT IsKey, QA FROM {GRADES}"), [(1, "Paris")])
        self.assertIn('name="oxaQuiz_ID"', self.printed())

    def test_lists_reports_and_exports_the_grades(self):
        self.print_quiz([("oxaQuiz_LastName", "yes"), ("oxaQuiz_StartDate", "yes"), ("oxaQuiz_StartTime", "yes"),
                         ("oxaQuiz_TimeLimitHours", "01")])
        self.submit([("oxaQuiz_LastName", "<script>alert(1)</script>"), ("oxaQuiz_FirstName", "<oxaStop>"),
                     ("QA", "Paris")])
        self.submit([("oxaQuiz_LastName", "Zed"), ("oxaQuiz_FirstName", "Ann"), ("QB", "B"), ("QC", "C")])

        listing = self.page(LIST_GRADE_TABLES)
        self.assertIn(f'value="{GRADES}">Geo\'s</td>', listing)
        quiz = [("oxaQuiz_QuizName", "Geo's"), ("oxaQuiz_QuizGradeDatabaseName", GRADES)]
        grades = self.page(VIEW_GRADES, quiz)
        self.assertIn("&lt;script&gt;alert(1)&lt;/script&gt;", grades)
        self.assertIn("&lt;oxaStop&gt;", grades)
        self.assertNotIn("<script>", grades)
        self.assertIn('align="center">2</td>', grades)

        # "View Details": the report for the administrator only.
        link = re.search(r'action="([^"]*)" target="printable"', grades).group(1).replace("&amp;", "&")
        self.assertRegex(link, r"^Quiz\.oxamodule\?quizName=Geo\'s&dbName=__OXADB__PR1NT3D__&odbcDataSource=&"
                               r"odbcUsername=&odbcPassword=&oxaCheck=[0-9a-f]{40}$")
        url = "/quiz/" + link
        headers = {"Authorization": basic_credentials(*ADMINISTRATOR)}
        report = self.server.request("POST", url, headers=headers)
        self.assertEqual(report.status, 200, report)
        self.assertEqual(report.header("Content-Type"), "text/html")
        self.assertEqual(int(report.header("Content-Length")), len(report.body))
        self.assertIn("<title>&quot;Geo's&quot; Quiz Grades</title>", report.text)
        self.assertIn('<td align="left">&lt;script&gt;alert(1)&lt;/script&gt;</td>'
                      '<td align="left">&lt;oxaStop&gt;</td><td align="center">1</td>', report.text)
        self.assertLess(report.text.index("&lt;script"), report.text.index(">Zed<"))
        self.assertEqual(self.server.request("POST", url).status, 401)

        # Another table, or a changed link: the empty report, nothing made.
        tables = self.tables()
        for wrong in (url.replace(TOKEN, "OTHER1"), url.replace("&oxaCheck=", "&oxaCheck=0"),
                      "/quiz/Quiz.oxamodule?quizName=Geo&dbName=__OXADB__NOPE__"):
            answer = self.server.request("GET", wrong, headers=headers)
            self.assertEqual((answer.status, answer.header("Content-Length"), answer.body), (200, "0", b""))
            self.assertEqual(self.tables(), tables)

        # The export writes the chosen columns into the region.
        exported = self.page(EXPORT, quiz + [("oxaQuiz_LastName", "yes"), ("oxaQuiz_TimeoutBoolean", "yes"),
                                             ("oxaQuiz_Answers", "yes"),
                                             ("oxaQuiz_ExportFileLocation", "exports/geo.txt")])
        self.assertIn("Composite Quiz Name", exported)
        self.assertEqual(self.printed("quiz/exports/geo.txt"),
                         "Last Name\tTimed Out\tQA\tQB\tQC\n<script>alert(1)</script>\tfalse\tParis\n"
                         "Zed\tfalse\t\tB\tC\r\n")
        self.press(EXPORT, quiz + [("oxaQuiz_Grade", "yes"), ("oxaQuiz_ExportFileLocation", "../../../grades.txt")])
        self.assertFalse(os.path.exists(os.path.join(self.server.document_root, "..", "grades.txt")))
        self.assertIn("Export Options", self.page(EXPORT_OPTIONS, quiz))


if __name__ == "__main__":
    main()
