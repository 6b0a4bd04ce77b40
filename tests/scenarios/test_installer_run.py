"""The launcher runs the product package through the Windows Installer."""

import os
import unittest

from harness import (BUILD_NUMBER, EXTRACTED_PACKAGE, FULL_VERSION, LOCAL_APP_DATA_LOW, PACKAGES,
                     PRODUCT_DIR, PRODUCT_KEY, PRODUCT_PACKAGE_ID, PRODUCT_RECORD_KEY, RUNTIME_KEY,
                     TOOLS, USER_SHELL_FOLDERS_KEY, WORKING_FOLDER_X64, Prefix, ScenarioTest)


class InstallerRunTest(ScenarioTest):

    def watch_mailbox(self, seconds=60):
        """Holds the operation mailbox (as the progress dialog would) and records what is posted."""
        return self.prefix.start(os.path.join(TOOLS, "opmailbox.exe"), ["watch", str(seconds * 1000)],
                                 timeout=seconds + 30)

    def posted(self, watcher):
        result = self.prefix.finish(watcher)
        return [line.strip() for line in result.stdout.splitlines()
                if line.strip() and not line.startswith("exit code")]

    def test_silent_run_installs_the_product(self):
        watcher = self.watch_mailbox(40)
        result = self.prefix.run(self.prefix.copy_launcher(), ["/s", "AUTO_UPDATE=Disable"])
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        # What the administrator said is kept for later installations.
        self.assertEqual("AUTO_UPDATE=Disable\n", self.prefix.read_runtime_config())

        self.assertEqual(str(BUILD_NUMBER), self.prefix.reg_query(RUNTIME_KEY, "BuildNumber"))
        self.assertEqual(PRODUCT_DIR + "\\", self.prefix.reg_query(RUNTIME_KEY, "QuorHome"))
        self.assertEqual(FULL_VERSION, self.prefix.reg_query(RUNTIME_KEY + r"\MSI", "FullVersion"))
        self.assertTrue(os.path.isfile(self.prefix.host_path(PRODUCT_DIR + r"\release")))
        # A silent run passes no wizard properties.
        self.assertEqual("", self.prefix.reg_query(PRODUCT_RECORD_KEY, "SKIPLICENSE"))

        records = self.prefix.log_records()
        self.assertLogMessage("Wrapper: Execute MSI ...", records)
        self.assertEqual("Wrapper exit code: 0", records[-1].message)

        self.prefix.wine([os.path.join(TOOLS, "opmailbox.exe"), "post", "0", "0"])  # ends the watch
        posted = [r for r in self.posted(watcher) if r != "0 0"]
        # The launcher posts 1 to 3, the package's program 4 to 7. The mailbox
        # holds only the last record, so a watcher may miss any record that
        # another replaced at once; what it sees comes in order, and the last
        # record stays until the next run.
        expected = ["1 1", "2 1", "3 1", "4 1", "5 1", "6 1", "7 1", "7 2"]
        self.assertTrue(posted and set(posted) <= set(expected), posted)
        self.assertEqual(sorted(posted, key=expected.index), posted)
        self.assertEqual("7 2", posted[-1], posted)

    def test_failing_package_gives_1603_and_puts_the_runtime_file_back(self):
        launcher = self.prefix.copy_launcher()
        self.prefix.replace_resource(launcher, "QUOR_INSTALLER", PRODUCT_PACKAGE_ID, os.path.join(PACKAGES, "product-fail.msi"))
        self.prefix.write_runtime_config("AUTO_UPDATE=Enable\nEULA=Disable\n")
        result = self.prefix.run(launcher, ["/s", "AUTO_UPDATE=Disable"])
        self.assertEqual(1603, result.exit_code)
        self.assertLogMessage("Writing to the runtime config file.")
        self.assertEqual("AUTO_UPDATE=Enable\nEULA=Disable\n", self.prefix.read_runtime_config())
        records = self.prefix.log_records()
        self.assertLogMessage("...Restoring config settings", records)
        self.assertEqual("Wrapper exit code: 1603", records[-1].message)
        self.assertIsNone(self.prefix.reg_query(RUNTIME_KEY, "BuildNumber"))
        failures = [r for r in records if r.function == "ExecCommand"]
        self.assertEqual(1, len(failures), records)
        self.assertIn("MSI error [1603]", failures[0].message)

    def test_installer_log_is_written_where_asked(self):
        result = self.prefix.run(self.prefix.copy_launcher(), ["/s", "/l", r"C:\install.log"])
        self.assertEqual(0, result.exit_code)
        self.assertGreater(os.path.getsize(self.prefix.host_path(r"C:\install.log")), 1000)

    def test_install_folder_from_the_command_line_reaches_the_package(self):
        result = self.prefix.run(self.prefix.copy_launcher(), ["/s", r"INSTALLDIR=C:\Custom Place\Quor"])
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        self.assertEqual("C:\\Custom Place\\Quor\\", self.prefix.reg_query(PRODUCT_RECORD_KEY, "INSTALLDIR"))
        self.assertTrue(os.path.isfile(self.prefix.host_path(r"C:\Custom Place\Quor\release")))
        # INSTALLDIR is both an installer property of the configuration
        # (CMDLINE) and the driver's own property.
        self.assertLogMessage('MSI command line: INSTALLDIR="C:\\Custom Place\\Quor" '
                              'INSTALLDIR="C:\\Custom Place\\Quor"')

    def test_install_folders_outside_the_ansi_code_page_reach_the_installer_exactly(self):
        # Each folder in a prefix of its own: a second installation of the
        # same product would keep the first one's folder.
        folders = ("C:\\Qu\u03a9r", "C:\\\u30af\u30aa\u30fc\u30eb\\Quor", "C:\\Q\U0001F600r")
        for i, folder in enumerate(folders):
            with self.subTest(folder=folder):
                prefix = self.prefix if i == 0 else Prefix("unicode%d" % i)
                if i > 0:
                    self.addCleanup(prefix.remove)
                result = prefix.run(prefix.copy_launcher(), ["/s", "INSTALLDIR=" + folder])
                self.assertEqual(0, result.exit_code, prefix.log_text())
                self.assertTrue(os.path.isfile(prefix.host_path(folder + "\\release")),
                                os.listdir(prefix.drive_c))
                messages = [r.message for r in prefix.log_records()]
                self.assertIn('MSI command line: INSTALLDIR="%s" INSTALLDIR=%s' % (folder, folder), messages)
                self.assertIn("Running offline QPK wrapper with command line=</s INSTALLDIR=%s>" % folder,
                              messages)

    def test_a_user_profile_outside_the_ansi_code_page_works(self):
        data = "C:\\users\\J\u00f6rg \u03a9\u30af\\AppData\\LocalLow"
        os.makedirs(self.prefix.host_path(data))
        self.prefix.reg_add(USER_SHELL_FOLDERS_KEY, LOCAL_APP_DATA_LOW, data, "REG_EXPAND_SZ")
        result = self.prefix.run(self.prefix.copy_launcher(), ["/s"])
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        package = data + "\\Mox\\Quor\\%s\\%s" % (WORKING_FOLDER_X64, EXTRACTED_PACKAGE)
        self.assertTrue(os.path.isfile(self.prefix.host_path(package)))
        self.assertTrue(self.prefix.reg_query(PRODUCT_RECORD_KEY, "Installed"))

    def test_a_german_system_gets_the_german_transform(self):
        # The system's preferred list is exactly 0x0407: German is found
        # through its primary language.
        self.prefix.env["LANG"] = "de_DE.UTF-8"
        self.prefix.run(self.prefix.copy_launcher(), ["/s"])
        messages = [r.message for r in self.prefix.log_records()]
        command = [m for m in messages if m.startswith("MSI command line: ")]
        self.assertEqual(["MSI command line: TRANSFORMS=:1031"], command, "\n".join(messages))

    def test_package_asking_for_reinstall_runs_twice(self):
        launcher = self.prefix.copy_launcher()
        self.prefix.replace_resource(launcher, "QUOR_INSTALLER", PRODUCT_PACKAGE_ID,
                                     os.path.join(PACKAGES, "product-reinstall.msi"))
        watcher = self.watch_mailbox(60)
        # Started by the development kit's installer: no welcome page but the
        # destination folder page (without Back), an interactive run, in
        # which the package may ask for a repeat.
        process = self.prefix.start(launcher, ["LAUNCHEDFROMQBT=1"], timeout=300)
        lines = self.prefix.drive("wait=Quor Setup - Destination Folder@90", "list", "post=1",
                                  "gone@20")
        self.assertTrue(any(l.startswith("control 1029 ") and "visible=0" in l for l in lines), lines)
        result = self.prefix.finish(process, timeout=240)
        self.prefix.wine([os.path.join(TOOLS, "opmailbox.exe"), "post", "0", "0"])
        posted = self.posted(watcher)
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        self.assertEqual(2, posted.count("7 2"), posted)  # the package's last operation, once per run
        self.assertIsNone(self.prefix.reg_query(PRODUCT_KEY, "InstallStatus"))
        self.assertEqual(str(BUILD_NUMBER), self.prefix.reg_query(RUNTIME_KEY, "BuildNumber"))


if __name__ == "__main__":
    unittest.main()
