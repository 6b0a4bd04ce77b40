"""The pages' localisation files and the resource script that carries them,
read as files (no browser)."""

import os
import re
import unittest
import xml.etree.ElementTree as ET

from pages import (CULTURES, LOCALES, PAGES, RESOURCES, WXL_NAMESPACE, carried_files,
                   read_text, ui_languages, wxl_path, wxl_texts)

LINK_RUN = re.compile(r"\[[^\[\]]+\]")


class LocalisationFileTest(unittest.TestCase):
    def test_every_language_of_the_launcher_has_its_culture(self):
        languages = ui_languages()
        self.assertEqual(LOCALES, [language.name for language in languages])
        self.assertEqual(len(languages), len(set(LOCALES)), "a name twice")
        self.assertEqual(len(languages), len({language.lang_id for language in languages}),
                         "a language identifier twice")
        self.assertIn(("en", 1033), languages)
        # Per-language data of the tests, for exactly the launcher's languages.
        self.assertEqual(sorted(LOCALES), sorted(CULTURES))

    def test_every_page_has_a_well_formed_file_per_locale_with_exactly_its_ids(self):
        for page, contract in PAGES.items():
            for locale in LOCALES:
                with self.subTest(page=page, locale=locale):
                    root = ET.parse(wxl_path(page, locale)).getroot()
                    self.assertEqual("{%s}WixLocalization" % WXL_NAMESPACE, root.tag)
                    culture, codepage = CULTURES[locale]
                    self.assertEqual(culture, root.get("Culture"))
                    self.assertEqual(str(codepage), root.get("Codepage"))
                    self.assertEqual(["{%s}String" % WXL_NAMESPACE] * len(root),
                                     [child.tag for child in root])
                    ids = [child.get("Id") for child in root]
                    self.assertEqual(sorted(contract["ids"]), sorted(ids))
                    self.assertEqual(len(ids), len(set(ids)), "an id twice")

    def test_texts_use_the_notation_only_where_the_page_expects_it(self):
        for page, contract in PAGES.items():
            for locale in LOCALES:
                for id_, text in wxl_texts(page, locale):
                    with self.subTest(page=page, locale=locale, id=id_):
                        self.assertTrue(text.strip(), "empty text")
                        self.assertEqual(text, text.strip(), "white space around the text")
                        # One link where the page has a URL for the element,
                        # and no bracket elsewhere, which would show as it is.
                        links = LINK_RUN.findall(text)
                        self.assertEqual(1 if id_ in contract["links"] else 0, len(links))
                        self.assertEqual(len(links), text.count("["))
                        self.assertEqual(len(links), text.count("]"))
                        # An access key on each button and nowhere else: an
                        # "&" elsewhere would lose itself or the character
                        # after it.
                        if id_ in contract["buttons"]:
                            self.assertEqual(1, text.count("&"))
                            self.assertRegex(text, r"&[^\s&]")
                        else:
                            self.assertNotIn("&", text)

    def test_status_format_has_each_placeholder_once(self):
        for locale in LOCALES:
            texts = dict(wxl_texts("quorscrub_progress", locale))
            for placeholder in ("%QPK_NAME%", "%NUM%", "%TOTAL%"):
                with self.subTest(locale=locale, placeholder=placeholder):
                    self.assertEqual(1, texts["uninstallStatusFormat"].count(placeholder))

    def test_every_language_differs_from_english(self):
        # A file copied from English and never translated.
        for page in PAGES:
            english = dict(wxl_texts(page, "en"))
            for locale in LOCALES:
                if locale == "en":
                    continue
                with self.subTest(page=page, locale=locale):
                    texts = dict(wxl_texts(page, locale))
                    same = [i for i in texts if i != "statusLbl" and texts[i] == english[i]]
                    self.assertEqual([], same)


class ResourceScriptTest(unittest.TestCase):
    def test_carries_every_file_of_the_pages_and_nothing_else(self):
        html = os.path.join(RESOURCES, "html")
        on_disk = set()
        for folder, _, names in os.walk(html):
            for name in names:
                if name.endswith((".py", ".rc")):
                    continue
                on_disk.add(os.path.join(folder, name))
        carried = carried_files()
        self.assertEqual(sorted(on_disk), sorted(carried.values()))
        for name, path in carried.items():
            self.assertEqual(os.path.basename(path).upper(), name)

    def test_every_file_a_page_or_its_style_sheet_refers_to_is_carried(self):
        carried = carried_files()
        sources = [page.upper() + ".HTML" for page in PAGES] + ["COMMON.CSS"]
        for source in sources:
            with self.subTest(source=source):
                text = read_text(carried[source])
                references = re.findall(r'(?:src|href)="([^"#:]+)"|url\(([^)]+)\)', text)
                self.assertTrue(references)
                for reference in ("".join(r) for r in references):
                    self.assertIn(reference.upper(), carried, reference)


if __name__ == "__main__":
    unittest.main()
