"""The programming module through a real Apache on 127.0.0.1: every if
relationship in both orders and with caseSensitive, nested ifs, the switch
forms, every loop mode with the byte cap's error page, and oxaLoop switched
off in one region through the administration pages."""

import os

from oxa_e2e import PageCase, ServerTestCase, main, run_page_cases

MODULE_FILE = "oxamodule-programming.so"
TAGS = ["oxaComment", "oxaIf", "oxaIncrement", "oxaInlineIf", "oxaInlineString", "oxaLoop", "oxaMath", "oxaString",
        "oxaSwitch"]

# (lhs, relationship, rhs or None, results): each row runs in numerical and
# alphabetical order, each without and with caseSensitive="yes"; results
# holds the four answers in that order.
RELATIONSHIPS = [
    ("10", "equals", "10.0", "TFTF"),
    ("abc", "=", "ABC", "TTFF"),
    ("10", "doesNotEqual", "10.0", "FTFT"),
    ("a", "<>", "A", "FFTT"),
    ("9", "lessThan", "10", "TFTF"),
    ("B", "<", "a", "FFTT"),
    ("10", "lessThanOrEqualTo", "9", "FTFT"),
    ("abc", "<=", "ABC", "TTFF"),
    ("10", "greaterThan", "9", "TFTF"),
    ("a", ">", "B", "FFTT"),
    ("", ">", "0", "FFFF"),
    ("9", "greaterThanOrEqualTo", "10", "FTFT"),
    ("-1", ">=", "-1.00", "TFTF"),
    ("Programming", "contains", "GRAM", "TTFF"),
    ("Programming", "contains", "", "FFFF"),
    ("Programming", "doesNotContain", "GRAM", "FFTT"),
    ("Programming", "doesNotContain", "", "TTTT"),
    ("Programming", "beginsWith", "PRO", "TTFF"),
    ("Programming", "beginsWith", "", "FFFF"),
    ("Programming", "doesNotBeginWith", "PRO", "FFTT"),
    ("Programming", "endsWith", "MING", "TTFF"),
    ("Programming", "endsWith", "", "FFFF"),
    ("Programming", "doesNotEndWith", "MING", "FFTT"),
    ("", "isEmpty", None, "TTTT"),
    ("x", "isEmpty", None, "FFFF"),
    ("x", "isNotEmpty", None, "TTTT"),
    ("", "isNotEmpty", None, "FFFF"),
    ("a", "like", "a", "FFFF"),
]


def inline_if(lhs, relationship, rhs, order, case_sensitive):
    tag = f'<oxaInlineIf lhs="{lhs}" relationship="{relationship}"'
    if rhs is not None:
        tag += f' rhs="{rhs}"'
    return tag + f' order="{order}" caseSensitive="{case_sensitive}" then="T" else="F">'


def relationship_cases():
    cases = []
    for lhs, relationship, rhs, results in RELATIONSHIPS:
        settings = [(order, case) for case in ("no", "yes") for order in ("numerical", "alphabetical")]
        for (order, case_sensitive), result in zip(settings, results):
            source = inline_if(lhs, relationship, rhs, order, case_sensitive)
            cases.append(PageCase(source, source, body=result))
    return cases


def if_page(rhs, body):
    """Bracketed: an empty page is sent as a line end."""
    return f'[<oxaIf lhs="1" relationship="=" rhs="{rhs}">{body}</oxaIf>]'


NESTED = ('<oxaIf lhs="a" relationship="=" rhs="{inner}">inner-yes<oxaElse>inner-no</oxaIf>'
          ' outer-yes<oxaElse>outer-no')

DEMO_PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "demo", "programming.oxa")
CAP_ERROR = "The loop returned more than the allowed amount of data."


