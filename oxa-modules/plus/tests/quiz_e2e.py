"""The quiz tag through a real Apache on 127.0.0.1, with the essentials
module beside it for the administration's inline tag: a teacher browses the
administration with Basic credentials, makes a custom quiz and its
questions; hand-written forms posted to the grading page are scored; a
composite quiz seeded into the region's SQLite file (read and written with
Python's sqlite3) records one grade record per ID, with elapsed time and
time-out; a definition whose token is no token reaches no table."""

import datetime
import re

from oxa_e2e import ServerTestCase, main
from plus_pages import AdministrationPages

ADMIN_PAGE = "/quiz/admin.oxa"
STORAGE = "__OXADB__Quiz_Storage__"

# The buttons: the prefix and each code in base 36.
LIST_QUIZZES = "1oxaQuizAction=KX9OBP"
CREATE_QUIZ = "1oxaQuizAction=L7Q163"
DELETE_QUIZ = "1oxaQuizAction=LRPBAR"
LIST_QUESTIONS = "1oxaQuizAction=M1KN73"
CREATE_QUESTION = "1oxaQuizAction=MBOHNP"
UPDATE_QUESTION = "1oxaQuizAction=MLO19W"
DELETE_QUESTION = "1oxaQuizAction=N4V3HN"


def question_fields(quiz, number, field, answer, points):
    return [("oxaQuiz_QuizName", quiz), ("oxaQuiz_PageNumber", "0"), ("oxaQuiz_QuestionNumber", number),
            ("oxaQuiz_PostArgumentName", field), ("oxaQuiz_Answer", answer), ("oxaQuiz_PointValue", points)]


def listed_questions(page):
    """(number, field, answer, points) of each row of a question list, as written."""
    return re.findall(r'name="oxaQuiz_QuestionNumber" value="([^"]*)">[^<]*</td>'
                      r'<td[^>]*><input type="text" name="oxaQuiz_PostArgumentName" value="([^"]*)"[^>]*></td>'
                      r'<td[^>]*><input type="text" name="oxaQuiz_Answer" value="([^"]*)"[^>]*></td>'
                      r'<td[^>]*><input type="text" name="oxaQuiz_PointValue" value="([^"]*)"', page)


