"""The functions the launcher calls in its pages, called with the call texts
it evaluates (formatted as it formats them), and what the pages then show."""

import unittest

from pages import LOCALES, SAMPLE_VERSIONS, BrowserTestCase, wxl_texts

ADD_VERSION = "addListItem('%d','%s');"     # versions page: index, display name
UPDATE_VERSIONS = "updateListItems('%s');"  # versions page: selection
SHOW_VIEW = "showProgressView(%d)"          # progress page: 1 progress, 0 complete, 2 failed
SET_STATUS = "setStatus('%s','%d','%d')"    # progress page: name, number, total
ADD_TO_LIST = "addListItem('%s', '%s');"    # complete page: list id, display name
ADD_NAME = "addListItem('%s');"             # managed-machine page: display name

ROWS = r"""
var rows = [];
var list = document.getElementById("qpkVersionList");
for (var i = 0; i < list.childNodes.length; i++) {
  var row = list.childNodes[i];
  var box = row.getElementsByTagName("input")[0];
  var label = row.getElementsByTagName("label")[0];
  rows.push({row: row.id, box: box.id, type: box.type, checked: box.checked,
             labelFor: label.htmlFor, label: label.textContent,
             bold: parseInt(getComputedStyle(label).fontWeight, 10) >= 700,
             odd: (" " + row.className + " ").indexOf(" odd ") >= 0});
}
return rows;
"""

VISIBLE = "var e = document.getElementById(arguments[0]); return e.getClientRects().length > 0;"


def list_items(browser, list_id):
    return browser.run("var items = document.getElementById(arguments[0]).getElementsByTagName('li');"
                       "var texts = [];"
                       "for (var i = 0; i < items.length; i++) texts.push(items[i].textContent);"
                       "return texts;", list_id)


class PageFunctionsTest(BrowserTestCase):
    def visible(self, element_id):
        return self.browser.run(VISIBLE, element_id)

    def test_versions_page_lists_check_boxes_and_ticks_the_selection(self):
        names = SAMPLE_VERSIONS + ["Quor <7> & Co"]
        for selection in ("1011", "0000", "1111", "0100", "10"):
            with self.subTest(selection=selection):
                self.browser.open("quorscrub_versions", "en")
                for index, name in enumerate(names):
                    self.browser.evaluate(ADD_VERSION % (index, name))
                self.browser.evaluate(UPDATE_VERSIONS % selection)
                ticks = selection.ljust(len(names), "0")
                want = [{"row": "checkbox%d" % i, "box": str(i), "type": "checkbox",
                         "checked": ticks[i] == "1", "labelFor": str(i), "label": name,
                         "bold": ticks[i] == "1", "odd": i % 2 == 1}
                        for i, name in enumerate(names)]
                self.assertEqual(want, self.browser.run(ROWS))

    def test_versions_page_takes_a_new_selection_over_an_old_one(self):
        self.browser.open("quorscrub_versions", "en")
        for index, name in enumerate(SAMPLE_VERSIONS):
            self.browser.evaluate(ADD_VERSION % (index, name))
        self.browser.evaluate(UPDATE_VERSIONS % "111")
        self.browser.evaluate(UPDATE_VERSIONS % "010")
        rows = self.browser.run(ROWS)
        self.assertEqual([False, True, False], [r["checked"] for r in rows])
        self.assertEqual([False, True, False], [r["bold"] for r in rows])

    def test_progress_page_shows_one_view_at_a_time(self):
        progress = ["progressImage", "statusLbl", "statusText"]
        complete = ["viewListLink", "nextBtn"]
        self.browser.open("quorscrub_progress", "en")
        for view in (1, 0, 1, 2, 0, 2, 1):
            with self.subTest(view=view):
                self.browser.evaluate(SHOW_VIEW % view)
                self.assertEqual({e: view == 1 for e in progress},
                                 {e: self.visible(e) for e in progress})
                self.assertEqual({e: view != 1 for e in complete},
                                 {e: self.visible(e) for e in complete})
                # A failure has its own text: never the one that says all went.
                self.assertEqual({"completeStatus": view == 0, "failedStatus": view == 2},
                                 {e: self.visible(e) for e in ("completeStatus", "failedStatus")})
                self.assertFalse(self.visible("uninstallStatusFormat"))

    def test_progress_page_fills_the_status_line_from_its_format(self):
        for locale in LOCALES:
            with self.subTest(locale=locale):
                self.browser.open("quorscrub_progress", locale)
                self.browser.evaluate(SHOW_VIEW % 1)
                self.browser.evaluate(SET_STATUS % (SAMPLE_VERSIONS[0], 2, 3))
                want = (dict(wxl_texts("quorscrub_progress", locale))["uninstallStatusFormat"]
                        .replace("%QPK_NAME%", SAMPLE_VERSIONS[0]).replace("%NUM%", "2")
                        .replace("%TOTAL%", "3"))
                self.assertEqual(want, self.browser.run(
                    "return document.getElementById('statusText').textContent;"))

    def test_progress_page_puts_names_in_as_they_are(self):
        self.browser.open("quorscrub_progress", "en")
        for name in ("Quor $& $1 <b>", "Quor %NUM% (%TOTAL%)"):
            with self.subTest(name=name):
                self.browser.evaluate(SET_STATUS % (name, 1, 2))
                self.assertEqual("Uninstalling %s (1 of 2)" % name, self.browser.run(
                    "return document.getElementById('statusText').textContent;"))

    def test_progress_page_greys_the_close_button_before_anything_else(self):
        self.browser.open("quorscrub_progress", "en")
        calls = self.browser.calls()
        self.assertEqual({"method": "setWindowProp", "args": ["closeButton", "0"]}, calls[0])

    def test_complete_page_shows_the_lists_it_is_given(self):
        cases = [
            ("both", [("uninstalledList", SAMPLE_VERSIONS[0]), ("remainingList", SAMPLE_VERSIONS[1]),
                      ("uninstalledList", SAMPLE_VERSIONS[2])]),
            ("removed only", [("uninstalledList", SAMPLE_VERSIONS[0])]),
            ("remaining only", [("remainingList", SAMPLE_VERSIONS[1]),
                                ("remainingList", "Quor <7> & Co")]),
        ]
        for name, calls in cases:
            with self.subTest(name):
                self.browser.open("quorscrub_complete", "en")
                for list_id, version in calls:
                    self.browser.evaluate(ADD_TO_LIST % (list_id, version))
                for list_id, heading in (("uninstalledList", "uninstalledVersionsText"),
                                         ("remainingList", "remainingVersionsText")):
                    want = [version for l, version in calls if l == list_id]
                    self.assertEqual(want, list_items(self.browser, list_id))
                    self.assertEqual(bool(want), self.visible(heading))

    def test_managed_machine_page_lists_the_versions(self):
        self.browser.open("quorscrub_drs", "en")
        for version in SAMPLE_VERSIONS:
            self.browser.evaluate(ADD_NAME % version)
        self.assertEqual(SAMPLE_VERSIONS, list_items(self.browser, "versionList"))
        self.assertTrue(self.visible("versionList"))


if __name__ == "__main__":
    unittest.main()
