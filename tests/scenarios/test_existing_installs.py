"""What the launcher does when this version is already installed: the same
or an older build is uninstalled through msiexec and installed again, a
newer build or one whose build number cannot be read ends the run with 0, a
static installation is replaced only by another static one. Earlier
installations are real: packages of other builds of this version (same
product code), installed with msiexec before the launcher runs. And an older
product family installed marks the run as a family upgrade."""

import os
import unittest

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
REFUSED_CAPTION = "Unable to Reinstall"
REFUSED_TEXT = ("Unable to reinstall this version of Quor. Uninstall the version (Static=1) "
                "currently on your system and try again.")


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
        # name, package installed before, its properties, launcher arguments,
        # the box an interactive run shows (caption, text), exit code,
        # uninstalled through msiexec, what is installed afterwards, log lines.
        this, older, newer = str(BUILD_NUMBER), str(OLDER_BUILD_NUMBER), str(NEWER_BUILD_NUMBER)
        same_build = (this, "", True)
        cases = [
            ("same build", "product.msi", [], ["/s"], None, 0, True, same_build,
             ["QPK with same version %s exists on the system" % PRODUCT_VERSION,
              "Existing build: %s is same/older than current build: %s" % (this, this)]),
            ("older build", OLDER_BUILD_PACKAGE, [], ["/s"], None, 0, True, same_build,
             ["Existing build: %s is same/older than current build: %s" % (older, this)]),
            ("newer build, silent", NEWER_BUILD_PACKAGE, [], ["/s"], None, 0, False,
             (newer, "", True),
             ["Existing build: %s is newer than current build: %s" % (newer, this),
              "A newer QPK  build already exists. Exit install"]),
            ("newer build, interactive", NEWER_BUILD_PACKAGE, [], [],
             (NEWER_CAPTION, NEWER_TEXT), 0, False, (newer, "", True),
             ["A newer QPK  build already exists. Exit install"]),
            ("unreadable build", "product-nobuild.msi", [], ["/s"], None, 0, False,
             (None, "", True),
             ["QuorKey.QueryValue(BuildNumber, Value); failed: 2",
              "A newer QPK  build already exists. Exit install"]),
            ("static installed, silent run not static", "product.msi", ["STATIC=1"], ["/s"], None,
             -1, False, (this, "S", True), []),
            ("static installed, interactive run not static", "product.msi", ["STATIC=1"], [],
             (REFUSED_CAPTION, REFUSED_TEXT), 0, False, (this, "S", True), []),
            ("static installed, static run", "product.msi", ["STATIC=1"], ["/s", "STATIC=1"], None,
             0, True, (this, "S", True), []),
        ]
        for (name, package, properties, args, box, code, uninstalled, after, logged) in cases:
            with self.subTest(name):
                self.prefix.remove()
                self.prefix = type(self.prefix)(self.id().split(".")[-1])
                self.msiexec_install(os.path.join(PACKAGES, package), *properties)
                launcher = self.prefix.copy_launcher()
                if box is None:
                    result = self.prefix.run(launcher, args)
                else:
                    text, result = self.answer_box(self.prefix.start(launcher, args), box[0])
                    self.assertEqual(box[1], text)
                self.assertEqual(code, result.exit_code, self.prefix.log_text())
                self.assertEqual(after, self.installed())
                messages = [r.message for r in self.prefix.log_records()]
                self.assertEqual(uninstalled, UNINSTALL_LINE in messages, messages)
                for line in logged:
                    self.assertIn(line, messages)
                if code == 0 and not uninstalled:
                    self.assertNotIn("Wrapper: Execute MSI ...", messages)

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
