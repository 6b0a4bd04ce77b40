"""What the launcher does when this version is already installed: the same
or an older build is uninstalled through msiexec and installed again, a
newer build or one whose build number cannot be read ends the run with 0, a
static installation is replaced only by another static one. Earlier
installations are real: packages of other builds of this version (same
product code), installed with msiexec before the launcher runs. And an older
product family installed marks the run as a family upgrade."""

import os
import unittest
from typing import List, NamedTuple, Optional, Tuple

from harness import (BUILD_NUMBER, NEWER_BUILD_NUMBER, NEWER_BUILD_PACKAGE, OLDER_BUILD_NUMBER,
                     OLDER_BUILD_PACKAGE, PACKAGES, PRODUCT_CODE, PRODUCT_VERSION, RUNTIME_KEY,
                     TEST_PACKAGES, UNINSTALL_KEY, ScenarioTest, windows_path)

# This version's registration by the installer (64-bit).
REGISTRATION_KEY = UNINSTALL_KEY.subkey(PRODUCT_CODE)
MSIEXEC = "C:\\windows\\system32\\msiexec.exe"
UNINSTALL_LINE = 'Executor.exec(): "%s" /x %s /qn' % (MSIEXEC, PRODUCT_CODE)

NEWER_CAPTION = "A Newer Version of this Product Already Exists"
NEWER_TEXT = ("A newer build of this version of Quor already exists on your system. It is not "
              "possible to install an older build. Click OK to exit this installation.")
WELCOME = "Quor Setup - Welcome"
COMPLETE = "Quor Setup - Complete"
REFUSED_CAPTION = "Unable to Reinstall"
REFUSED_TEXT = ("Unable to reinstall this version of Quor. Uninstall the version (Static=1) "
                "currently on your system and try again.")


class Case(NamedTuple):
    """One row of the table of installed builds."""
    name: str
    package: str  # installed with msiexec before the run
    after: Tuple  # what is installed after the run, as installed() reads it
    properties: List[str] = []  # of that installation
    args: List[str] = ["/s"]  # of the launcher
    box: Optional[Tuple[str, str]] = None  # the interactive run's box: caption, text
    code: int = 0
    uninstalled: bool = False  # through msiexec
    logged: List[str] = []