class Quizzes(AdministrationPages, ServerTestCase):
    admin_page = ADMIN_PAGE
    server_options = {"servers": 1, "pages": {
        ADMIN_PAGE.lstrip("/"): '<oxaQuiz mode="admin">',
        "quiz/grade.oxa": '[<oxaQuiz name="Capitals" type="Custom">]',
        "quiz/composite.oxa": "[<oxaQuiz name=\"Geo's\">]",
        "quiz/quote.oxa": "[<oxaQuiz name=\"Cap'itals\" type=\"Custom\">]",
        "quiz/badmode.oxa": '<oxaQuiz mode="grades" name="Capitals">after',
    }}

    def grade(self, path, fields):
        answer = self.server.post_form(path, fields)
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    def make_capitals(self, name="Capitals"):
        self.page(CREATE_QUIZ, [("oxaQuiz_QuizName", name)])
        for number, field, answer, points in (("1", "q1", "Paris", "2.5"), ("2", "q2", "Rome", "1.25"),
                                              ("3", "q3", "", "1")):
            self.page(CREATE_QUESTION, question_fields(name, number, field, answer, points))

    def test_a_teacher_makes_a_custom_quiz(self):
        # Without credentials: 401, and nothing is made.
        answer = self.press(CREATE_QUIZ, [("oxaQuiz_QuizName", "Spelling")], credentials=None)
        self.assertEqual(answer.status, 401)
        self.assertEqual(answer.header("WWW-Authenticate"), f'Basic realm="{ADMIN_PAGE}"')
        self.assertIn("<b>Quiz Administration</b>", self.page())
        self.assertEqual(self.query(f"SELECT COUNT(*) FROM {STORAGE} WHERE QuizName = 'Spelling'"), [(0,)])

        listing = self.page(CREATE_QUIZ, [("oxaQuiz_QuizName", "Spelling")])
        self.assertIn('<input type="hidden" name="oxaQuiz_QuizName" value="Spelling">', listing)
        # The number field proposes 1, then the number after the highest.
        first = self.page(LIST_QUESTIONS, [("oxaQuiz_QuizName", "Spelling")])
        self.assertIn('name="oxaQuiz_QuestionNumber" value="1" size="2"', first)
        self.page(CREATE_QUESTION, question_fields("Spelling", "1", "w1", "<script>alert(1)</script>", "1"))
        self.page(CREATE_QUESTION, question_fields("Spelling", "2.5", "w2", '{oxaGet name="oxaQuiz_QuizName"}',
                                                   "2"))
        page = self.page(CREATE_QUESTION, question_fields("Spelling", "3", "w3", "three", "1"))
        self.assertIn('name="oxaQuiz_QuestionNumber" value="4" size="2"', page)
        self.assertNotIn("<script>", page)
        self.assertEqual(listed_questions(page), [
            ("1", "w1", "&lt;script&gt;alert(1)&lt;/script&gt;", "1"),
            ("2.5", "w2", "&#123;oxaGet name=&quot;oxaQuiz_QuizName&quot;}", "2"),
            ("3", "w3", "three", "1")])

        page = self.page(UPDATE_QUESTION, question_fields("Spelling", "3", "w3", "Three", "1.5"))
        page = self.page(DELETE_QUESTION, [("oxaQuiz_QuizName", "Spelling"), ("oxaQuiz_QuestionNumber", "1")])
        self.assertEqual([row[0] for row in listed_questions(page)], ["2.5", "3"])
        self.assertEqual(self.query(f"SELECT QuestionID, Answer, PointValue FROM {STORAGE} "
                                    "WHERE QuizName = 'Spelling' AND DefinitionRecord = 0 ORDER BY QuestionNumber"),
                         [("w2", '{oxaGet name="oxaQuiz_QuizName"}', 2), ("w3", "Three", 1.5)])

        # Changes without credentials or from another site change nothing.
        self.assertEqual(self.press(DELETE_QUIZ, [("oxaQuiz_QuizName", "Spelling")], credentials=None).status, 401)
        foreign = self.press(DELETE_QUIZ, [("oxaQuiz_QuizName", "Spelling")],
                             headers={"Origin": "http://elsewhere.example"})
        self.assertIn("The change was posted from another site and was not made.", foreign.text)
        self.assertEqual(self.query(f"SELECT COUNT(*) FROM {STORAGE} WHERE QuizName = 'Spelling'"), [(3,)])
        self.page(DELETE_QUIZ, [("oxaQuiz_QuizName", "Spelling")])
        self.assertEqual(self.query(f"SELECT COUNT(*) FROM {STORAGE} WHERE QuizName = 'Spelling'"), [(0,)])

    def test_hand_written_forms_are_scored(self):
        self.make_capitals()
        self.make_capitals("Cap'itals")
        self.page(UPDATE_QUESTION, question_fields("Cap'itals", "1", "q1", "Paris", "10"))
        for name, answers, score in (
                # An empty field posted URL-encoded counts as absent: q3's
                # empty answer never scores.
                ("all right", [("q1", "Paris"), ("q2", "Rome"), ("q3", "")], "3.75"),
                ("some right", [("q1", "Paris"), ("q2", "Roma")], "2.5"),
                ("letter case", [("q1", "PARIS"), ("q2", "rome")], "3.75"),
                ("blanks", [("q1", "Paris "), ("q2", " Rome")], "0"),
                ("missing answers", [("other", "Paris")], "0")):
            with self.subTest(name):
                self.assertEqual(self.grade("/quiz/grade.oxa", answers), f"[{score}]")
        # The quoted name reaches only its own quiz.
        self.assertEqual(self.grade("/quiz/quote.oxa", [("q1", "Paris")]), "[10]")
        bad = self.server.request("GET", "/quiz/badmode.oxa").text
        self.assertIn('The value "grades" is an invalid mode value.', bad)
        self.assertNotIn("after", bad)

    def seed_composite(self, token, with_limit):
        # The storage's fields come with its first use.
        self.grade("/quiz/composite.oxa", [])
        self.execute(f"DELETE FROM {STORAGE} WHERE Type = 2")
        self.execute(f"INSERT INTO {STORAGE} (QuizName, Username, QuestionID, Answer, PointValue, DefinitionRecord, "
                     "Type) VALUES (?, 'Admin', ?, '', 0, 1, 2)", ("Geo's", token))
        for number, question, answer, points in ((1, "QA1", "B", 2), (2, "QA2", "d", 1.5)):
            self.execute(f"INSERT INTO {STORAGE} (QuizName, Username, QuestionNumber, QuestionID, Answer, "
                         "PointValue, DefinitionRecord, Type) VALUES (?, 'Admin', ?, ?, ?, ?, 0, 2)",
                         ("Geo's", number, question, answer, points))
        table = f"__OXADB__{token}__"
        limit = ", Time_Limit text, Elapsed_Time text, Timed_Out bit" if with_limit else ""
        self.execute(f"CREATE TABLE {table} (OXAIDFIELD INTEGER PRIMARY KEY, Last_Name varchar(50), "
                     f"First_Name varchar(50), ID varchar(50) UNIQUE, Grade numeric(4), Start_Date text, "
                     f"Start_Time text, End_Date text, End_Time text{limit}, IsKey bit, QA1 text, QA2 text)")
        if with_limit:
            self.execute(f"INSERT INTO {table} (IsKey, QA1, QA2, Time_Limit) VALUES (1, 'B', 'd', '00:30:00')")
        else:
            self.execute(f"INSERT INTO {table} (IsKey, QA1, QA2) VALUES (1, 'B', 'd')")
        return table

    def test_a_composite_submission_is_recorded_once(self):
        table = self.seed_composite("GR4DE5", True)
        now = datetime.datetime.now()

        def stamp(moment):
            return f"{moment.month}/{moment:%d/%Y}", f"{moment:%H:%M:%S}"

        # One started 20 minutes ago; one across midnight five days ago, past
        # the limit; one without the start values.
        starts = {"s1": now - datetime.timedelta(minutes=20),
                  "s2": (now - datetime.timedelta(days=5)).replace(hour=23, minute=50, second=0)}
        for student, start in starts.items():
            date, time = stamp(start)
            score = self.grade("/quiz/composite.oxa", [
                ("QA1", "b"), ("QA2", "x"), ("oxaQuiz_LastName", "Doe"), ("oxaQuiz_FirstName", "<oxaGet>"),
                ("oxaQuiz_ID", student), ("oxaQuiz_StartDate", date), ("oxaQuiz_StartTime", time)])
            self.assertEqual(score, "[2]")
        records = self.query(f"SELECT ID, QA1, QA2, First_Name, Grade, Start_Date, Start_Time, End_Date, End_Time, "
                             f"Time_Limit, Elapsed_Time, Timed_Out FROM {table} WHERE IsKey = 0 ORDER BY OXAIDFIELD")
        self.assertEqual([row[:5] for row in records], [("s1", "b", "x", "<oxaGet>", 2), ("s2", "b", "x", "<oxaGet>", 2)])
        for row, start in zip(records, starts.values()):
            self.assertEqual((row[5], row[6]), stamp(start))
            end = datetime.datetime.strptime(f"{row[7]} {row[8]}", "%m/%d/%Y %H:%M:%S")
            self.assertLessEqual(abs((end - now).total_seconds()), 5)
            seconds = int((end - start.replace(microsecond=0)).total_seconds())
            elapsed = f"{seconds // 3600:02d}:{seconds % 3600 // 60:02d}:{seconds % 60:02d}"
            self.assertEqual(row[9:], ("00:30:00", elapsed, int(seconds > 1800)))

        # The same ID again: refused with the texts, nothing recorded.
        again = self.server.post_form("/quiz/composite.oxa", [("QA1", "B"), ("oxaQuiz_ID", "s1")]).text
        self.assertIn("You may only submit a quiz one time.", again)
        self.assertIn("This action cannot be bypassed.", again)
        self.assertNotIn("[2]", again)
        self.assertEqual(self.query(f"SELECT COUNT(*) FROM {table} WHERE IsKey = 0"), [(2,)])

    def test_a_token_that_is_no_token_reaches_no_table(self):
        self.seed_composite("T0K3N", False)
        self.execute(f"UPDATE {STORAGE} SET QuestionID = 'Quiz_Storage' WHERE DefinitionRecord = 1 AND Type = 2")
        self.assertEqual(self.grade("/quiz/composite.oxa", [("QA1", "B"), ("oxaQuiz_ID", "x")]), "[]")
        self.assertEqual(self.query("SELECT COUNT(*) FROM __OXADB__T0K3N__ WHERE IsKey = 0"), [(0,)])
        self.assertEqual(self.query(f"SELECT COUNT(*) FROM {STORAGE} WHERE Type = 2"), [(3,)])


if __name__ == "__main__":
    main()
