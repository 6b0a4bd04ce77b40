"""How a page takes its texts: the link notation and access keys, files that
are missing, broken or hold other ids, the texts the launcher hands over
whole and parses with the system's XML parser, the loading through that
parser where the host hands over nothing, and the language each page
declares with its face."""

import json
import time
import unittest

from pages import LOCALES, PAGES, BrowserTestCase, wxl_texts

NAMESPACE = 'xmlns="http://schemas.microsoft.com/wix/2006/localization"'

# A stand-in for the system's XML parser (Msxml2.DOMDocument), which is what
# the launcher's control offers: it loads when asked, reports its ready state
# 4 only after the page has waited `ready_after` times through host.delay
# (never when negative), and reports a file it cannot read or parse through
# parseError.
PARSER = r"""
(function (readyAfter) {
  window.__parserCreated = [];
  function delays() {
    var n = 0;
    for (var i = 0; i < window.__externalCalls.length; i++) {
      if (window.__externalCalls[i].method == "delay") n++;
    }
    return n;
  }
  window.ActiveXObject = function (progId) {
    window.__parserCreated.push(progId);
    if (progId != "Msxml2.DOMDocument") throw new Error("cannot create " + progId);
    var self = this;
    var doc = null;
    var waitedBefore = 0;
    var fromText = false;
    this.async = false;
    this.loadXML = function (text) {
      window.__parserLoadXML = {async: self.async};
      fromText = true;
      doc = new DOMParser().parseFromString(text, "application/xml");
      if (doc.getElementsByTagName("parsererror").length) {
        self.parseError = {errorCode: -1072896659, reason: "Invalid at the top level of the document.\r\n"};
      }
      return true;
    };
    this.parseError = {errorCode: 0, reason: ""};
    this.load = function (url) {
      window.__parserLoads = {url: url, async: self.async};
      waitedBefore = delays();
      var request = new XMLHttpRequest();
      request.open("GET", url, false);
      request.send(null);
      if (request.status != 200) {
        self.parseError = {errorCode: -2146697210, reason: "The system cannot locate the object specified.\r\n"};
        return false;
      }
      doc = new DOMParser().parseFromString(request.responseText, "application/xml");
      if (doc.getElementsByTagName("parsererror").length) {
        self.parseError = {errorCode: -1072896659, reason: "Invalid at the top level of the document.\r\n"};
      }
      return true;
    };
    Object.defineProperty(this, "readyState", {get: function () {
      if (fromText) return 4;
      return readyAfter >= 0 && delays() - waitedBefore >= readyAfter ? 4 : 1;
    }});
    this.getElementsByTagName = function (name) { return doc.getElementsByTagName(name); };
  };
})(__READY_AFTER__);
"""


# A host that hands over no texts (the loading through the parser's own
# load is what is left).
NO_TEXTS = "delete window.external.getTexts;"

# The face each language's pages are drawn in first; "Segoe UI" for the
# others.
FIRST_FACES = {"ja": "Meiryo UI", "ko": "Malgun Gothic", "zh_CN": "Microsoft YaHei",
               "zh_TW": "Microsoft JhengHei"}


def wxl(strings):
    body = "".join('<String Id="%s">%s</String>' % s for s in strings)
    return ('<?xml version="1.0" encoding="utf-8"?><WixLocalization Culture="en-us" Codepage="1252" '
            '%s>%s</WixLocalization>' % (NAMESPACE, body)).encode("utf-8")


