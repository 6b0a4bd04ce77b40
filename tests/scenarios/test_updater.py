"""The updater after a successful installation: the launcher writes the
updater package it carries to the user's updater folder and installs it with
msiexec, for real, when it is newer than the installed one; it carries the
user's update schedule and notification choice over an upgrade (from the
old layout of updaters before 2.8 too), and registers the updater for the
new product with its registration program (a double that records how it was
started). Older updaters are packages installed with msiexec before the run."""

import os
import unittest

from harness import (FULL_VERSION, PACKAGES, POLICY_KEY, POLICY_QUCHECK_KEY, PRODUCT_RECORD_KEY,
                     RESOURCE_IDS, SERVICES_KEY, TOOLS, UPDATER_KEY, UPDATER_RECORD_KEY,
                     UPDATER_VERSION, ScenarioTest, windows_path)

MSIEXEC = "C:\\windows\\system32\\msiexec.exe"
UPDATER_CODE = "{5C17A2B9-3D84-4E61-9F20-7B3A6C9E0D42}"
UPDATER_DIR = "Program Files (x86)/Common Files/Quor/Quor Update"
UPDATER_PACKAGE_ID = RESOURCE_IDS["IDR_UPDATER_PACKAGE"]


class UpdaterTest(ScenarioTest):

    def install_old_updater(self, package):
        result = self.prefix.run(MSIEXEC, ["/i", windows_path(os.path.join(PACKAGES, package)),
                                           "ALLUSERS=1", "/qn"])
        self.assertEqual(0, result.exit_code, package)

    def settings(self, layout):
        result = self.prefix.run(os.path.join(TOOLS, "auconfig.exe"), ["get", str(layout)])
        self.assertEqual(0, result.exit_code, result.stdout)
        lines = [l for l in result.stdout.splitlines() if l.startswith("frequency=")]
        self.assertEqual(1, len(lines), result.stdout)
        return lines[0]

    def registrations(self):
        path = os.path.join(self.prefix.drive_c, UPDATER_DIR, "qaureg.exe.starts")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as f:
            return [line.split("args=", 1)[1].rstrip("\r\n") for line in f if "args=" in line]

    def recorded(self, name):
        return self.prefix.reg_query(UPDATER_RECORD_KEY, name, view=32)

    def run_launcher(self, *args, launcher=None):
        result = self.prefix.run(launcher or self.prefix.copy_launcher(), ["/s"] + list(args),
                                 timeout=240)
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        return self.prefix.log_records()

    def test_a_fresh_machine_gets_the_updater_and_a_second_run_leaves_it(self):
        records = self.run_launcher()
        self.assertEqual(UPDATER_VERSION, self.prefix.reg_query(UPDATER_KEY, "AUVersion", view=32))
        self.assertEqual("1", self.recorded("ALLUSERS"))
        self.assertEqual("", self.recorded("DISABLE"))
        self.assertEqual("", self.recorded("OEMUPDATE"))
        self.assertTrue(os.path.exists(os.path.join(self.prefix.drive_c, UPDATER_DIR, "qaureg.exe")))
        self.assertEqual(["-r qpk " + FULL_VERSION], self.registrations())
        self.assertLogMessage("Auto Update is enabled", records)
        package = os.path.join(self.prefix.user_dir(), "AppData", "LocalLow", "Varkol", "Quor", "AU",
                               "au.msi")
        self.assertTrue(os.path.exists(package), package)
        # Nothing to remove or carry: no updater was installed before.
        self.assertFalse(any("/x " + UPDATER_CODE in r.message for r in records))
        self.assertIn("Wrapper exit code: 0", [r.message for r in records])

        records = self.run_launcher()
        self.assertLogMessage(
            "AU is not upgradable - Installed version >= the bundled version.\r\n", records)
        self.assertEqual(["-r qpk " + FULL_VERSION], self.registrations())

    def test_an_updater_before_2_8_is_upgraded_with_its_settings_for_an_oem_update(self):
        self.install_old_updater("updater-2.7.msi")
        self.assertEqual("0x410", self.prefix.reg_query(POLICY_KEY, "Frequency", view=32))
        self.assertEqual("frequency=0x0410 hour=7 minute=35 notify=1 ok=1", self.settings(0))

        records = self.run_launcher("OEMUPDATE=1")
        self.assertEqual(UPDATER_VERSION, self.prefix.reg_query(UPDATER_KEY, "AUVersion", view=32))
        self.assertEqual("1", self.recorded("OEMUPDATE"))
        self.assertEqual("1", self.recorded("ALLUSERS"))
        messages = [r.message for r in records]
        uninstall = 'Executor.exec(): "%s" /x %s /qn' % (MSIEXEC, UPDATER_CODE)
        self.assertTrue(any(m.startswith(uninstall) for m in messages), messages)
        # The old updater took its values with it; the user's choice is in
        # the new layout, its schedule protected for the machine.
        self.assertIsNone(self.prefix.reg_query(POLICY_KEY, "Frequency", view=32))
        self.assertEqual("frequency=0x0410 hour=7 minute=35 notify=1 ok=1", self.settings(1))
        frequency = self.prefix.reg_query(POLICY_QUCHECK_KEY, "Frequency", view=32)
        self.assertRegex(frequency, r"^[A-Za-z0-9+/]+=*$")
        self.assertEqual(["-r qpk " + FULL_VERSION], self.registrations())

    def test_a_disabled_updater_is_upgraded_with_its_settings(self):
        self.install_old_updater("updater-2.8.msi")
        result = self.prefix.run(os.path.join(TOOLS, "auconfig.exe"),
                                 ["set", "1", "0x2002", "18", "4", "0"])
        self.assertEqual(0, result.exit_code, result.stdout)

        records = self.run_launcher("AUTO_UPDATE=Disable")
        # The property reached the package as one of its own (the package
        # installed: no 1619 from a property joined to the package path).
        self.assertEqual("1", self.recorded("DISABLE"))
        self.assertEqual(UPDATER_VERSION, self.prefix.reg_query(UPDATER_KEY, "AUVersion", view=32))
        self.assertLogMessage("Auto Update is disabled via configuration settings", records)
        self.assertEqual("frequency=0x2002 hour=18 minute=4 notify=0 ok=1", self.settings(1))

    def test_a_failing_updater_package_leaves_the_installation_done(self):
        launcher = self.prefix.copy_launcher()
        self.prefix.replace_resource(launcher, "QUOR_INSTALLER", UPDATER_PACKAGE_ID,
                                     os.path.join(PACKAGES, "updater-fail.msi"))
        records = self.run_launcher(launcher=launcher)
        self.assertLogMessage("Auto Update install failed", records)
        self.assertIsNone(self.prefix.reg_query(UPDATER_KEY, "AUVersion", view=32))
        self.assertEqual([], self.registrations())
        self.assertEqual(FULL_VERSION, self.prefix.reg_query(PRODUCT_RECORD_KEY, "Installed"))

    def test_an_updater_installation_that_never_ends_is_no_longer_waited_for(self):
        """msiexec, a stand-in that never ends: the run gives up on the
        updater once its time is over and ends as the installation did."""
        installer = self.prefix.use_hanging_msiexec()
        self.prefix.reg_add(SERVICES_KEY, "UpdaterTimeoutMs", "3000", "REG_DWORD", view=32)
        records = self.run_launcher()
        self.assertLogMessage("Auto Update install failed", records)
        self.assertTrue(any("has not ended after 3000 ms; it is no longer waited for" in r.message
                            for r in records), self.prefix.log_text())
        with open(os.path.join(installer, "msiexec.exe.starts"), encoding="utf-8") as f:
            self.assertEqual(1, len(f.read().splitlines()))
        self.assertIsNone(self.prefix.reg_query(UPDATER_KEY, "AUVersion", view=32))
        self.assertEqual([], self.registrations())
        self.assertEqual(FULL_VERSION, self.prefix.reg_query(PRODUCT_RECORD_KEY, "Installed"))


if __name__ == "__main__":
    unittest.main()
