"""The pages after an interactive installation: the completion page, the
browser plug-in disabled and restore security prompts pages the installed
product's deploy library asks for (a stand-in the product package installs,
answering as the test writes under HKLM\\SOFTWARE\\QuorTestDouble\\Deploy and
recording what it was asked), the restart question, and the incomplete page
after a failure.

Only the shipped 32-bit launcher restarts browsers and opens the verification
page after an installation. Under the emulator its 32-bit process cannot be
relied on to start a program (test_wow64.py), so those runs use the launcher
with the system facts of a 32-bit process on 64-bit Windows
(QUOR_AS_32_BIT_PROCESS, tools/quor-setup-scripted.exe) and the x86
package."""

import os
import shutil
import unittest

from harness import (BUILD_DIR, DEPLOY_KEY, PACKAGES, PACKAGES32, PRODUCT_DIR, PRODUCT_KEY,
                     PRODUCT_PACKAGE_ID, SERVICES_KEY, TOOLS, UPDATER_KEY, UPDATER_VERSION,
                     VERIFY_PAGE_URL, Answer, Prefix, ScriptedServer)
from test_browsers import DEFAULT, HTML_ASSOCIATION, IE, IE_REGISTRATION, BrowserScenario

WELCOME = "Quor Setup - Welcome"
COMPLETE = "Quor Setup - Complete"
INCOMPLETE = "Quor Setup - Incomplete"
PLUGIN = "Quor Setup - Browser Plug-in Disabled"
RESTORE = "Quor Setup - Restore Security Prompts"
RESTART = "Quor Setup - Restart Browser"
REQUESTS = PRODUCT_DIR + "\\bin\\deploy.dll.requests"
SCREENS = os.path.join(BUILD_DIR, "screenshots")
SCRIPTED = os.path.join(TOOLS, "quor-setup-scripted.exe")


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

    def install_as_32_bit(self):
        """install() by the launcher that sees a 32-bit process on 64-bit
        Windows, with the x86 package."""
        launcher = self.prefix.copy_launcher(source=SCRIPTED)
        self.prefix.replace_resource(launcher, "QUOR_INSTALLER", PRODUCT_PACKAGE_ID,
                                     os.path.join(PACKAGES32, "product.msi"))
        self.prefix.env["QUOR_AS_32_BIT_PROCESS"] = "1"
        return self.install(launcher)

    def serve_connectivity_check(self):
        """A machine that answers the connectivity check; the server, to be
        entered."""
        self.prefix.trust_test_ca()
        server = ScriptedServer({"/": Answer(200)})
        self.prefix.reg_import('[%s]\n"ConnectivityCheckURL"="%s"\n'
                               % (SERVICES_KEY.reg_file(view=32), server.url("/")))
        return server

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
        # The product goes to C:\Custom, whose "bin" the test prepares: a
        # library there that may be anyone's, or the running account's, is
        # not loaded (the launcher runs elevated), nor is the deploy library
        # beside it. The runtime library is the planted stand-in, which marks
        # each load.
        bin_folder = os.path.join(self.prefix.drive_c, "Custom", "bin")
        runtime = os.path.join(bin_folder, "msvcr100.dll")

        def writable_folder():
            os.chmod(bin_folder, 0o777)

        def folder_of_the_running_account():
            os.chown(bin_folder, self.prefix.OTHER_UNIX_USER, self.prefix.OTHER_UNIX_USER)

        def runtime_of(mode, owner=None):
            def arrange():
                shutil.copyfile(os.path.join(TOOLS, "planted.dll"), runtime)
                os.chmod(runtime, mode)
                if owner is not None:
                    os.chown(runtime, owner, owner)
            return arrange

        cases = [
            ("folder everyone may write", writable_folder, False),
            ("folder of the running account", folder_of_the_running_account, False),
            ("runtime library of the running account",
             runtime_of(0o644, owner=self.prefix.OTHER_UNIX_USER), False),
            ("runtime library everyone may write", runtime_of(0o666), False),
            ("trusted runtime library", runtime_of(0o644), True),
        ]
        for name, arrange, loaded in cases:
            with self.subTest(name):
                self.prefix.remove()
                self.prefix = Prefix(self.id().split(".")[-1], template=self.TEMPLATE)
                # Wine is told to prefer a copy in a program's folder to its
                # own, as Windows loads the one at the path it is given.
                self.prefix.env["WINEDLLOVERRIDES"] += ";msvcr100=n,b"
                os.makedirs(bin_folder)
                arrange()
                self.prefix.reg_add(DEPLOY_KEY, "Answer1", "0", "REG_DWORD")
                launcher = self.prefix.copy_launcher()
                process = self.prefix.start(launcher, ["INSTALLDIR=C:\\Custom\\"], timeout=300)
                self.prefix.drive("wait=%s@90" % WELCOME, "post=1", "gone@20")
                if loaded:
                    # Asked, the plug-in disabled: its page comes first.
                    self.prefix.drive("wait=%s@60" % PLUGIN, "post=1", "gone@20")
                listed = self.page(COMPLETE)
                if not loaded:
                    self.assertIn("visible=0", listed[1029])  # no plug-in page before it
                self.prefix.drive("wait=" + COMPLETE, "post=2", "gone@20")
                self.assertEqual(0, self.prefix.finish(process).exit_code)
                self.assertTrue(os.path.isfile(os.path.join(bin_folder, "deploy.dll")))
                self.assertEqual(loaded,
                                 os.path.exists(os.path.join(bin_folder, "deploy.dll.requests")))
                self.assertEqual(loaded and os.path.exists(runtime),
                                 os.path.exists(runtime + ".loaded"))
                if not loaded:
                    self.assertLogMessage("Failed to load Deploy library")

    def test_restart_declined_removes_the_requests(self):
        self.prefix.reg_add(PRODUCT_KEY, "IERESTART", "1")
        process = self.install()
        listed = self.page(COMPLETE)
        self.assertIn("checked=1", listed[3044])
        self.prefix.drive("wait=" + COMPLETE, "click=3044", "post=2")
        lines = self.prefix.drive("wait=%s@20" % RESTART, "text=65535", "post=2", "gone@20")
        self.assertIn("Restart browser to complete installation.", lines[1])
        self.assertEqual(0, self.prefix.finish(process).exit_code)
        self.assertIsNone(self.prefix.reg_query(PRODUCT_KEY, "IERESTART"))

    def test_verification_page_opens_in_the_default_browser(self):
        # The completion page alone (the test switch), on a machine that
        # answers the connectivity check: Close opens the verification page.
        self.install_browser(DEFAULT)
        self.prefix.reg_import(HTML_ASSOCIATION)
        with self.serve_connectivity_check():
            process = self.prefix.start(self.prefix.copy_launcher(), ["TEST_FINAL_DIALOG=1"])
            listed = self.page(COMPLETE)
            self.assertIn("visible=1", listed[3039])
            self.prefix.drive("wait=" + COMPLETE, "post=2", "gone@20")
            self.assertEqual(0, self.prefix.finish(process).exit_code)
        self.assertEqual('"%s"' % VERIFY_PAGE_URL, self.wait_for_starts(DEFAULT)[0]["args"])
        self.assertLogMessage("Verify page will be displayed, so show text")

    def test_32_bit_installation_opens_the_verification_page_in_the_default_browser(self):
        # The run's method text is no browser's id: the default browser.
        self.install_browser(DEFAULT)
        self.prefix.reg_import(HTML_ASSOCIATION)
        with self.serve_connectivity_check():
            process = self.install_as_32_bit()
            listed = self.page(COMPLETE)
            self.assertIn("visible=1", listed[3039])
            self.assertIn("visible=0", listed[3044])
            self.prefix.drive("wait=" + COMPLETE, "post=2", "gone@20")
            self.assertEqual(0, self.prefix.finish(process).exit_code)
        self.assertEqual('"%s"' % VERIFY_PAGE_URL, self.wait_for_starts(DEFAULT)[0]["args"])
        messages = [r.message for r in self.prefix.log_records()]
        self.assertIn("Verify page will be displayed, so show text", messages)
        self.assertNotIn("The installer is 64 bit, set bShowVerifyPage = FALSE", messages)

    def test_32_bit_installation_restarts_the_running_browser_on_the_verification_page(self):
        self.install_browser(IE)
        self.prefix.reg_import(IE_REGISTRATION + IE_REGISTRATION.replace(
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\"))
        browser, _ = self.run_browser(IE)
        self.prefix.reg_import('[%s]\n"IERESTART"="1"\n' % PRODUCT_KEY.reg_file(view=32))
        process = self.install_as_32_bit()
        listed = self.page(COMPLETE)
        self.assertIn("checked=1", listed[3044])  # the restart offered, ticked
        self.assertIn("visible=0", listed[3039])  # no verification sentence with a restart
        self.prefix.screenshot(os.path.join(SCREENS, "completion-restart.png"))
        self.prefix.drive("wait=" + COMPLETE, "post=2", "gone@20")
        self.assertEqual(0, self.prefix.finish(process).exit_code)
        # Closed when asked, and started again on the verification page.
        self.assertEqual(0, self.prefix.finish(browser, timeout=60).exit_code)
        self.assertEqual('"%s"' % VERIFY_PAGE_URL, self.wait_for_starts(IE, 2)[1]["args"])
        self.assertIsNone(self.prefix.reg_query(PRODUCT_KEY, "IERESTART", view=32))
        messages = self.messages()
        for line in ("The installer will restart browser", "The IE browser will be closed",
                     "The IE browser will be restarted"):
            self.assertIn(line, messages)

    def test_a_package_that_needs_windows_restarted_ends_as_a_success(self):
        # 3010: installed, Windows must restart to finish. The run keeps the
        # code, which deployment tools read as "installed, restart required".
        launcher = self.prefix.copy_launcher()
        self.prefix.replace_resource(launcher, "QUOR_INSTALLER", PRODUCT_PACKAGE_ID,
                                     os.path.join(PACKAGES, "product-restart.msi"))
        process = self.install(launcher)
        listed = self.page(COMPLETE)
        self.assertIn("You have successfully installed Quor", listed[3037])
        self.assertIn("visible=1", listed[3039])
        self.assertIn("Windows must be restarted to finish the installation of Quor.",
                      listed[3039])
        self.prefix.screenshot(os.path.join(SCREENS, "completion-restart.png"))
        self.prefix.drive("wait=" + COMPLETE, "post=2", "gone@20")
        self.assertEqual(3010, self.prefix.finish(process).exit_code)
        self.assertEqual(UPDATER_VERSION, self.prefix.reg_query(UPDATER_KEY, "AUVersion", view=32))
        messages = [r.message for r in self.prefix.log_records()]
        self.assertIn("Wrapper exit code: 3010", messages)
        self.assertNotIn("...Restoring config settings", messages)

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
