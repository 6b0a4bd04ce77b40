"""The pages after an interactive installation: the completion page, the
browser plug-in disabled and restore security prompts pages the installed
product's deploy library asks for (a stand-in the product package installs,
answering as the test writes under HKLM\\SOFTWARE\\QuorTestDouble\\Deploy and
recording what it was asked), the restart question, and the incomplete page
after a failure."""

import os
import unittest

from harness import BUILD_DIR, PACKAGES, PRODUCT_PACKAGE_ID, Answer, ScriptedServer
from test_browsers import DEFAULT, HTML_ASSOCIATION, VERIFY, BrowserScenario

WELCOME = "Quor Setup - Welcome"
COMPLETE = "Quor Setup - Complete"
INCOMPLETE = "Quor Setup - Incomplete"
PLUGIN = "Quor Setup - Browser Plug-in Disabled"
RESTORE = "Quor Setup - Restore Security Prompts"
RESTART = "Quor Setup - Restart Browser"
DEPLOY_KEY = r"HKLM\SOFTWARE\QuorTestDouble\Deploy"
REQUESTS = r"C:\Program Files\Quor\qpk-9.3.0_17\bin\deploy.dll.requests"
SCREENS = os.path.join(BUILD_DIR, "screenshots")
SERVICES_KEY = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\QuorSoft\\Quor Setup\\Services"


def controls(lines):
    return {int(l.split()[1]): l for l in lines if l.startswith("control ")}


