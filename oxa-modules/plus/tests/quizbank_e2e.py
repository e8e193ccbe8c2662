"""The question databank and composite quizzes through a real Apache on
127.0.0.1, with the essentials module beside it for the question list's
inline count: a teacher browses the administration with Basic credentials,
makes categories and questions (answer choices added and removed, empty
choices dropped by the browser's post), builds a composite quiz by random
generation and by hand, renumbers, re-weights and deletes its questions,
and deletes it. The region's SQLite file is read with Python's sqlite3."""

import re
import sqlite3

from oxa_e2e import ServerTestCase, main
from plus_pages import AdministrationPages

ADMIN_PAGE = "/quiz/admin.oxa"
BANK = "__OXADB__QuizQuestionDB__"
STORAGE = "__OXADB__Quiz_Storage__"

# The buttons: the prefix and each code in base 36.
LIST_CATEGORIES = "1oxaQuizAction=IF7MNM"
CREATE_CATEGORY = "1oxaQuizAction=IPPGMA"
DELETE_CATEGORY = "1oxaQuizAction=J93M9B"
LIST_QUESTIONS = "1oxaQuizAction=JJ63C4"
SAVE_QUESTION = "1oxaQuizAction=JT5KS2"
EDIT_QUESTION = "1oxaQuizAction=K3JASL"
DELETE_QUESTION = "1oxaQuizAction=KNQWKR"
LIST_QUIZZES = "1oxaQuizAction=NFEG6N"
CREATE_QUIZ = "1oxaQuizAction=NPCKTW"
DELETE_QUIZ = "1oxaQuizAction=O9D7C4"
GENERATE = "1oxaQuizAction=OIYQU9"
POPULATE = "1oxaQuizAction=KX9N57"
LIST_QUIZ_QUESTIONS = "1oxaQuizAction=P2XYEN"
UPDATE_QUIZ_QUESTION = "1oxaQuizAction=IPH2SW"
DELETE_QUIZ_QUESTION = "1oxaQuizAction=J9J3W3"
BANK_QUESTIONS = "1oxaQuizAction=JTNU5E"
QUESTION_OPTIONS = "1oxaQuizAction=K3ROF9"
ADD_QUIZ_QUESTION = "1oxaQuizAction=I558PX"

SHORTAGE = ("*There were not enough questions matching the given criteria to generate a quiz containing "
            "{} questions.")


def choices(page):
    return re.findall(r'<textarea name="oxaQuiz_AnswerChoice[A-Z]" rows="1" cols="50">([^<]*)</textarea>', page)


