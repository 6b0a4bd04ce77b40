"""Configuration of the launcher: its three sources, the errors an
administrator can make and their messages, the installer command line that
comes of it, and the runtime configuration file, whose owner and rights it
sees as Windows gives them (the scripted launcher, QUOR_WINE_OWNERS) except
where a test says otherwise.

The installer run itself is not what these tests look at: they check the log
up to "MSI command line: ..." and the -80 exits of configuration errors.
"""

import os
import shutil
import unittest

from harness import BUILD_DIR, LAUNCHER, PRODUCT_RECORD_KEY, ScenarioTest, as_logged, table_text

EXIT_CONFIG_ERROR = -80
RUNTIME = "C:\\ProgramData\\Varkol\\Quor\\quor.settings.cfg"
LOAD_FAILED = "Error occurred while loading configuration settings. Exiting installer."
USAGE_REQUESTED = "Usage requested: nothing is installed."
SCREENSHOTS = os.path.join(BUILD_DIR, "screenshots")


def malformed(path, line):
    return as_logged("Unable to install Quor\n\nConfiguration file %s is malformed in line %s."
                     "\nCheck data and formatting of the file." % (path, line))


def switch_errors(arguments):
    return as_logged("Unable to install Quor\n\nThere are errors in the following switches:\n"
                     "%s.\n\nCheck that the commands are valid and try again." % arguments)