class CompletionTest(BrowserScenario):

    def setUp(self):
        super().setUp()
        os.makedirs(SCREENS, exist_ok=True)

    def install(self, launcher=None):
        """Starts an interactive run and presses Install on the welcome page."""
        launcher = launcher or self.prefix.copy_launcher()
        process = self.prefix.start(launcher, [], timeout=300)
        self.prefix.drive("wait=%s@90" % WELCOME, "post=1", "gone@20")
        return process

    def page(self, title):
        return controls(self.prefix.drive("wait=%s@120" % title, "list"))

    def requests(self):
        try:
            with open(self.prefix.host_path(REQUESTS)) as f:
                return [l.split()[0] for l in f.read().splitlines()]
        except FileNotFoundError:
            return []

    def test_installation_ends_on_the_completion_page(self):
        process = self.install()
        listed = self.page(COMPLETE)
        self.assertIn("You have successfully installed Quor", listed[3037])
        self.assertIn("visible=0", listed[1029])  # no page before it
        self.assertIn("visible=0", listed[3039])  # the 64-bit launcher opens no verify page
        self.assertIn("visible=0", listed[3044])  # no restart requested
        self.prefix.screenshot(os.path.join(SCREENS, "completion.png"))
        self.prefix.drive("wait=" + COMPLETE, "post=2", "gone@20")
        self.assertEqual(0, self.prefix.finish(process).exit_code)
        self.assertEqual(["query=1", "query=2"], self.requests())
        self.assertLogMessage("The Setup Complete dialog is closed")

    def test_plugin_and_restore_pages_back_and_forth(self):
        self.prefix.reg_add(DEPLOY_KEY, "Answer1", "0", "REG_DWORD")  # content disabled
        self.prefix.reg_add(DEPLOY_KEY, "Answer2", "1", "REG_DWORD")  # decisions remembered
        process = self.install()
        self.prefix.drive("wait=%s@120" % PLUGIN, "post=1", "gone@20")
        listed = self.page(RESTORE)
        self.assertIn("checked=1", listed[6001])
        self.assertIn("visible=1", listed[1029])
        self.prefix.drive("wait=" + RESTORE, "click=6001", "post=1029", "gone@20")
        self.prefix.drive("wait=%s@20" % PLUGIN, "post=1", "gone@20")
        listed = self.page(RESTORE)
        self.assertIn("checked=0", listed[6001])  # as left
        self.prefix.drive("wait=" + RESTORE, "post=1", "gone@20")
        listed = self.page(COMPLETE)
        self.assertIn("visible=1", listed[1029])
        self.prefix.drive("wait=" + COMPLETE, "post=2", "gone@20")
        self.assertEqual(0, self.prefix.finish(process).exit_code)
        # The box left unticked: the remembered decisions are reset, not cleared.
        self.assertEqual(["query=1", "query=2", "query=4"], self.requests())
        self.assertLogMessage("Checkbox for restoreSecurityPrompts is NOT selected. Calling deploy "
                              "to doResetUserPreviousDecisions...")

    def test_deploy_library_others_can_write_is_not_loaded(self):
        # The product goes to a folder whose "bin" everyone may write: a
        # library there may be anyone's, and the launcher runs elevated.
        bin_folder = os.path.join(self.prefix.drive_c, "Custom", "bin")
        os.makedirs(bin_folder)
        os.chmod(bin_folder, 0o777)
        self.prefix.reg_add(DEPLOY_KEY, "Answer1", "0", "REG_DWORD")
        launcher = self.prefix.copy_launcher()
        process = self.prefix.start(launcher, ["INSTALLDIR=C:\\Custom\\"], timeout=300)
        self.prefix.drive("wait=%s@90" % WELCOME, "post=1", "gone@20")
        listed = self.page(COMPLETE)  # no plug-in page before it
        self.assertIn("visible=0", listed[1029])
        self.prefix.drive("wait=" + COMPLETE, "post=2", "gone@20")
        self.assertEqual(0, self.prefix.finish(process).exit_code)
        self.assertTrue(os.path.isfile(os.path.join(bin_folder, "deploy.dll")))
        self.assertFalse(os.path.exists(os.path.join(bin_folder, "deploy.dll.requests")))
        self.assertLogMessage("Failed to load Deploy library")

    def test_restart_declined_removes_the_requests(self):
        self.prefix.reg_add(r"HKLM\SOFTWARE\QuorSoft", "IERESTART", "1")
        process = self.install()
        listed = self.page(COMPLETE)
        self.assertIn("checked=1", listed[3044])
        self.prefix.drive("wait=" + COMPLETE, "click=3044", "post=2")
        lines = self.prefix.drive("wait=%s@20" % RESTART, "text=65535", "post=2", "gone@20")
        self.assertIn("Restart browser to complete installation.", lines[1])
        self.assertEqual(0, self.prefix.finish(process).exit_code)
        self.assertIsNone(self.prefix.reg_query(r"HKLM\SOFTWARE\QuorSoft", "IERESTART"))

    def test_verification_page_opens_in_the_default_browser(self):
        # The completion page alone (the test switch), on a machine that
        # answers the connectivity check: Close opens the verification page.
        self.install_browser(DEFAULT)
        self.prefix.reg_import(HTML_ASSOCIATION)
        self.prefix.trust_test_ca()
        with ScriptedServer({"/": Answer(200)}) as server:
            self.prefix.reg_import('[%s]\n"ConnectivityCheckURL"="%s"\n' % (SERVICES_KEY, server.url("/")))
            process = self.prefix.start(self.prefix.copy_launcher(), ["TEST_FINAL_DIALOG=1"])
            listed = self.page(COMPLETE)
            self.assertIn("visible=1", listed[3039])
            self.prefix.drive("wait=" + COMPLETE, "post=2", "gone@20")
            self.assertEqual(0, self.prefix.finish(process).exit_code)
        self.assertEqual('"%s"' % VERIFY, self.wait_for_starts(DEFAULT)[0]["args"])
        self.assertLogMessage("Verify page will be displayed, so show text")

    def test_failed_installation_ends_on_the_incomplete_page(self):
        launcher = self.prefix.copy_launcher()
        self.prefix.replace_resource(launcher, "QUOR_INSTALLER", PRODUCT_PACKAGE_ID,
                                     os.path.join(PACKAGES, "product-fail.msi"))
        process = self.install(launcher)
        lines = self.prefix.drive("wait=%s@120" % INCOMPLETE, "text=3071")
        self.assertEqual("Error Code: 1603", lines[1])
        self.prefix.screenshot(os.path.join(SCREENS, "incomplete.png"))
        self.prefix.drive("wait=" + INCOMPLETE, "post=2", "gone@20")
        self.assertEqual(1603, self.prefix.finish(process).exit_code)


if __name__ == "__main__":
    unittest.main()
