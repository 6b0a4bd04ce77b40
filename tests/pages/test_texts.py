"""Every page in every language, as the launcher shows it: its texts from its
localisation file, its links and access keys, its title, and its layout
within the window."""

import unittest

from pages import (LOCALES, PAGES, BrowserTestCase, shown_text, wxl_texts)

# Where the content of the page ends and where its button band begins, and
# how far each button reaches; all in window pixels.
MEASURE = r"""
var footer = document.getElementById("footer_ctnr").getBoundingClientRect();
var main = document.getElementById("main");
var bottom = 0;
var right = 0;
var all = main.getElementsByTagName("*");
for (var i = 0; i < all.length; i++) {
  var box = all[i].getBoundingClientRect();
  if (box.height > 0 && box.bottom > bottom) bottom = box.bottom;
  if (box.height > 0 && box.right > right) right = box.right;
}
var edge = main.getBoundingClientRect().right - parseFloat(getComputedStyle(main).paddingRight);
var buttons = [];
var list = document.getElementsByTagName("button");
for (var j = 0; j < list.length; j++) {
  var b = list[j].getBoundingClientRect();
  if (b.width > 0) buttons.push({id: list[j].id, left: b.left, right: b.right,
                                 fits: list[j].scrollWidth <= list[j].clientWidth});
}
return {contentBottom: bottom, footerTop: footer.top, scrolls: main.scrollHeight > main.clientHeight,
        tooWide: right > edge + 0.5, width: window.innerWidth, buttons: buttons};
"""


class PageTextsTest(BrowserTestCase):
    def element(self, element_id):
        return self.browser.run(
            "var e = document.getElementById(arguments[0]);"
            "if (!e) return null;"
            "var links = [];"
            "var a = e.getElementsByTagName('a');"
            "for (var i = 0; i < a.length; i++) links.push({href: a[i].getAttribute('href'),"
            "  shadow: a[i].getAttribute('shadow_href'), text: a[i].textContent});"
            "return {html: e.innerHTML, text: e.textContent, accessKey: e.accessKey,"
            "        links: links};", element_id)

    def test_every_text_of_every_page_in_every_language(self):
        for page, contract in PAGES.items():
            for locale in LOCALES:
                with self.subTest(page=page, locale=locale):
                    self.browser.open(page, locale)
                    texts = dict(wxl_texts(page, locale))
                    self.assertEqual("block", self.browser.run(
                        "return document.getElementById('root').style.display;"))
                    self.assertEqual(texts["title"], self.browser.run("return document.title;"))
                    self.assertIn(["title", texts["title"]], self.browser.calls("setWindowProp"))
                    for id_ in contract["ids"]:
                        if id_ == "title":
                            continue
                        element = self.element(id_)
                        self.assertIsNotNone(element, id_)
                        self.assertEqual(shown_text(texts[id_]), element["text"], id_)
                        self.assertNotIn("[", element["html"], id_)
                        self.assertNotIn("&", element["text"], id_)
                        if id_ in contract["buttons"]:
                            marker = texts[id_].index("&")
                            self.assertEqual(texts[id_][marker + 1], element["accessKey"], id_)
                        else:
                            self.assertEqual("", element["accessKey"], id_)
                        if id_ in contract["links"]:
                            label = texts[id_][texts[id_].index("[") + 1:texts[id_].index("]")]
                            self.assertEqual([{"href": "#", "shadow": contract["links"][id_],
                                               "text": label}], element["links"], id_)
                        else:
                            self.assertEqual([], element["links"], id_)
                    # Nothing went wrong on the way.
                    self.assertEqual([], [c for c in self.browser.calls("log")
                                          if c[0] != "TRACE" and c[0] != "INFO"])
                    self.assertEqual([], self.browser.script_errors())

    def test_every_page_fits_its_window_in_every_language(self):
        for page in PAGES:
            for locale in LOCALES:
                self.browser.open(page, locale)
                # (view, call that shows it, whether it has buttons)
                views = [("", None, True)]
                if page == "quorscrub_progress":
                    views = [("progress view", "showProgressView(1)", False),
                             ("complete view", "showProgressView(0)", True)]
                for view, call, has_buttons in views:
                    with self.subTest(page=page, locale=locale, view=view):
                        if call:
                            self.browser.evaluate(call)
                        m = self.browser.run(MEASURE)
                        self.assertLessEqual(m["contentBottom"], m["footerTop"])
                        self.assertFalse(m["scrolls"])
                        self.assertFalse(m["tooWide"])
                        self.assertEqual(has_buttons, bool(m["buttons"]))
                        if not has_buttons:
                            continue
                        lefts = sorted((b["left"], b["right"]) for b in m["buttons"])
                        self.assertGreaterEqual(lefts[0][0], 0)
                        self.assertLessEqual(lefts[-1][1], m["width"])
                        for (_, right), (left, _) in zip(lefts, lefts[1:]):
                            self.assertLessEqual(right, left, "buttons overlap")
                        for b in m["buttons"]:
                            self.assertTrue(b["fits"], b["id"])


if __name__ == "__main__":
    unittest.main()