class ConfigurationTest(ScenarioTest):

    def write_file(self, windows_path, text):
        path = self.prefix.host_path(windows_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text.replace("\n", "\r\n").encode("utf-8"))

    def run_launcher(self, *arguments):
        """Runs the launcher; returns its exit code and the messages of this run."""
        result = self.prefix.run(self.launcher, list(arguments))
        return result.exit_code, self.messages_of_the_last_run()

    def messages_of_the_last_run(self):
        records = self.prefix.log_records()
        starts = [i for i, r in enumerate(records) if r.message == "Wrapper begin..."]
        return [r.message for r in records[starts[-1]:]]

    def msi_command_line(self, messages):
        lines = [m for m in messages if m.startswith("MSI command line: ")]
        self.assertEqual(1, len(lines), "\n".join(messages))
        return lines[0][len("MSI command line: "):]

    def assertConfigError(self, code, messages, message):
        self.assertEqual(EXIT_CONFIG_ERROR, code)
        self.assertIn(message, messages, "\n".join(messages))
        self.assertIn(LOAD_FAILED, messages)
        self.assertNotIn("Wrapper exit code: -80", messages)  # early exits write no closing line
        self.assertFalse(any(m.startswith("MSI command line") for m in messages))

    def setUp(self):
        super().setUp()
        self.launcher = self.prefix.copy_launcher()

    # --- errors --------------------------------------------------------------

    def test_bad_install_configuration_file(self):
        self.write_file("C:\\cfg\\install.cfg", "# deployment\nAUTO_UPDATE=Disable\nSPONSORS=maybe\n")
        code, messages = self.run_launcher("/s", "INSTALLCFG=C:\\cfg\\install.cfg")
        self.assertConfigError(code, messages, malformed("C:\\cfg\\install.cfg", 3))
        self.assertIn("Install Configuration file import failed with 313", messages)

        # A file that is not there.
        code, messages = self.run_launcher("/s", "INSTALLCFG=C:\\cfg\\missing.cfg")
        self.assertConfigError(code, messages, as_logged(
            "Unable to install Quor\n\nUnable to open file C:\\cfg\\missing.cfg.\n"
            "Check that the configuration file exists and that the path to the file is correct."))

    def test_bad_runtime_configuration_file(self):
        self.prefix.write_runtime_config("EULA=1\nAUTO_UPDATE=Enable\nNO_SUCH_KEY=1\n")
        code, messages = self.run_launcher("/s")
        self.assertConfigError(code, messages, malformed(RUNTIME, 3))
        self.assertIn("Runtime configuration file import failed with 313", messages)

    def test_a_key_without_value_is_a_malformed_line(self):
        # Such a line once passed unchecked and ended the run with 1 later.
        self.prefix.write_runtime_config("AUTO_UPDATE=Enable\nINSTALL_SILENT\n")
        code, messages = self.run_launcher("/s")
        self.assertConfigError(code, messages, malformed(RUNTIME, 2))

    def test_rejected_arguments(self):
        # "-download" keeps the run silent; "/s" would let "/S" pass, as it
        # finds "/s" there.
        code, messages = self.run_launcher("-download", "bogus", "/S", "INSTALL_SILENT=enable",
                                           "INSTALL_SILENT", "USAGETRACKER", "/l")
        self.assertConfigError(code, messages, switch_errors(
            '"bogus";"/S";"INSTALL_SILENT=enable";"INSTALL_SILENT";"USAGETRACKER";"/l";'))
        for line in ("arg bogus is not supported", "Loading arg /S failed with 313",
                     "Loading arg INSTALL_SILENT=enable failed with 313",
                     "arg INSTALL_SILENT is not supported", "arg /l is incorrect",
                     "Error occurred while importing important args. Exiting installer."):
            self.assertIn(line, messages)

    def test_an_argument_with_a_line_break_sets_nothing(self):
        code, messages = self.run_launcher("/s", "STATIC=1\nAUTO_UPDATE=Disable")
        self.assertConfigError(code, messages, switch_errors('"STATIC=1\nAUTO_UPDATE=Disable";'))
        self.assertIn(as_logged("arg STATIC=1\nAUTO_UPDATE=Disable is not supported"), messages)

    def test_enterprise_keys_are_not_supported(self):
        code, messages = self.run_launcher("/s", "DEPLOYMENT_RULE_SET=C:\\rules.cfg")
        self.assertConfigError(code, messages, switch_errors('"DEPLOYMENT_RULE_SET";'))
        self.assertIn("The param is not supported.", messages)
        self.assertIn("CheckParams(DEPLOYMENT_RULE_SET) failed with 3090", messages)

    def test_test_key_shows_each_message(self):
        placeholder = "<path_to_config_file>"
        cases = {
            200: "Unable to install Quor\n\nAn internal error occurred.\nCheck that configuration files "
                 "are valid and that all settings are correct.",
            300: "IDS_ERROR_INVALID_PARAMETER",
            304: "Unable to install Quor\n\nUnable to open file %s.\nCheck that the configuration file "
                 "exists and that the path to the file is correct." % placeholder,
            305: "Unable to install Quor\n\nCannot read configuration file %s due to invalid "
                 "permissions.\nCheck that you have sufficient permissions to read this file." % placeholder,
            306: "Unable to install Quor\n\nWriting to the runtime configuration file failed.\n"
                 "Check permissions and settings.",
            307: "Unable to install Quor\n\nAn error occurred while reading file %s.\nCheck that the "
                 "file is valid and that all settings are correct." % placeholder,
            308: "IDS_ERROR_RENAME_MESSAGE",
            309: "IDS_ERROR_REMOVE_MESSAGE",
            310: "Unable to install Quor\n\nThe path to the install configuration file is too long.\n"
                 "Check that the path is correct.",
            311: "Unable to install Quor\n\nThe path to the install configuration file is invalid.\n"
                 "Check that the path is correct.",
            312: "Unable to install Quor\n\nThe path to the install configuration file is not in plain "
                 "text.\nCheck that the path is correct.",
            313: "Unable to install Quor\n\nConfiguration file %s is malformed in line <line number>.\n"
                 "Check data and formatting of the file." % placeholder,
            314: "Unable to install Quor\n\nConfiguration file %s is not in plain text.\nCheck "
                 "formatting and try again." % placeholder,
            315: "Unable to install Quor\n\nConfiguration file %s is too long.\nCheck that the file is "
                 "correct." % placeholder,
            3090: "Unable to install Quor\n\nThere are errors in the following switches:\n%s.\n\nCheck "
                  "that the commands are valid and try again." % placeholder,
            4711: "Unknown Error code 4711",
        }
        for number, text in cases.items():
            code, messages = self.run_launcher("/s", "TEST_CONFIG_FILE_ERRORS=%d" % number)
            self.assertEqual(0, code, number)
            start = messages.index("TEST_CONFIG_FILE_ERRORS enabled.")
            self.assertEqual(["Show error %d" % number, as_logged(text)],
                             messages[start + 1:start + 3])
            self.assertEqual(start + 3, len(messages), "\n".join(messages))  # the run ends there

    # --- the runtime configuration file's owner and rights --------------------

    def test_runtime_file_others_may_write_is_refused(self):
        # What the user's own session can write steers no elevated run:
        # neither where the product goes nor how the updater is installed.
        refused = as_logged("Unable to install Quor\n\nCannot read configuration file %s due to "
                            "invalid permissions.\nCheck that you have sufficient permissions to "
                            "read this file." % RUNTIME)
        runtime = self.prefix.runtime_config_path()
        quor, varkol = os.path.dirname(runtime), os.path.dirname(os.path.dirname(runtime))
        account, other = self.prefix.RUNNING_ACCOUNT, self.prefix.OTHER_UNIX_USER
        cases = [
            ("the file everyone may write", lambda: os.chmod(runtime, 0o666),
             "S-1-1-0 may write it (0x001301FF)"),
            ("the file of the running account", lambda: os.chown(runtime, other, other),
             "its owner %s is not trusted" % account),
            ("its folder of the running account", lambda: os.chown(quor, other, other),
             "C:\\ProgramData\\Varkol\\Quor: its owner %s is not trusted" % account),
            ("a folder above everyone may change", lambda: os.chmod(varkol, 0o777),
             "C:\\ProgramData\\Varkol: S-1-1-0 may write it (0x001301FF)"),
            # An administrators' file elsewhere, by a second name or a link.
            ("a hard link", lambda: os.link(runtime, self.prefix.host_path("C:\\planted.cfg")),
             "the file has 2 names (hard links)"),
            ("a link", lambda: (os.rename(runtime, self.prefix.host_path("C:\\planted.cfg")),
                                os.symlink(self.prefix.host_path("C:\\planted.cfg"), runtime)),
             "it is reached through a link (it is C:\\planted.cfg)"),
        ]
        for name, arrange, reason in cases:
            with self.subTest(name):
                shutil.rmtree(varkol, ignore_errors=True)
                if os.path.exists(self.prefix.host_path("C:\\planted.cfg")):
                    os.remove(self.prefix.host_path("C:\\planted.cfg"))
                self.prefix.write_runtime_config(
                    "INSTALLDIR=C:\\UserWritable\\Quor\\\nAUTO_UPDATE=Disable\nWEB_ANALYTICS=Disable\n")
                arrange()
                code, messages = self.run_launcher("/s")
                self.assertConfigError(code, messages, refused)
                self.assertIn("The runtime configuration file %s is not read: %s" % (RUNTIME, reason),
                              messages)
                self.assertIn("Runtime configuration file import failed with 305", messages)
                self.assertFalse(os.path.exists(self.prefix.host_path("C:\\UserWritable")))
                self.assertIsNone(self.prefix.reg_query(PRODUCT_RECORD_KEY, "Installed"))

    def test_runtime_file_of_the_administrators_is_read(self):
        self.prefix.write_runtime_config("INSTALLDIR=C:\\From Runtime\nAUTO_UPDATE=Enable\n")
        code, messages = self.run_launcher("/s")
        self.assertNotEqual(EXIT_CONFIG_ERROR, code)
        self.assertIn('INSTALLDIR="C:\\From Runtime"', self.msi_command_line(messages))

    def test_the_launchers_own_runtime_file_steers_the_next_run(self):
        code, messages = self.run_launcher("/s", "WEB_ANALYTICS=Disable")
        self.assertEqual(0, code, "\n".join(messages))
        self.assertEqual("WEB_ANALYTICS=Disable\n", self.prefix.read_runtime_config())
        code, messages = self.run_launcher("/s")
        self.assertEqual(0, code, "\n".join(messages))
        self.assertNotIn("Runtime configuration file import failed with 305", messages)
        self.assertIn("Pings disabled.", messages)

    def test_with_wines_own_owners_only_a_standard_users_run_trusts_the_file(self):
        # The launcher as shipped, no seam: Wine names the running account as
        # the owner of every file the prefix's Unix user made. An elevated
        # run trusts that account no more than any other; a run with the
        # user's own limited token may, as it cannot raise itself above it.
        launcher = self.prefix.copy_launcher("quor-setup-shipped.exe", source=LAUNCHER)
        self.prefix.write_runtime_config("AUTO_UPDATE=Disable\n")
        arguments = ["/s", "TEST_CONFIG_FILE_ERRORS=0"]  # ends once the configuration is loaded
        for standard_user, code, reason in (
                (False, EXIT_CONFIG_ERROR, "its owner %s is not trusted" % self.prefix.RUNNING_ACCOUNT),
                (True, 0, None)):
            with self.subTest(standard_user=standard_user):
                result = self.prefix.run(launcher, arguments, standard_user=standard_user)
                messages = self.messages_of_the_last_run()
                self.assertEqual(code, result.exit_code, "\n".join(messages))
                if reason:
                    self.assertIn("The runtime configuration file %s is not read: %s" % (RUNTIME, reason),
                                  messages)
                else:
                    self.assertIn("TEST_CONFIG_FILE_ERRORS enabled.", messages)
                    working = [m for m in messages if m.startswith("|------!!!!Working config!!!!")]
                    self.assertIn("AUTO_UPDATE = Disable", working[-1])
        # Another Unix user's file (Wine: Anonymous Logon) steers neither.
        other = self.prefix.OTHER_UNIX_USER
        os.chown(self.prefix.runtime_config_path(), other, other)
        self.prefix.run(launcher, arguments, standard_user=True)
        self.assertIn("The runtime configuration file %s is not read: its owner S-1-5-7 is not trusted"
                      % RUNTIME, self.messages_of_the_last_run())

    # --- what the configuration gives the installer ----------------------------

    def test_installer_command_line(self):
        code, messages = self.run_launcher("/s", "INSTALLDIR=C:\\Program Files\\Quor",
                                           '/installmethod=a" REBOOT="Force', "ADDLOCAL=x", "/qn",
                                           "/lang=1031", "/l", "C:\\msi.log")
        self.assertNotEqual(EXIT_CONFIG_ERROR, code)
        # MSI_CMDLINE, CMDLINE (values quoted, their quotes doubled), then the properties.
        self.assertEqual('ADDLOCAL="x" /qn INSTALLDIR="C:\\Program Files\\Quor" '
                         '/installmethod="a"" REBOOT=""Force" '
                         'INSTALLDIR="C:\\Program Files\\Quor" TRANSFORMS=:1031',
                         self.msi_command_line(messages))

    def test_one_installer_switch_argument_is_one_property(self):
        code, messages = self.run_launcher("/s", "ADDLOCAL=ALL REBOOT=Force INSTALLDIR=C:\\Evil")
        self.assertNotEqual(EXIT_CONFIG_ERROR, code)
        self.assertEqual('ADDLOCAL="ALL REBOOT=Force INSTALLDIR=C:\\Evil"', self.msi_command_line(messages))
        self.assertFalse(os.path.exists(self.prefix.host_path("C:\\Evil")))
        if self.prefix.reg_query(PRODUCT_RECORD_KEY, "Installed"):
            self.assertNotEqual("Force", self.prefix.reg_query(PRODUCT_RECORD_KEY, "REBOOT"))
            self.assertNotIn("Evil", self.prefix.reg_query(PRODUCT_RECORD_KEY, "INSTALLDIR"))
        # A quiet switch has no room for properties.
        code, messages = self.run_launcher("/s", "/qn REBOOT=Force")
        self.assertConfigError(code, messages, switch_errors('"/qn REBOOT=Force";'))
        self.assertIn("arg /qn REBOOT=Force is not supported", messages)

    def test_a_byte_order_mark_before_the_first_line_is_not_part_of_it(self):
        self.prefix.write_runtime_config("\ufeffAUTO_UPDATE=Disable\n")
        self.write_file("C:\\cfg\\install.cfg", "\ufeffINSTALLDIR=C:\\From Notepad\n")
        code, messages = self.run_launcher("/s", "INSTALLCFG=C:\\cfg\\install.cfg")
        self.assertNotEqual(EXIT_CONFIG_ERROR, code, "\n".join(messages))
        self.assertTrue(self.msi_command_line(messages).endswith('INSTALLDIR="C:\\From Notepad"'))
        working = [m for m in messages if m.startswith("|------!!!!Working config!!!!")]
        self.assertIn("AUTO_UPDATE = Disable", working[-1])

    def test_a_nul_byte_in_an_install_configuration_file_refuses_it(self):
        path = self.prefix.host_path("C:\\cfg\\install.cfg")
        os.makedirs(os.path.dirname(path))
        with open(path, "wb") as f:
            f.write(b"INSTALLDIR=C:\\Quor\0\\elsewhere\r\n")
        code, messages = self.run_launcher("/s", "INSTALLCFG=C:\\cfg\\install.cfg")
        self.assertConfigError(code, messages, as_logged(
            "Unable to install Quor\n\nConfiguration file C:\\cfg\\install.cfg is not in plain text.\n"
            "Check formatting and try again."))

    def test_precedence_of_the_sources(self):
        self.prefix.write_runtime_config("INSTALLDIR=C:\\Runtime\n")
        self.write_file("C:\\cfg\\install.cfg", "INSTALLDIR=C:\\Install\n")
        for arguments, folder in ((["/s"], "C:\\Runtime"),
                                  (["/s", "INSTALLCFG=C:\\cfg\\install.cfg"], "C:\\Install"),
                                  (["/s", "INSTALLCFG=C:\\cfg\\install.cfg", "installdir=C:\\Argument"],
                                   "C:\\Argument")):
            code, messages = self.run_launcher(*arguments)
            self.assertTrue(self.msi_command_line(messages).endswith("INSTALLDIR=" + folder), arguments)

    def test_language_number_is_never_wrapped(self):
        # 66567 is 0x10407: cut to 16 bits it would be German.
        code, messages = self.run_launcher("/s", "/lang=66567")
        self.assertTrue(any("unsupported locale langId: 66567" in m for m in messages), "\n".join(messages))
        self.assertNotIn("TRANSFORMS", self.msi_command_line(messages))

    def test_export_to_the_runtime_file(self):
        self.prefix.write_runtime_config("AUTO_UPDATE=Enable\nINSTALL_SILENT=Enable\n")
        code, messages = self.run_launcher("AUTO_UPDATE=Disable")
        self.assertIn("Writing to the runtime config file.", messages)
        if code == 0:
            self.assertEqual("AUTO_UPDATE=Disable\nINSTALL_SILENT=Enable\n", self.prefix.read_runtime_config())
        else:  # put back as it was
            self.assertIn("...Restoring config settings", messages)
            self.assertEqual("AUTO_UPDATE=Enable\nINSTALL_SILENT=Enable\n", self.prefix.read_runtime_config())

        # Nothing new (the command line repeats what the file now holds): the
        # file is left alone.
        now = "Disable" if code == 0 else "Enable"
        code, messages = self.run_launcher("/s", "AUTO_UPDATE=" + now)
        self.assertIn("Nothing new to export to runtime.", messages)

    def test_a_file_in_place_of_the_runtime_folder_names_the_runtime_file(self):
        folder = os.path.dirname(self.prefix.runtime_config_path())
        os.makedirs(os.path.dirname(folder), exist_ok=True)
        with open(folder, "w") as f:
            f.write("not a folder")
        code, messages = self.run_launcher("/s", "AUTO_UPDATE=Disable")
        self.assertEqual(EXIT_CONFIG_ERROR, code)
        self.assertIn(as_logged("Unable to install Quor\n\nUnable to open file %s.\n"
                                "Check that the configuration file exists and that the path to "
                                "the file is correct." % RUNTIME), messages, "\n".join(messages))
        self.assertIn("Error occurred while exporting configuration settings. Exiting installer.",
                      messages)

    # --- the box ---------------------------------------------------------------

    def test_error_box_of_an_interactive_run(self):
        process = self.prefix.start(self.launcher, ["bogus"])
        title = "Quor Installation Not Completed"
        lines = self.prefix.drive("wait=" + title, "text=65535")
        self.assertIn("Unable to install Quor\\n\\nThere are errors in the following switches:\\n"
                      "\"bogus\";.\\n\\nCheck that the commands are valid and try again.", lines)
        shots = os.path.join(BUILD_DIR, "screenshots")
        os.makedirs(shots, exist_ok=True)
        self.prefix.screenshot(os.path.join(shots, "configuration_error_box.png"))
        self.prefix.drive("wait=" + title, "close", "gone@10")
        self.assertEqual(EXIT_CONFIG_ERROR, self.prefix.finish(process).exit_code)

    # --- the usage -------------------------------------------------------------

    def assertNothingInstalled(self, messages):
        self.assertIn(USAGE_REQUESTED, messages, "\n".join(messages))
        self.assertEqual(USAGE_REQUESTED, messages[-1])  # the run ends there
        self.assertNotIn("Wrapper: Extract MSI ...", messages)
        self.assertIsNone(self.prefix.reg_query(PRODUCT_RECORD_KEY, "Installed"))
        self.assertFalse(os.path.exists(self.prefix.runtime_config_path()))

    def show_usage(self, language):
        """Runs the launcher with /? interactively: the box in the system's
        language with its text from that language's table, a screenshot, then
        the box closed and the exit code 0."""
        caption = table_text(language, "IDS_SETUP_CAPTION")
        process = self.prefix.start(self.launcher, ["/?"])
        lines = self.prefix.drive("wait=%s@30" % caption, "text=65535")
        self.assertIn(table_text(language, "IDS_USAGE_TEXT"), lines)
        os.makedirs(SCREENSHOTS, exist_ok=True)
        self.prefix.screenshot(os.path.join(SCREENSHOTS, "usage_box_%s.png" % language))
        self.prefix.drive("wait=" + caption, "close", "gone@10")
        self.assertEqual(0, self.prefix.finish(process).exit_code)
        records = self.prefix.log_records()
        self.assertNothingInstalled([r.message for r in records])

    def test_usage_box_in_english(self):
        self.show_usage("en")

    def test_usage_box_in_german(self):
        self.prefix.env["LANG"] = "de_DE.UTF-8"
        self.show_usage("de")

    def test_usage_in_a_silent_run_shows_nothing(self):
        # A box would keep the run waiting until its time is up.
        for arguments in (["/s", "/?"], ["/help", "/s"], ["-download", "/?"]):
            code, messages = self.run_launcher(*arguments)
            self.assertEqual(0, code, arguments)
            self.assertNothingInstalled(messages)
            self.assertNotIn("Wrapper exit code: 0", messages)
        # The rest of the command line is still checked.
        code, messages = self.run_launcher("/s", "/?", "bogus")
        self.assertConfigError(code, messages, switch_errors('"bogus";'))
        self.assertNotIn(USAGE_REQUESTED, messages)


if __name__ == "__main__":
    unittest.main()
