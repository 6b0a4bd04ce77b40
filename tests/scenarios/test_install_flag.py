"""The install flag keeps two launchers apart: of two started at the same
moment exactly one installs, and the other ends with -1 having changed
nothing; a flag another program holds ends the run with -1 (with a box in
an interactive run); a flag a crashed launcher left behind is removed and
does not block the run; and a run over the same build takes the reinstall
path. The flag's folders are refused when they are links."""

import os
import unittest

from harness import (BUILD_NUMBER, FULL_VERSION, PRODUCT_CODE, PRODUCT_DIR, PRODUCT_RECORD_KEY,
                     PRODUCT_VERSION, RUNTIME_KEY, ScenarioTest)

IN_PROGRESS = ("Another Quor installation is in progress. You must complete that installation "
               "before you can run this installer.")
IN_PROGRESS_CAPTION = "Quor Install in Progress"
IN_PROGRESS_TEXT = ("Another Quor installation is in progress. \nYou must complete that "
                    "installation before \nyou can run this installer.")


class InstallFlagTest(ScenarioTest):

    def flag_folder(self):
        return os.path.join(self.prefix.user_dir(), "AppData", "LocalLow", "Mox", "Quor")

    def flag_windows_path(self):
        return "C:\\users\\%s\\AppData\\LocalLow\\Mox\\Quor\\QUOR_INSTALL_FLAG" % (
            os.path.basename(self.prefix.user_dir()))

    def assertProductComplete(self):
        self.assertEqual(str(BUILD_NUMBER), self.prefix.reg_query(RUNTIME_KEY, "BuildNumber"))
        self.assertEqual(FULL_VERSION, self.prefix.reg_query(PRODUCT_RECORD_KEY, "Installed"))
        for name in (r"\release", r"\bin\readme.txt"):
            self.assertTrue(os.path.isfile(self.prefix.host_path(PRODUCT_DIR + name)), name)

    def test_two_launchers_started_together_install_once(self):
        first = self.prefix.copy_launcher("first.exe")
        second = self.prefix.copy_launcher("second.exe")
        runs = [self.prefix.start(program, ["/s"]) for program in (first, second)]
        codes = sorted(self.prefix.finish(run).exit_code for run in runs)
        self.assertEqual([-1, 0], codes, self.prefix.log_text())
        messages = [r.message for r in self.prefix.log_records()]
        # The one that lost either found the flag held, or lost the race to create it.
        refusals = [m for m in messages
                    if m == IN_PROGRESS or m == "Fail to set installation flag, ErrorCode is 80"]
        self.assertEqual(1, len(refusals), messages)
        self.assertEqual(1, messages.count("Wrapper: Execute MSI ..."), messages)
        self.assertFalse(any("/x " + PRODUCT_CODE in m for m in messages), messages)
        self.assertProductComplete()
        self.assertFalse(os.path.exists(os.path.join(self.flag_folder(), "QUOR_INSTALL_FLAG")))

    def test_flag_held_by_another_program_ends_the_run(self):
        os.makedirs(self.flag_folder())
        holder = self.prefix.hold_file(self.flag_windows_path(), seconds=120)
        self.addCleanup(holder.output_file.close)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)

        result = self.prefix.run(self.prefix.copy_launcher(), ["/s"])
        self.assertEqual(-1, result.exit_code)
        records = self.prefix.log_records()
        self.assertLogMessage(IN_PROGRESS, records)
        self.assertNotIn("Wrapper: Extract MSI ...", [r.message for r in records])
        self.assertFalse(self.prefix.reg_key_exists(RUNTIME_KEY))

        process = self.prefix.start(self.prefix.copy_launcher(), [])
        lines = self.prefix.drive("wait=%s@60" % IN_PROGRESS_CAPTION, "text=65535", "list")
        self.assertEqual(IN_PROGRESS_TEXT.replace("\n", "\\n"), lines[1])
        buttons = [l.split()[1] for l in lines if l.startswith("control ") and " class=Button " in l]
        self.assertEqual(1, len(buttons), lines)
        self.prefix.drive("wait=" + IN_PROGRESS_CAPTION, "click=" + buttons[0], "gone@20")
        self.assertEqual(-1, self.prefix.finish(process).exit_code)

    def test_flag_left_by_a_crashed_launcher_does_not_block(self):
        os.makedirs(self.flag_folder())
        flag = os.path.join(self.flag_folder(), "QUOR_INSTALL_FLAG")
        with open(flag, "w") as f:
            f.write("left behind")
        result = self.prefix.run(self.prefix.copy_launcher(), ["/s"])
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        self.assertFalse(os.path.exists(flag))
        self.assertProductComplete()

    def test_same_build_twice_takes_the_reinstall_path(self):
        launcher = self.prefix.copy_launcher()
        self.assertEqual(0, self.prefix.run(launcher, ["/s"]).exit_code)
        os.remove(self.prefix.log_path())
        result = self.prefix.run(launcher, ["/s"])
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        messages = [r.message for r in self.prefix.log_records()]
        self.assertIn("QPK with same version %s exists on the system" % PRODUCT_VERSION, messages)
        self.assertIn("Existing build: %d is same/older than current build: %d"
                      % (BUILD_NUMBER, BUILD_NUMBER), messages)
        self.assertIn('Executor.exec(): "C:\\windows\\system32\\msiexec.exe" /x %s /qn' % PRODUCT_CODE,
                      messages)
        # The second look finds it gone, and the package runs again.
        self.assertEqual(1, messages.count("No same version QPK exists"), messages)
        self.assertIn("Wrapper: Execute MSI ...", messages)
        self.assertProductComplete()

    def test_flag_folder_that_is_a_link_is_refused(self):
        # An elevated launcher must not be steered into deleting or creating
        # files elsewhere through a link in the user's own profile.
        elsewhere = os.path.join(self.prefix.drive_c, "elsewhere")
        local_low = os.path.join(self.prefix.user_dir(), "AppData", "LocalLow")
        for link in (["Mox"], ["Mox", "Quor"]):
            with self.subTest(link="\\".join(link)):
                self.prefix.remove()
                self.prefix = type(self.prefix)(self.id().split(".")[-1])
                os.makedirs(elsewhere)
                with open(os.path.join(elsewhere, "QUOR_INSTALL_FLAG"), "w") as f:
                    f.write("not the launcher's to delete")
                os.makedirs(os.path.join(local_low, *link[:-1]), exist_ok=True)
                os.symlink(elsewhere, os.path.join(local_low, *link))

                result = self.prefix.run(self.prefix.copy_launcher(), ["/s"])
                self.assertEqual(-1, result.exit_code, self.prefix.log_text())
                self.assertEqual(["QUOR_INSTALL_FLAG"], os.listdir(elsewhere))
                messages = [r.message for r in self.prefix.log_records()]
                self.assertIn("Fail to get the file path for Quor install flag ", messages)
                self.assertNotIn("Wrapper: Extract MSI ...", messages)


if __name__ == "__main__":
    unittest.main()
