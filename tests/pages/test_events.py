"""What the pages' buttons, links and check boxes tell their dialogs, clicked
as a user clicks them."""

import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from pages import OLDER_VERSIONS_URL, SAMPLE_VERSIONS, BrowserTestCase

LIST_THREE = ["addListItem('%d','%s');" % (i, name) for i, name in enumerate(SAMPLE_VERSIONS)]

# (page, calls of the dialog before, what is clicked, the notify calls that follow)
CASES = [
    ("quorscrub", [], ("button", "laterBtn"), [["cancel"]]),
    ("quorscrub", [], ("button", "uninstallBtn"), [["next"]]),
    ("quorscrub", [], ("link", "manageListLink"), [["a", "manageListLink"]]),
    ("quorscrub", [], ("link", "moreInfo"), [["a", OLDER_VERSIONS_URL]]),
    ("quorscrub_versions", [], ("button", "backBtn"), [["cancel"]]),
    ("quorscrub_versions", [], ("button", "nextBtn"), [["next"]]),
    ("quorscrub_versions", [], ("link", "moreInfo"), [["a", OLDER_VERSIONS_URL]]),
    ("quorscrub_versions", LIST_THREE + ["updateListItems('101');"], ("box", "1"),
     [["checkbox_clicked", "111"]]),
    ("quorscrub_versions", LIST_THREE + ["updateListItems('101');"], ("box", "2"),
     [["checkbox_clicked", "100"]]),
    ("quorscrub_versions", LIST_THREE + ["updateListItems('101');"], ("label", "0"),
     [["checkbox_clicked", "001"]]),
    ("quorscrub_versions", LIST_THREE + ["updateListItems('101');"], ("space", "0"),
     [["checkbox_clicked", "001"]]),
    # Anywhere in the list: the selection as it stands.
    ("quorscrub_versions", LIST_THREE + ["updateListItems('101');"], ("row", "checkbox1"),
     [["checkbox_clicked", "101"]]),
    ("quorscrub_versions", LIST_THREE + ["updateListItems('000');"], ("box", "0"),
     [["checkbox_clicked", "100"]]),
    ("quorscrub_progress", ["showProgressView(0)"], ("button", "nextBtn"), [["next"]]),
    ("quorscrub_progress", ["showProgressView(0)"], ("link", "viewListLink"),
     [["a", "viewListLink"]]),
    ("quorscrub_complete", [], ("button", "closeBtn"), [["next"]]),
    ("quorscrub_drs", [], ("button", "nextBtn"), [["next"]]),
]


class PageEventsTest(BrowserTestCase):
    def activate(self, how, element_id):
        driver = self.browser.driver
        if how == "link":
            driver.find_element(By.ID, element_id).find_element(By.TAG_NAME, "a").click()
        elif how in ("button", "box"):
            driver.find_element(By.ID, element_id).click()
        elif how == "label":
            driver.find_element(By.CSS_SELECTOR, "label[for='%s']" % element_id).click()
        elif how == "space":
            driver.find_element(By.ID, element_id).send_keys(Keys.SPACE)
        elif how == "row":
            # On the row itself, beside its label.
            self.browser.run("document.getElementById(arguments[0]).click();", element_id)

    def test_each_control_sends_its_event(self):
        for page, before, (how, element_id), events in CASES:
            with self.subTest(page=page, before=before, clicked=(how, element_id)):
                self.browser.open(page, "de")
                for call in before:
                    self.browser.evaluate(call)
                address = self.browser.driver.current_url
                self.browser.clear_calls()
                self.activate(how, element_id)
                self.assertEqual(events, self.browser.calls("notify"))
                # Links report their click and go nowhere.
                self.assertEqual(address, self.browser.driver.current_url)
                self.assertEqual([], self.browser.script_errors())

    def test_the_last_button_has_the_focus_when_the_page_has_loaded(self):
        for page, button in (("quorscrub", "uninstallBtn"), ("quorscrub_versions", "nextBtn"),
                             ("quorscrub_complete", "closeBtn"), ("quorscrub_drs", "nextBtn")):
            with self.subTest(page=page):
                self.browser.open(page, "en")
                self.assertEqual(button, self.browser.run("return document.activeElement.id;"))

    def test_enter_presses_the_focused_button(self):
        self.browser.open("quorscrub", "en")
        self.browser.clear_calls()
        self.browser.driver.switch_to.active_element.send_keys(Keys.ENTER)
        self.assertEqual([["next"]], self.browser.calls("notify"))


if __name__ == "__main__":
    unittest.main()