class ExistingInstallTest(ScenarioTest):

    def msiexec_install(self, package, *properties):
        result = self.prefix.run(MSIEXEC, ["/i", windows_path(package), "/qn"] + list(properties))
        self.assertEqual(0, result.exit_code, package)

    def installed(self):
        """BuildNumber and MODE of the installed version, and whether the
        installer has it registered; None when the version is not installed."""
        if not self.prefix.reg_key_exists(RUNTIME_KEY):
            return None
        return (self.prefix.reg_query(RUNTIME_KEY, "BuildNumber"),
                self.prefix.reg_query(RUNTIME_KEY + r"\MSI", "MODE"),
                self.prefix.reg_key_exists(REGISTRATION_KEY))

    def answer_box(self, process, caption):
        """Reads the text of the launcher's box, presses its one button, and
        returns the text and the run's result."""
        lines = self.prefix.drive("wait=%s@90" % caption, "text=65535", "list")
        buttons = [l.split()[1] for l in lines if l.startswith("control ") and " class=Button " in l]
        self.assertEqual(1, len(buttons), lines)
        self.prefix.drive("wait=" + caption, "click=" + buttons[0], "gone@20")
        return lines[1], self.prefix.finish(process)

    def test_table_of_installed_builds(self):
        this, older, newer = str(BUILD_NUMBER), str(OLDER_BUILD_NUMBER), str(NEWER_BUILD_NUMBER)
        same_build = (this, "", True)
        cases = [
            Case("same build", "product.msi", same_build, uninstalled=True,
                 logged=["QPK with same version %s exists on the system" % PRODUCT_VERSION,
                         "Existing build: %s is same/older than current build: %s" % (this, this)]),
            Case("older build", OLDER_BUILD_PACKAGE, same_build, uninstalled=True,
                 logged=["Existing build: %s is same/older than current build: %s" % (older, this)]),
            Case("newer build, silent", NEWER_BUILD_PACKAGE, (newer, "", True),
                 logged=["Existing build: %s is newer than current build: %s" % (newer, this),
                         "A newer QPK  build already exists. Exit install"]),
            Case("newer build, interactive", NEWER_BUILD_PACKAGE, (newer, "", True), args=[],
                 box=(NEWER_CAPTION, NEWER_TEXT),
                 logged=["A newer QPK  build already exists. Exit install"]),
            Case("unreadable build", "product-nobuild.msi", (None, "", True),
                 logged=["QuorKey.QueryValue(BuildNumber, Value); failed: 2",
                         "A newer QPK  build already exists. Exit install"]),
            Case("static installed, silent run not static", "product.msi", (this, "S", True),
                 properties=["STATIC=1"], code=-1),
            Case("static installed, interactive run not static", "product.msi", (this, "S", True),
                 properties=["STATIC=1"], args=[], box=(REFUSED_CAPTION, REFUSED_TEXT)),
            Case("static installed, static run", "product.msi", (this, "S", True),
                 properties=["STATIC=1"], args=["/s", "STATIC=1"], uninstalled=True),
        ]
        for case in cases:
            with self.subTest(case.name):
                self.prefix.remove()
                self.prefix = type(self.prefix)(self.id().split(".")[-1])
                self.msiexec_install(os.path.join(PACKAGES, case.package), *case.properties)
                launcher = self.prefix.copy_launcher()
                if case.box is None:
                    result = self.prefix.run(launcher, case.args)
                else:
                    caption, expected_text = case.box
                    text, result = self.answer_box(self.prefix.start(launcher, case.args), caption)
                    self.assertEqual(expected_text, text)
                self.assertEqual(case.code, result.exit_code, self.prefix.log_text())
                self.assertEqual(case.after, self.installed(), self.prefix.log_text())
                messages = [r.message for r in self.prefix.log_records()]
                self.assertEqual(case.uninstalled, UNINSTALL_LINE in messages, messages)
                for line in case.logged:
                    self.assertIn(line, messages)
                if case.code == 0 and not case.uninstalled:
                    self.assertNotIn("Wrapper: Execute MSI ...", messages)

    def test_an_interactive_run_uninstalls_the_same_build_only_after_the_user_agreed(self):
        interactive_uninstall = 'Executor.exec(): "%s" /x %s /qb!' % (MSIEXEC, PRODUCT_CODE)
        this = str(BUILD_NUMBER)
        for answer in ("cancel", "install"):
            with self.subTest(answer):
                self.prefix.remove()
                self.prefix = type(self.prefix)(self.id().split(".")[-1])
                self.msiexec_install(os.path.join(PACKAGES, "product.msi"))
                process = self.prefix.start(self.prefix.copy_launcher(), [], timeout=300)
                self.prefix.drive("wait=%s@90" % WELCOME)
                # The welcome page is shown and the product is still there.
                self.assertEqual((this, "", True), self.installed())
                messages = [r.message for r in self.prefix.log_records()]
                self.assertNotIn(interactive_uninstall, messages)
                if answer == "cancel":
                    self.prefix.drive("wait=" + WELCOME, "post=2")
                    self.prefix.drive("wait=Quor Setup@20", "post=6", "gone@20")  # Yes
                    self.assertEqual(0, self.prefix.finish(process).exit_code)
                    self.assertEqual((this, "", True), self.installed())
                    messages = [r.message for r in self.prefix.log_records()]
                    self.assertNotIn(interactive_uninstall, messages)
                    # What the run wrote goes with it.
                    self.assertEqual([], [f for _, _, files in os.walk(self.working_folder())
                                          for f in files if f.endswith(".msi")])
                else:
                    self.prefix.drive("wait=" + WELCOME, "post=1", "gone@20")
                    self.prefix.drive("wait=%s@180" % COMPLETE, "post=2", "gone@20")
                    self.assertEqual(0, self.prefix.finish(process, timeout=240).exit_code)
                    self.assertEqual((this, "", True), self.installed())
                    messages = [r.message for r in self.prefix.log_records()]
                    self.assertIn(interactive_uninstall, messages)
                    # After the welcome page, before the package runs.
                    self.assertLess(messages.index(interactive_uninstall),
                                    messages.index("Wrapper: Execute MSI ..."))

    def working_folder(self):
        return os.path.join(self.prefix.user_dir(), "AppData", "LocalLow", "Mox", "Quor")

    def test_version_registered_without_the_installer_is_installed_over(self):
        self.prefix.reg_import('[%s]\n"BuildNumber"="%d"\n' % (RUNTIME_KEY.reg_file(), BUILD_NUMBER))
        result = self.prefix.run(self.prefix.copy_launcher(), ["/s"])
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        messages = [r.message for r in self.prefix.log_records()]
        self.assertTrue(any(m.startswith("GUID not found" + PRODUCT_CODE + ":") for m in messages), messages)
        self.assertNotIn(UNINSTALL_LINE, messages)
        self.assertEqual((str(BUILD_NUMBER), "", True), self.installed())

    def test_older_family_installed_is_a_family_upgrade(self):
        # A 32-bit runtime of an older family is not the 64-bit launcher's.
        self.msiexec_install(os.path.join(TEST_PACKAGES, "oldruntime-1.8.0_191-x86.msi"))
        result = self.prefix.run(self.prefix.copy_launcher(), ["/s", "AUTO_UPDATE=Disable"])
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        messages = [r.message for r in self.prefix.log_records()]
        self.assertNotIn("This is a Family Upgrade install", messages)
        # The newest installed runtime counts: this version's must go first.
        self.assertEqual(0, self.prefix.run(MSIEXEC, ["/x", PRODUCT_CODE, "/qn"]).exit_code)
        os.remove(self.prefix.log_path())

        self.msiexec_install(os.path.join(TEST_PACKAGES, "oldruntime-1.8.0_191-x64.msi"))
        result = self.prefix.run(self.prefix.copy_launcher(), ["/s", "AUTO_UPDATE=Disable"])
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        messages = [r.message for r in self.prefix.log_records()]
        self.assertIn("This is a Family Upgrade install", messages)
        self.assertIn("Upgrade install and Security level >2, show the Med->High Security text", messages)
        self.assertEqual((str(BUILD_NUMBER), "", True), self.installed())


if __name__ == "__main__":
    unittest.main()