class QuestionBank(AdministrationPages, ServerTestCase):
    admin_page = ADMIN_PAGE
    server_options = {"servers": 1, "pages": {ADMIN_PAGE.lstrip("/"): '<oxaQuiz mode="admin">'}}

    def save(self, category, question, answers, difficulty="3", question_id=""):
        fields = [("oxaQuiz_Category", category), ("oxaQuiz_Question", question), ("oxaQuiz_Answer", "A"),
                  ("oxaQuiz_Difficulty", difficulty), ("oxaQuiz_AnswerCount", str(len(answers))),
                  ("oxaQuiz_QuestionID", question_id)]
        fields += [(f"oxaQuiz_AnswerChoice{chr(65 + i)}", text) for i, text in enumerate(answers)]
        return self.page(SAVE_QUESTION, fields)

    def bank(self, where):
        return self.query(f"SELECT Question, AnswerList, Answer FROM {BANK} WHERE {where} ORDER BY OXAIDFIELD")

    def test_without_credentials_nothing_changes(self):
        for button, fields in ((CREATE_CATEGORY, [("oxaQuiz_Category", "Secret")]),
                               (CREATE_QUIZ, [("oxaQuiz_QuizName", "Secret")]),
                               (LIST_CATEGORIES, [])):
            with self.subTest(button):
                self.assertEqual(self.press(button, fields, credentials=None).status, 401)
        foreign = self.press(CREATE_CATEGORY, [("oxaQuiz_Category", "Secret")],
                             headers={"Origin": "http://elsewhere.example"})
        self.assertIn("The change was posted from another site and was not made.", foreign.text)
        self.page(LIST_CATEGORIES)
        self.assertEqual(self.query(f"SELECT COUNT(*) FROM {BANK} WHERE Category = 'Secret'"), [(0,)])

    def test_a_teacher_keeps_a_bank_of_questions(self):
        listing = self.page(CREATE_CATEGORY, [("oxaQuiz_Category", "<oxaStop>")])
        self.page(CREATE_CATEGORY, [("oxaQuiz_Category", "Geo's")])
        listing = self.page(CREATE_CATEGORY, [("oxaQuiz_Category", "Geo")])
        self.assertIn("&lt;oxaStop&gt;", listing)
        self.assertNotIn("<oxaStop>", listing)

        # The editor: "Add Answer" and "Remove Answer" change the count.
        editor = self.page(EDIT_QUESTION, [("oxaQuiz_Category", "Geo's")])
        self.assertEqual(len(choices(editor)), 4)
        editor = self.page(None, [("oxaQuiz_Category", "Geo's"), ("oxaQuiz_AnswerCount", "4"),
                                  ("oxaQuiz_AnswerChoiceA", "x"), (EDIT_QUESTION, "Add Answer")])
        self.assertEqual(choices(editor), ["x", "", "", "", ""])
        editor = self.page(None, [("oxaQuiz_Category", "Geo's"), ("oxaQuiz_AnswerCount", "1"),
                                  (EDIT_QUESTION, "Remove Answer")])
        self.assertEqual(len(choices(editor)), 1)

        # The browser drops the empty choices from its post.
        self.save("Geo's", "Lead", ["", "x", "y", ""])
        self.save("Geo's", "Middle", ["a", "", "c"])
        self.save("Geo's", "Single", ["Paris", "", "", ""])
        listing = self.save("Geo's", "<oxaStop> answer", ["<oxaStop>", "b"])
        self.save("Geo", "Plain", ["p", "q"])
        self.assertEqual(self.bank("Category = 'Geo''s' AND DefinitionRecord = 0"), [
            ("Lead", "x__,__y", "A"), ("Middle", "a__,____,__c", "A"), ("Single", "Paris", "Paris"),
            ("<oxaStop> answer", "<oxaStop>__,__b", "A")])
        # The quoted category lists only its own questions.
        rows = re.findall(r'name="oxaQuiz_SearchNotifier" value="true">([^<]*)</td>', listing)
        self.assertEqual(rows, ["Lead", "Middle", "Single", "&lt;oxaStop&gt; answer"])
        ids = [row[0] for row in self.query(f"SELECT QuestionID FROM {BANK} WHERE DefinitionRecord = 0")]
        self.assertEqual(len(set(ids)), len(ids))
        self.assertTrue(all(len(i) <= 25 for i in ids), ids)

        # Loaded into the editor, the choices show as text.
        single_id = self.query(f"SELECT QuestionID FROM {BANK} WHERE Question = '<oxaStop> answer'")[0][0]
        editor = self.page(EDIT_QUESTION, [("oxaQuiz_Category", "Geo's"), ("oxaQuiz_QuestionID", single_id),
                                           ("oxaQuiz_SearchNotifier", "true")])
        self.assertEqual(choices(editor), ["&lt;oxaStop&gt;", "b"])
        self.save("Geo's", "Edited", ["one", "two", "three"], question_id=single_id)
        self.assertEqual(self.bank(f"QuestionID = '{single_id}'"), [("Edited", "one__,__two__,__three", "A")])

        self.page(DELETE_QUESTION, [("oxaQuiz_Category", "Geo's"), ("oxaQuiz_QuestionID", single_id)])
        self.assertEqual(self.bank(f"QuestionID = '{single_id}'"), [])
        self.page(DELETE_CATEGORY, [("oxaQuiz_Category", "Geo's")])
        self.assertEqual(self.query(f"SELECT Category FROM {BANK} WHERE Category IN ('<oxaStop>', 'Geo', 'Geo''s') "
                                    "ORDER BY OXAIDFIELD"),
                         [("<oxaStop>",), ("Geo",), ("Geo",)])

    def test_a_composite_quiz_is_generated_filled_by_hand_and_deleted(self):
        for i in range(1, 7):
            self.save("Math", f"m{i}", ["yes", "no"], difficulty=str(i))
        self.save("Art", "a1", ["yes", "no"], difficulty="3")
        listing = self.page(CREATE_QUIZ, [("oxaQuiz_QuizName", "Final")])
        self.assertIn('name="oxaQuiz_QuizName" value="Final"', listing)
        token = self.query(f"SELECT QuestionID FROM {STORAGE} WHERE QuizName = 'Final' AND DefinitionRecord = 1")
        self.assertTrue(0 < len(token[0][0]) <= 25, token)

        generation = [("oxaQuiz_QuizName", "Final"), ("oxaQuiz_QuestionCount", "3"), ("oxaQuiz_PointValue", "5"),
                      ("oxaQuiz_Category", "Math"), ("oxaQuiz_MinimumDifficulty", "2"),
                      ("oxaQuiz_MaximumDifficulty", "5")]
        listing = self.page(GENERATE, generation)
        self.assertNotIn("#ff0000", listing)
        drawn = self.query(f"SELECT q.Question, q.Difficulty, b.Category, q.QuestionNumber, q.PointValue "
                           f"FROM {STORAGE} q JOIN {BANK} b ON b.QuestionID = q.QuestionID "
                           f"WHERE q.QuizName = 'Final' AND q.DefinitionRecord = 0 ORDER BY q.QuestionNumber")
        self.assertEqual(len(drawn), 3)
        self.assertEqual(len({row[0] for row in drawn}), 3)
        self.assertTrue(all(row[2] == "Math" and 2 <= row[1] <= 5 for row in drawn), drawn)
        self.assertEqual([row[3] for row in drawn], [1, 2, 3])
        self.assertNotEqual(token, self.query(f"SELECT QuestionID FROM {STORAGE} WHERE QuizName = 'Final' "
                                              "AND DefinitionRecord = 1"))

        # Populating numbers on; asking for too many shows the message.
        self.page(POPULATE, [generation[0], ("oxaQuiz_QuestionCount", "1")] + generation[2:])
        self.assertEqual(self.query(f"SELECT MAX(QuestionNumber), COUNT(*) FROM {STORAGE} "
                                    "WHERE QuizName = 'Final' AND DefinitionRecord = 0"), [(4, 4)])
        for fields in ([("oxaQuiz_QuestionCount", "5")], [("oxaQuiz_Category", "Nothing")],
                       [("oxaQuiz_MinimumDifficulty", "9")]):
            with self.subTest(fields):
                posted = dict(generation)
                posted.update(dict(fields))
                listing = self.page(POPULATE, list(posted.items()))
                self.assertIn(SHORTAGE.format(posted["oxaQuiz_QuestionCount"]), listing)
        self.assertEqual(self.query(f"SELECT COUNT(*) FROM {STORAGE} WHERE QuizName = 'Final'"), [(5,)])

        # By hand: the list's count comes through <oxaGet>.
        self.page(CREATE_QUIZ, [("oxaQuiz_QuizName", "Hand")])
        questions = self.page(LIST_QUIZ_QUESTIONS, [("oxaQuiz_QuizName", "Hand")])
        self.assertRegex(questions, r"<td><input type=\"hidden\" name=\"oxaQuiz_QuizName\" value=\"Hand\">"
                                    r"<input type=\"hidden\" name=\"oxaQuiz_PageNumber\" value=\"0\">0</td>")
        ids = [row[0] for row in self.query(f"SELECT QuestionID FROM {BANK} WHERE Category = 'Math' "
                                            "ORDER BY OXAIDFIELD")]
        context = [("oxaQuiz_QuizName", "Hand"), ("oxaQuiz_Category", "Math")]
        for number, question_id in enumerate(ids[:3], start=1):
            options = self.page(QUESTION_OPTIONS, context + [("oxaQuiz_QuestionID", question_id)])
            self.assertIn(f'name="oxaQuiz_QuestionNumber" value="{number}"', options)
            self.page(ADD_QUIZ_QUESTION, context + [("oxaQuiz_QuestionID", question_id),
                                                    ("oxaQuiz_QuestionNumber", str(number)),
                                                    ("oxaQuiz_PointValue", "2")])
        self.page(ADD_QUIZ_QUESTION, context + [("oxaQuiz_QuestionID", ids[0]), ("oxaQuiz_QuestionNumber", "9"),
                                                ("oxaQuiz_PointValue", "2")])
        self.page(UPDATE_QUIZ_QUESTION, [("oxaQuiz_QuizName", "Hand"), ("oxaQuiz_QuestionID", ids[2]),
                                         ("oxaQuiz_QuestionNumber", "2.5"), ("oxaQuiz_PointValue", "7")])
        questions = self.page(DELETE_QUIZ_QUESTION, [("oxaQuiz_QuizName", "Hand"), ("oxaQuiz_QuestionID", ids[1])])
        self.assertIn('value="Hand"><input type="hidden" name="oxaQuiz_PageNumber" value="0">2</td>', questions)
        self.assertEqual(self.query(f"SELECT Question, QuestionNumber, PointValue FROM {STORAGE} "
                                    "WHERE QuizName = 'Hand' AND DefinitionRecord = 0 ORDER BY QuestionNumber"),
                         [("m1", 1, 2), ("m3", 2.5, 7)])

        listing = self.page(DELETE_QUIZ, [("oxaQuiz_QuizName", "Final")])
        self.assertNotIn('value="Final"', listing)
        self.assertEqual(self.query(f"SELECT COUNT(*) FROM {STORAGE} WHERE QuizName = 'Final'"), [(0,)])
        self.assertEqual(self.query(f"SELECT COUNT(*) FROM {STORAGE} WHERE QuizName = 'Hand'"), [(3,)])


if __name__ == "__main__":
    main()
