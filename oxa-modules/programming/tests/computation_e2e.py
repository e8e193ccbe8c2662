"""The programming module's computation tags through a real Apache on
127.0.0.1: oxaMath, oxaString and oxaInlineString with their edge cases and
exact error pages, oxaIncrement on page variables and on a site variable
made by oxaSet and read back by a later request, and twenty parallel
requests incrementing one site variable across Apache's children."""

import sqlite3
import threading

from oxa_e2e import OXAServer, PageCase, ServerTestCase, main, run_page_cases

CHECK_SYNTAX = "Please check the syntax of your equation."


def math(equation, parameters=""):
    return f"[<oxaMath{parameters}>{equation}</oxaMath>]"


def string(parameters, body):
    return f"[<oxaString {parameters}>{body}</oxaString>]"


class Computation(ServerTestCase):
    """Eight children, so that parallel requests meet in different processes."""

    server_options = {"servers": 8}

    def test_math(self):
        run_page_cases(self, self.server, [
            PageCase("precedence", math("1+2*3"), body="[7]"),
            PageCase("groups", math("(1+2)*3"), body="[9]"),
            PageCase("powers chain left to right", math("2^3^2"), body="[64]"),
            PageCase("a sign binds tighter than ^", math("-2^2"), body="[4]"),
            PageCase("negative exponent", math("2^-1"), body="[0.5]"),
            PageCase("integer quotient and remainder", math("7\\2") + math("7%2"), body="[3][1]"),
            PageCase("default precision", math("10/3"), body="[3.33333333]"),
            PageCase("work and display precision", math("10/3", ' workPrecision="2" displayPrecision="4"'),
                     body="[3.3300]"),
            PageCase("result precision", math("10/3", ' workPrecision="4" resultPrecision="2"'), body="[3.33]"),
            PageCase("display precision 0 rounds half away", math("2.5", ' displayPrecision="0"'), body="[3]"),
            PageCase("blanks and commas join digits", math("1 000 + 1,5"), body="[1015]"),
            PageCase("only blanks", math(" \r\n "), body="[]"),
            PageCase("a body made by other tags",
                     '<oxaSet name="n">4</oxaSet>' + math('<oxaGet name="n">*<oxaGet name="n">'), body="[16]"),
            PageCase("malformed", math("2(3)"),
                     body_contains=["The equation was improperly formatted.", CHECK_SYNTAX]),
            PageCase("a second sign", math("--5"),
                     body_contains=["An unexpected error occurred while solving the equation.", CHECK_SYNTAX]),
            PageCase("division by zero", math("1/0") + "after",
                     body_contains=["The equation divides by zero.", CHECK_SYNTAX]),
            PageCase("precision out of range", math("1", ' displayPrecision="26"'),
                     body_contains=["The &quot;displayPrecision&quot; parameter must be a number between 0 and 25.",
                                    "Make sure that the &quot;displayPrecision&quot; parameter is between 0 and 25."]),
            PageCase("overflow", math("10^200"), body_contains=["digits before the decimal point."]),
        ])
        for equation in ("1/0", "1\\0", "5%(2-2)"):
            with self.subTest(equation):
                self.server.write_page("zero.oxa", math(equation) + "after")
                answer = self.server.request("GET", "/zero.oxa")
                self.assertIn(b"The equation divides by zero.", answer.body)
                self.assertNotIn(b"after", answer.body)
                self.assertNotIn(b"9999999999", answer.body)
        self.assertNotIn("OXANumber", self.server.error_log())

    def test_strings(self):
        run_page_cases(self, self.server, [
            PageCase("no mode, quoted", string('quoteResult="yes"', "a b"), body='["a b"]'),
            PageCase("inline strings joined", '[<oxaInlineString string="ab" string="cd" mode="toUpper">]',
                     body="[ABCD]"),
            PageCase("substring", string('mode="substring" beginningIndex="2" length="3"', "abcdef"),
                     body="[bcd]"),
            PageCase("substring from 0", string('mode="substring" beginningIndex="0" length="3"', "abcdef"),
                     body="[]"),
            PageCase("insert at 0 appends", string('mode="insert" stringToInsert="X" index="0"', "abc"),
                     body="[abcX]"),
            PageCase("split", string('mode="split" index="2" delimiter=","', "a,b,c"), body="[b]"),
            PageCase("replace ignores case", string('mode="replace" stringToReplace="a" replacementString="x"',
                                                    "AaA"), body="[xxx]"),
            PageCase("replace never searches what it inserted",
                     string('mode="replace" stringToReplace="a" replacementString="aa"', "aba"), body="[aabaa]"),
            PageCase("escapes in parameters", string('mode="replace" stringToReplace="\\t" replacementString="-"',
                                                     "a\tb"), body="[a-b]"),
            PageCase("trim", string('mode="trim" character="xy"', "xyaxbyx"), body="[axb]"),
            PageCase("word count", string('mode="getWordCount"', "one\ttwo\r\nthree"), body="[3]"),
            PageCase("character count skips line ends", string('mode="getCharacterCount"', "ab\r\ncd"),
                     body="[4]"),
            PageCase("pad adds copies", string('mode="padLeft" character="0" length="2"', "7"), body="[007]"),
            PageCase("urlEncode keeps / : ~", string('mode="urlEncode"', "a b/c:d~e?"), body="[a%20b/c:d~e%3F]"),
            PageCase("8-bit text", string('mode="toUpper"', b"caf\xe9".decode("latin-1")),
                     body=b"[CAF\xe9]".decode("latin-1")),
            PageCase("regular expression variables",
                     string('mode="regularExpression" regularExpression="([a-z]+)=([0-9]+)" resultVariableName="m"',
                            "xx key=42") + '<oxaGet name="m_0_index">,<oxaGet name="m_2">,<oxaGet name="m_2_index">',
                     body="[]4,42,8"),
            PageCase("a decoded tag is not run",
                     string('mode="urlDecode"', "%3CoxaMath%3E1+1%3C/oxaMath%3E"),
                     body="[&lt;oxaMath>1 1&lt;/oxaMath>]"),
            PageCase("missing parameter", string('mode="substring" length="1"', "abc") + "after",
                     body_contains=["is missing its &quot;beginningIndex&quot; parameter."]),
            PageCase("bad regular expression", string('mode="regularExpression" regularExpression="(a"', "a"),
                     body_contains=["The compilation of the regular expression failed.",
                                    "Carefully check the syntax of the regular expression for misplaced symbols."]),
            PageCase("padding past the bound", string('mode="padRight" length="6000000"', "x"),
                     body_contains=["The result of the &quot;padRight&quot; string function would be longer than "
                                    "5120000 bytes."]),
        ])

    def test_a_replacement_past_the_bound(self):
        self.server.write_page("grow.oxa", string('mode="replace" stringToReplace="a" replacementString="'
                                                  + "b" * 100 + '"', "a" * 60000))
        answer = self.server.request("GET", "/grow.oxa")
        self.assertIn(b"The result of the &quot;replace&quot; string function would be longer than 5120000 bytes.",
                      answer.body)

    def test_page_increments(self):
        def increment(start, parameters=""):
            setting = f'<oxaSet name="n">{start}</oxaSet>' if start is not None else ""
            return setting + f'[<oxaIncrement variableName="n"{parameters}>]<oxaGet name="n">'
        run_page_cases(self, self.server, [
            PageCase("never set", increment(None), body="[]1"),
            PageCase("decrement", increment("5", ' value="-1"'), body="[]4"),
            PageCase("fraction dropped", increment("5", ' value="2.5"'), body="[]7"),
            PageCase("no digits add 0", increment("5", ' value="abc"'), body="[]5"),
            PageCase("leading zeros", increment("007"), body="[]8"),
            PageCase("1-2 counts as 1", increment("1-2"), body="[]2"),
            PageCase("past 32 bits", increment("2147483647"), body="[]2147483648"),
            PageCase("not a number", increment("1.5") + "after",
                     body_contains=["The variable &quot;n&quot; could not be incremented/decremented. It's current "
                                    "value &quot;1.5&quot; is not a number.",
                                    "Check to make sure the variable contains a number."]),
            PageCase("missing name", "<oxaIncrement>",
                     body_contains=["is missing its &quot;variableName&quot; parameter."]),
        ])

    def test_site_increments(self):
        # Before any oxaSet of the region the table has no fields.
        self.server.write_page("site/inc.oxa", '[<oxaIncrement variableName="hits" scope="site">]')
        answer = self.server.request("GET", "/site/inc.oxa")
        self.assertIn(b"The specified site variable &quot;hits&quot; does not exist.", answer.body)

        self.server.write_page("site/set.oxa", '<oxaSet name="hits" scope="site">10</oxaSet>')
        self.server.write_page("site/get.oxa", '<oxaGet name="hits" scope="site">')
        self.server.request("GET", "/site/set.oxa")
        self.assertEqual(self.server.request("GET", "/site/inc.oxa").text, "[]")
        self.assertEqual(self.server.request("GET", "/site/get.oxa").text, "11")

        run_page_cases(self, self.server, [
            PageCase("no such record", '<oxaIncrement variableName="none" scope="SITE">',
                     body_contains=["The specified site variable &quot;none&quot; was not found."]),
            PageCase("a quote in the name", '<oxaIncrement variableName="x\' OR \'1\'=\'1" scope="site">',
                     body_contains=["was not found."]),
        ])
        with sqlite3.connect(self.server.region_database()) as database:
            rows = database.execute('SELECT Name, Value FROM "__OXADB__Variables__" WHERE Name <> \'together\'').fetchall()
        self.assertEqual(rows, [("hits", "11")])

    def test_twenty_parallel_increments_all_count(self):
        self.server.write_page("par/set.oxa", '<oxaSet name="together" scope="site">100</oxaSet>')
        self.server.write_page("par/inc.oxa", '[<oxaIncrement variableName="together" scope="site">]')
        self.server.write_page("par/get.oxa", '<oxaGet name="together" scope="site">')
        self.server.request("GET", "/par/set.oxa")
        start = threading.Barrier(20)
        answers = []

        def one():
            start.wait()
            answers.append(self.server.request("GET", "/par/inc.oxa", connection=self.server.connection()).text)

        threads = [threading.Thread(target=one) for _ in range(20)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(answers, ["[]"] * 20)
        self.assertEqual(self.server.request("GET", "/par/get.oxa").text, "120")


if __name__ == "__main__":
    main()