class ProgrammingModule(ServerTestCase):
    """One server; the region test works on a region of its own."""

    def test_if_relationships_in_both_orders(self):
        run_page_cases(self, self.server, relationship_cases())

    def test_if_bodies_and_nesting(self):
        run_page_cases(self, self.server, [
            PageCase("then-part", if_page("1", "yes<oxaElse>no"), body="[yes]"),
            PageCase("else-part", if_page("2", "yes<oxaElse>no"), body="[no]"),
            PageCase("separator in any letter case", if_page("2", "yes<OXAELSE>no"), body="[no]"),
            PageCase("body beginning with the separator", if_page("1", "<oxaElse>no"), body="[]"),
            PageCase("blank before the bracket is no separator", if_page("1", "yes<oxaElse >no"), body="[yesno]"),
            PageCase("chosen part trimmed", if_page("2", "\r\n yes \r\n<oxaElse>\r\n\r\n no \r\n"), body="[no]"),
            PageCase("nested if, outer true", if_page("1", NESTED.format(inner="b")), body="[inner-no outer-yes]"),
            PageCase("nested if, outer false", if_page("2", NESTED.format(inner="a")), body="[outer-no]"),
            PageCase("else with a closing tag", if_page("2", "yes<oxaElse>no</oxaElse>"), body="[no]"),
            PageCase("unchosen part never runs", if_page("1", "yes<oxaElse><oxaMath>1</oxaMath>"), body="[yes]"),
            PageCase("missing rhs", '<oxaIf lhs="1" relationship="=">x</oxaIf>',
                     body_contains=["it is missing its &quot;rhs&quot; parameter."]),
            PageCase("invalid order", '<oxaInlineIf lhs="1" relationship="=" rhs="1" order="upward">',
                     body_contains=["The value &quot;upward&quot; is an invalid order.",
                                    "Please provide only valid orders."]),
        ])

    def test_switch_forms(self):
        def switch(value, body, more=""):
            return f'[<oxaSwitch value="{value}"{more}>{body}</oxaSwitch>]'
        paired = '<oxaCase value="a">A</oxaCase><oxaCase value="b">B</oxaCase><oxaCase value="c">C</oxaCase>'
        default_first = '<oxaCase>D</oxaCase><oxaCase value="a">A</oxaCase><oxaCase value="b">B</oxaCase>'
        lone = '<oxaCase value="a">one <oxaCase value="b">two <oxaCase value="c">three'
        nested = ('<oxaCase value="a">x <oxaSwitch value="q"><oxaCase value="a">inner-a</oxaCase>'
                  '<oxaCase value="q">inner-q</oxaCase></oxaSwitch></oxaCase>')
        run_page_cases(self, self.server, [
            PageCase("paired clause", switch("b", paired), body="[B]"),
            PageCase("paired default", switch("z", default_first), body="[D]"),
            PageCase("match replaces the default", switch("a", default_first), body="[A]"),
            PageCase("empty matching clause", switch("a", '<oxaCase>D</oxaCase><oxaCase value="a"></oxaCase>'),
                     body="[]"),
            PageCase("lone cases fall through", switch("b", lone), body="[two three]"),
            PageCase("lone default then a lone match",
                     switch("a", '<oxaCase>dflt <oxaCase value="a">A'), body="[A]"),
            PageCase("paired case ends the fall-through",
                     switch("a", '<oxaCase value="a">one <oxaCase value="b">two</oxaCase> three'), body="[one two]"),
            PageCase("letter case ignored", switch("ABC", '<oxaCase value="abc">yes</oxaCase>'), body="[yes]"),
            PageCase("caseSensitive", switch("ABC", '<oxaCase value="abc">yes</oxaCase>', ' caseSensitive="yes"'),
                     body="[]"),
            PageCase("single quotes never match", switch("a", "<oxaCase value='a'>no</oxaCase>"), body="[]"),
            PageCase("blanks around = never match", switch("a", '<oxaCase value = "a">no</oxaCase>'), body="[]"),
            PageCase("escape in the case value", switch("a\nb", '<oxaCase value="a\\nb">yes</oxaCase>'),
                     body="[yes]"),
            PageCase("nested switch kept whole", switch("a", nested), body="[x inner-q]"),
            PageCase("blank lines removed", switch("a", '\r\n<oxaCase value="a">\r\n\r\nA\r\n</oxaCase>'),
                     body="[A]"),
        ])

    def test_loop_modes(self):
        def loop(parameters, body="[&oxaLoopIndexi;]"):
            return f'<oxaLoop {parameters} indexName="i">{body}</oxaLoop>'
        run_page_cases(self, self.server, [
            PageCase("items", loop('item="a" item="b" item="c"'), body="[a][b][c]"),
            PageCase("item list with an empty item", loop('itemList="a,b,,c"'), body="[a][b][][c]"),
            PageCase("tab delimiter", loop('itemList="a\tb" listDelimiter="\\t"'), body="[a][b]"),
            PageCase("numeric", loop('first="1" last="3"'), body="[1][2][3]"),
            PageCase("reverse", loop('first="3" last="1"'), body="[3][2][1]"),
            PageCase("negative step", loop('first="1" last="3" step="-1"'), body="[1][2][3]"),
            PageCase("fractional step", loop('first="1" last="2" step="0.5"'), body="[1][1.5][2]"),
            PageCase("step 0", "[" + loop('first="1" last="3" step="0"') + "]", body="[]"),
            PageCase("placeholder in any letter case", loop('item="v"', "&OXALOOPINDEXI;"), body="v"),
            PageCase("not a number", loop('first="" last="3"'),
                     body_contains=["requires valid numbers for first and last parameters."]),
            PageCase("no mode", "<oxaLoop>x</oxaLoop>",
                     body_contains=["No valid parameters were provided for this loop."]),
            PageCase("the cap", loop('first="1" last="10" totalSize="5119950"', "0123456789"),
                     body_contains=[CAP_ERROR,
                                    "Make sure that the loop cannot return more than 5 megabytes of data."]),
            PageCase("just under the cap", loop('first="1" last="5" totalSize="5119950"', "0123456789"),
                     body="0123456789" * 5),
            PageCase("a long loop", loop('first="1" last="500"', "&oxaLoopIndexi;,"),
                     body="".join(f"{i}," for i in range(1, 501))),
        ])

    def test_a_loop_above_the_cap_in_item_mode(self):
        body = "x" * 5120001
        self.server.write_page("big.oxa", f'<oxaLoop item="a">{body}</oxaLoop>')
        answer = self.server.request("GET", "/big.oxa")
        self.assertIn(CAP_ERROR, answer.text)

    def test_a_loop_over_a_huge_range_stops_at_the_page_output_bound(self):
        # A hundred million steps asked for by the visitor: the page fails
        # with its error once its tags have written 64 MB, long before the
        # loop's own byte cap, and the child serves the next page.
        self.server.write_page("huge.oxa", '<oxaLoop first="1" last={oxaPathArgument name="n"} indexName="i">'
                                           'x</oxaLoop>after')
        answer = self.server.request("GET", "/huge.oxa?n=100000000")
        self.assertEqual(answer.status, 200, answer)
        self.assertIn("The tags of the page produced more output than allowed.", answer.text)
        self.assertNotIn("after", answer.text)
        self.server.write_page("small.oxa", '<oxaLoop first="1" last="3" indexName="i">&oxaLoopIndexi;</oxaLoop>')
        self.assertEqual(self.server.request("GET", "/small.oxa").text, "123")

    def test_comment_and_variables(self):
        get = '<oxaGet name="v" defaultValue="unset">'
        run_page_cases(self, self.server, [
            PageCase("comment", "a<oxaComment>b<oxaLoop item=\"x\">y</oxaLoop></oxaComment>c", body="ac"),
            PageCase("a comment around oxaSet leaves the variable unset",
                     f'<oxaComment><oxaSet name="v">set</oxaSet></oxaComment>[{get}]', body="[unset]"),
            PageCase("the same oxaSet outside a comment", f'<oxaSet name="v">set</oxaSet>[{get}]', body="[set]"),
            PageCase("only the chosen clause sets",
                     '<oxaIf lhs="1" relationship="=" rhs="2"><oxaSet name="v">then</oxaSet><oxaElse>'
                     f'<oxaSet name="w">else</oxaSet></oxaIf>[{get}|<oxaGet name="w">]', body="[unset|else]"),
            PageCase("variables in conditions and switches",
                     '<oxaSet name="n">12</oxaSet><oxaInlineIf lhs={oxaGet name="n"} relationship=">" rhs="9" '
                     'then="big" else="small">|<oxaSwitch value={oxaGet name="n"}><oxaCase value="12">twelve'
                     '</oxaCase></oxaSwitch>', body="big|twelve"),
            PageCase("a loop bounded by a variable, adding up in another",
                     '<oxaSet name="last">4</oxaSet><oxaSet name="s"></oxaSet>'
                     '<oxaLoop first="1" last={oxaGet name="last"} indexName="i">'
                     '<oxaSet name="s"><oxaGet name="s">&oxaLoopIndexi;</oxaSet></oxaLoop>[<oxaGet name="s">]',
                     body="[1234]"),
            PageCase("an empty variable as last", '<oxaLoop first="1" last={oxaGet name="none"}>x</oxaLoop>',
                     body_contains=["This problem usually occurs when an embedded tag returns a blank value."]),
        ])

    def test_oxa_loop_switched_off_in_one_region(self):
        self.server.region_list("Create...", new_path="noloop")
        region_page = self.server.region_list("Edit...", "/noloop/")
        edit = self.server.region_module(MODULE_FILE, "Edit...", "/noloop/", region_page=region_page)
        for tag in TAGS:
            self.assertIn(f'<input type="checkbox" name="{tag}" value="yes" CHECKED>{tag}', edit)
        page = '[<oxaLoop item="a">x</oxaLoop>|<oxaInlineIf lhs="1" relationship="=" rhs="1" then="if">]'
        self.server.write_page("noloop/p.oxa", page)
        self.server.write_page("p.oxa", page)
        self.assertEqual(self.server.request("GET", "/noloop/p.oxa").text, "[x|if]")

        fields = [(tag, "yes") for tag in TAGS if tag != "oxaLoop"]
        saved = self.server.save_module_preferences(MODULE_FILE, fields, "/noloop/", region_page=region_page)
        self.assertIn('<input type="checkbox" name="oxaLoop" value="yes">oxaLoop', saved)
        self.assertIn('oxaLoop="no"', self.server.preferences_text())
        self.assertEqual(self.server.request("GET", "/noloop/p.oxa").text, "[|if]")
        self.assertEqual(self.server.request("GET", "/p.oxa").text, "[x|if]")

    def test_the_demo_page(self):
        with open(DEMO_PAGE, encoding="latin-1") as demo:
            source = demo.read()
        run_page_cases(self, self.server, [
            PageCase("demo", source, body_contains=[
                "<ul><li>Row 1</li><li>Row 2</li><li>Row 3</li></ul>",
                '<span style="color: green">green </span>',
                "<td>10 is more than 9</td>", 'sorts before "9".', "<td>Case b</td>", "<td>Beforeafter</td>",
                "&lt;oxaLoop first=\"1\" last=\"3\" indexName=\"i\"&gt;",
                "<td>2.25</td>", "<td>Hello, VISITOR!</td>", "<td>green</td>", "Visits: 42</td>"]),
        ])


if __name__ == "__main__":
    main()