class LocalisationTest(BrowserTestCase):
    def tearDown(self):
        self.server.extra.clear()

    def root_display(self):
        return self.browser.run("return document.getElementById('root').style.display;")

    def html(self, element_id):
        return self.browser.run("return document.getElementById(arguments[0]).innerHTML;",
                                element_id)

    def logged(self, *levels):
        return [c for c in self.browser.calls("log") if c[0] in levels]

    def test_a_missing_file_leaves_the_page_shown_without_texts_and_logs_an_error(self):
        for page in PAGES:
            with self.subTest(page=page):
                self.browser.open(page, "xx")
                self.assertEqual("block", self.root_display())
                url = self.server.base + page + "_xx.wxl"
                errors = self.logged("ERROR")
                self.assertEqual(1, len(errors), errors)
                self.assertTrue(errors[0][1].startswith(
                    "ERROR: %s: xml loading/parsing error - " % url), errors[0])
                for button in PAGES[page]["buttons"]:
                    self.assertEqual("", self.html(button))
                # The error ends the start-up quietly.
                self.assertEqual([], self.browser.script_errors())

    def test_a_broken_file_is_logged_and_nothing_of_it_applied(self):
        self.server.extra["QUORSCRUB_XT.WXL"] = wxl([("headerText", "Half")])[:-20]
        self.browser.open("quorscrub", "xt")
        self.assertEqual("block", self.root_display())
        errors = self.logged("ERROR")
        self.assertEqual(1, len(errors), errors)
        self.assertIn("quorscrub_xt.wxl: xml loading/parsing error - ", errors[0][1])
        self.assertEqual("", self.html("headerText"))

    def test_an_id_without_element_is_a_warning_and_lang_is_ignored(self):
        self.server.extra["QUORSCRUB_XT.WXL"] = wxl([
            ("lang", "xt"), ("title", "T"), ("noSuchElement", "x"), ("headerText", "H")])
        self.browser.open("quorscrub", "xt")
        self.assertEqual([["WARNING", "WARNING: element[noSuchElement] not found"]],
                         self.logged("WARNING", "ERROR"))
        self.assertEqual("H", self.html("headerText"))
        self.assertEqual("T", self.browser.run("return document.title;"))
        self.assertEqual([["title", "T"]], self.browser.calls("setWindowProp"))

    def test_link_notation(self):
        cases = [
            # (text, the element's urls entry, the text that results)
            ("[#more|here] and [there]", {"more": "u1"},
             '<a href="#" shadow_href="u1">here</a> and [there]'),
            ("[a] and [b]", "u", '<a href="#" shadow_href="u">a</a> and <a href="#" shadow_href="u">b</a>'),
            ("[a] and [#k|b]", {"_": "u", "k": "v"},
             '<a href="#" shadow_href="u">a</a> and <a href="#" shadow_href="v">b</a>'),
            ("[#k|b]", "u", "[#k|b]"),
            ("[a]", None, "[a]"),
            ("[] [[a]] ]x[", "u", '[] [<a href="#" shadow_href="u">a</a>] ]x['),
            ("[#|a]", "u", '<a href="#" shadow_href="u">#|a</a>'),
            ("no links", "u", "no links"),
        ]
        self.browser.open("quorscrub", "en")
        for text, entry, want in cases:
            with self.subTest(text=text, entry=entry):
                self.assertEqual(want, self.browser.run(
                    "return resolveURLs(arguments[0], arguments[1]);", text, entry))

    def test_access_key(self):
        cases = [
            ("&Next >", "N", "Next >"),
            ("Remind Me &Later", "L", "Remind Me Later"),
            ("次へ(&N)", "N", "次へ(N)"),
            ("A & B &C", " ", "A  B &C"),
            ("Last&", "", "Last&"),
            ("None", "", "None"),
        ]
        self.browser.open("quorscrub", "en")
        for text, key, shown in cases:
            with self.subTest(text=text):
                self.assertEqual({"key": key, "text": shown},
                                 self.browser.run("return l10n.accessKey(arguments[0]);", text))

    def test_the_system_parser_is_waited_for_in_steps(self):
        for waits in (0, 1, 4):
            with self.subTest(waits=waits):
                self.browser.open("quorscrub_drs", "de",
                                  before=NO_TEXTS + PARSER.replace("__READY_AFTER__", json.dumps(waits)))
                self.assertEqual(["Msxml2.DOMDocument"],
                                 self.browser.run("return window.__parserCreated;"))
                self.assertEqual({"url": self.server.base + "quorscrub_drs_de.wxl", "async": True},
                                 self.browser.run("return window.__parserLoads;"))
                self.assertEqual([["10"]] * waits, self.browser.calls("delay"))
                texts = dict(wxl_texts("quorscrub_drs", "de"))
                self.assertEqual(texts["headerText"], self.html("headerText"))
                self.assertEqual([], self.logged("WARNING", "ERROR"))

    def test_a_parse_error_of_the_system_parser_is_logged(self):
        self.server.extra["QUORSCRUB_DRS_XT.WXL"] = b"<WixLocalization"
        for texts in ("", NO_TEXTS):
            with self.subTest(handed_over=not texts):
                self.browser.open("quorscrub_drs", "xt",
                                  before=texts + PARSER.replace("__READY_AFTER__", "0"))
                self.assertEqual("block", self.root_display())
                self.assertEqual(
                    [["ERROR", "ERROR: %squorscrub_drs_xt.wxl: xml loading/parsing error - "
                      "Invalid at the top level of the document.\r\n" % self.server.base]],
                    self.logged("WARNING", "ERROR"))

    def test_the_launchers_texts_are_parsed_at_once(self):
        """The texts come whole from the host and go to the system's parser
        as text: no load, no waiting in host.delay, even with a parser whose
        own loads never complete."""
        for locale in LOCALES:
            with self.subTest(locale=locale):
                self.browser.open("quorscrub_drs", locale,
                                  before=PARSER.replace("__READY_AFTER__", "-1"))
                self.assertEqual([["quorscrub_drs_%s.wxl" % locale]],
                                 self.browser.calls("getTexts"))
                self.assertEqual({"async": False},
                                 self.browser.run("return window.__parserLoadXML;"))
                self.assertIsNone(self.browser.run("return window.__parserLoads || null;"))
                self.assertEqual([], self.browser.calls("delay"))
                texts = dict(wxl_texts("quorscrub_drs", locale))
                self.assertEqual(texts["headerText"], self.html("headerText"))
                self.assertEqual([], self.logged("WARNING", "ERROR"))

    def test_texts_the_launcher_does_not_carry_are_logged(self):
        self.browser.open("quorscrub", "xx", before=PARSER.replace("__READY_AFTER__", "0"))
        self.assertEqual("block", self.root_display())
        self.assertEqual(
            [["ERROR", "ERROR: %squorscrub_xx.wxl: xml loading/parsing error - "
              "not carried by the program" % self.server.base]],
            self.logged("WARNING", "ERROR"))
        self.assertIsNone(self.browser.run("return window.__parserLoadXML || null;"))

    def test_each_page_declares_its_language_and_is_drawn_in_its_face(self):
        for page in PAGES:
            for locale in LOCALES:
                with self.subTest(page=page, locale=locale):
                    self.browser.open(page, locale)
                    self.assertEqual(locale.replace("_", "-"), self.browser.run(
                        "return document.documentElement.lang;"))
                    faces = self.browser.run(
                        "return getComputedStyle(document.body).fontFamily;")
                    first = faces.split(",")[0].strip().strip('"\'')
                    self.assertEqual(FIRST_FACES.get(locale, "Segoe UI"), first, faces)
                    # Text and buttons alike.
                    for button in PAGES[page]["buttons"]:
                        self.assertEqual(faces, self.browser.run(
                            "return getComputedStyle(document.getElementById(arguments[0]))"
                            ".fontFamily;", button))

    def test_a_file_that_never_loads_is_given_up(self):
        started = time.monotonic()
        self.browser.open("quorscrub_drs", "en", before=NO_TEXTS + PARSER.replace("__READY_AFTER__", "-1"))
        waited = time.monotonic() - started
        self.assertEqual("block", self.root_display())
        errors = self.logged("ERROR")
        self.assertEqual(1, len(errors), errors)
        self.assertIn("quorscrub_drs_en.wxl: xml loading/parsing error - not loaded after 5000 ms",
                      errors[0][1])
        self.assertEqual("", self.html("headerText"))
        # Bounded by the clock, whatever host.delay does.
        self.assertGreaterEqual(waited, 5)
        self.assertLess(waited, 20)


if __name__ == "__main__":
    unittest.main()
