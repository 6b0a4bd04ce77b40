"""The launcher writes its product package to the per-user working folder,
cleans up what older installations left, and ends a file error of the
extraction with the system's error code: with a box that the log repeats in
an interactive run, with the log line alone in a silent one. What another
program of the user can do to the package on its way to the installer (swap
its folder, plant a link at its path) never gets another package installed
or another file written."""

import os
import shutil
import time
import unittest

from harness import (EXTRACTED_PACKAGE, FAMILY_NUMBER, LOCAL_APP_DATA_LOW, MSIRUN_RECORD_KEY,
                     PACKAGES, PRODUCT_RECORD_KEY, TEST_PACKAGES, TOOLS, USER_SHELL_FOLDERS_KEY,
                     WORKING_FOLDER_X64, ScenarioTest)

FAMILY = str(FAMILY_NUMBER)
# The 64-bit launcher runs as a 64-bit process: its working folder ends in _x64.
WORKING_PATH = ["Mox", "Quor", WORKING_FOLDER_X64]
# Mox and Quor hold the install flag too, which refuses the same faults of
# theirs before the package is written. A launcher started by the development
# kit's installer takes no flag: its extraction meets the folders itself.
WITHOUT_FLAG = ["LAUNCHEDFROMQBT=1"]


def remove(path):
    """Removes a file, a link or a folder tree, if there."""
    if os.path.islink(path) or os.path.isfile(path):
        os.remove(path)
    elif os.path.isdir(path):
        for name in os.listdir(path):
            remove(os.path.join(path, name))
        os.rmdir(path)


class ExtractionTest(ScenarioTest):

    def setUp(self):
        super().setUp()
        self.launcher = self.prefix.copy_launcher()
        with open(os.path.join(PACKAGES, "product.msi"), "rb") as f:
            self.product = f.read()

    # --- helpers -----------------------------------------------------------
    def user_data_dir(self):
        return os.path.join(self.prefix.user_dir(), "AppData", "LocalLow")

    def working_folder(self):
        return os.path.join(self.user_data_dir(), *WORKING_PATH)

    def package_path(self):
        return os.path.join(self.working_folder(), EXTRACTED_PACKAGE)

    def package_windows_path(self):
        return "C:\\users\\%s\\AppData\\LocalLow\\%s\\%s" % (
            os.path.basename(self.prefix.user_dir()), "\\".join(WORKING_PATH), EXTRACTED_PACKAGE)

    def base_image(self, cache):
        return os.path.join(self.prefix.drive_c, "ProgramData", "Varkol", "Quor", cache, "baseimage" + FAMILY)

    def hold(self, windows_path):
        holder = self.prefix.hold_file(windows_path)
        self.addCleanup(holder.output_file.close)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        return holder

    def run_launcher(self):
        return self.prefix.run(self.launcher, ["/s"])

    def run_and_answer_error_box(self, args=()):
        """Runs the launcher interactively up to its error box, presses OK;
        returns the box's text and the run's result."""
        process = self.prefix.start(self.launcher, list(args))
        lines = self.prefix.drive("wait=Error@60", "text=65535", "list")
        text = lines[1]
        ok = [l for l in lines if l.startswith("control ") and " class=Button " in l]
        self.assertEqual(1, len(ok), lines)  # an OK button only
        button = ok[0].split()[1]
        self.prefix.drive("wait=Error", "click=" + button, "gone@20")
        return text, self.prefix.finish(process)

    def run_silently_to_failure(self, code, step, file_size_limit=None, args=()):
        """A silent run that fails: it ends by itself, with the code and the
        log line of the failed step and no box (a box nobody answers would
        keep it running until the harness's timeout)."""
        started = time.time()
        result = self.prefix.run(self.launcher, ["/s"] + list(args), timeout=90,
                                 file_size_limit=file_size_limit)
        if code is None:  # whatever the system reports
            self.assertGreater(result.exit_code, 0, result)
            code = result.exit_code
        self.assertEqual(code, result.exit_code, result)
        self.assertLess(time.time() - started, 60)
        records = self.prefix.log_records()
        errors = [r.message for r in records if r.function == "FailWithSystemMessage"]
        self.assertEqual(1, len(errors), [r.message for r in records])
        self.assertTrue(errors[0].startswith("%s failed with error %d: " % (step, code)), errors[0])
        self.assertNotIn("Wrapper exit code", records[-1].message)

    def assertBoxLogged(self, text, step, code):
        self.assertTrue(text.startswith("%s failed with error %d: " % (step, code)), text)
        self.assertGreater(len(text), len("%s failed with error %d: " % (step, code)), text)
        records = self.prefix.log_records()
        errors = [r for r in records if r.level == "ERROR" and r.function == "FailWithSystemMessage"]
        self.assertEqual([text], [r.message for r in errors])
        # The process ended right after the box: no closing record.
        self.assertNotIn("Wrapper exit code", records[-1].message)

    # --- tests -------------------------------------------------------------
    def test_package_is_written_to_the_working_folder_and_replaced_by_a_second_run(self):
        self.assertEqual(0, self.run_launcher().exit_code)
        with open(self.package_path(), "rb") as f:
            self.assertEqual(self.product, f.read())
        self.assertLogMessage("Wrapper: Extract MSI ...")

        with open(self.package_path(), "wb") as f:
            f.write(b"left by another run" * 100000)  # longer than the package
        self.assertEqual(0, self.run_launcher().exit_code)
        with open(self.package_path(), "rb") as f:
            self.assertEqual(self.product, f.read())

    def test_package_held_open_by_another_process_ends_with_error_32(self):
        os.makedirs(self.working_folder())
        self.hold(self.package_windows_path())
        text, result = self.run_and_answer_error_box()
        self.assertEqual(32, result.exit_code)
        self.assertBoxLogged(text, "Installer : Wrapper.CreateFile ", 32)

    def test_silent_file_errors_end_the_run_without_a_box(self):
        def held():
            # By another program, or by another launcher while its installer runs.
            os.makedirs(self.working_folder())
            return self.hold(self.package_windows_path())

        def folder_at_package_path():
            os.makedirs(self.package_path())

        def file_instead_of_folder():
            os.makedirs(self.user_data_dir(), exist_ok=True)
            with open(os.path.join(self.user_data_dir(), "Mox"), "w") as f:
                f.write("not a folder")

        def link_in_path():
            os.makedirs(os.path.join(self.prefix.drive_c, "elsewhere"))
            os.makedirs(os.path.join(self.user_data_dir(), "Mox"))
            os.symlink(os.path.join(self.prefix.drive_c, "elsewhere"),
                       os.path.join(self.user_data_dir(), "Mox", "Quor"))

        cases = [
            ("held", held, 32, "Installer : Wrapper.CreateFile ", []),
            ("not writable", folder_at_package_path, 5, "Installer : Wrapper.CreateFile ", []),
            ("missing folder", file_instead_of_folder, 3, "Installer : Wrapper.CreateFile ",
             WITHOUT_FLAG),
            ("link", link_in_path, 1392, "Installer : Wrapper.CheckPath ", WITHOUT_FLAG),
        ]
        for name, arrange, code, step, args in cases:
            with self.subTest(name):
                for path in (os.path.join(self.user_data_dir(), "Mox"),
                             os.path.join(self.prefix.drive_c, "elsewhere"), self.prefix.log_path()):
                    remove(path)
                holder = arrange()
                self.run_silently_to_failure(code, step, args=args)
                if holder is not None:
                    holder.kill()
                    holder.wait()

    def test_a_full_disk_ends_a_silent_run_with_its_code(self):
        # Files of the launcher's process may grow to 40 KiB: the log fits,
        # the package does not.
        self.assertGreater(len(self.product), 40 * 1024)
        # (Windows reports 112 for a full disk; Wine gives 31 for a file past
        # its size limit.)
        self.run_silently_to_failure(None, "Installer : Wrapper.WriteFile (In small chunks) ",
                                     file_size_limit=40 * 1024)
        # The part written goes with the failed write.
        self.assertEqual([], os.listdir(self.working_folder()))

    def test_stale_base_images_of_this_family_are_removed(self):
        keep = []
        for cache in ("installcache", "installcache_x64"):
            os.makedirs(os.path.dirname(self.base_image(cache)))
            for path in (self.base_image(cache), os.path.join(os.path.dirname(self.base_image(cache)), "baseimage2")):
                with open(path, "w") as f:
                    f.write("stale")
            keep.append(os.path.join(os.path.dirname(self.base_image(cache)), "baseimage2"))

        self.assertEqual(0, self.run_launcher().exit_code)
        self.assertFalse(os.path.exists(self.base_image("installcache")))
        self.assertFalse(os.path.exists(self.base_image("installcache_x64")))
        for path in keep:
            self.assertTrue(os.path.exists(path), path)
        self.assertTrue(os.path.exists(self.package_path()))

    def test_base_image_held_open_ends_the_run_with_1_before_anything_else(self):
        os.makedirs(os.path.dirname(self.base_image("installcache_x64")))
        windows_path = "C:\\ProgramData\\Varkol\\Quor\\installcache_x64\\baseimage" + FAMILY
        self.hold(windows_path)
        result = self.run_launcher()
        self.assertEqual(1, result.exit_code)
        records = self.prefix.log_records()
        messages = [r.message for r in records]
        self.assertTrue(any(m.startswith("DeleteFile(%s) failed with system error 32 " % windows_path)
                            for m in messages), messages)
        caught = [r for r in records if r.message.startswith("Exception with message '")]
        self.assertEqual(1, len(caught), messages)
        self.assertIn("DeleteFile failed", caught[0].message)
        self.assertEqual("WinMain", caught[0].function)
        self.assertEqual("Wrapper exit code: 1", messages[-1])
        self.assertNotIn("Wrapper: Extract MSI ...", messages)
        self.assertFalse(os.path.exists(self.working_folder()))

    def test_base_image_held_open_ends_a_silent_run_without_a_box(self):
        os.makedirs(os.path.dirname(self.base_image("installcache")))
        self.hold("C:\\ProgramData\\Varkol\\Quor\\installcache\\baseimage" + FAMILY)
        started = time.time()
        self.assertEqual(1, self.run_launcher().exit_code)
        self.assertLess(time.time() - started, 60)
        self.assertEqual("Wrapper exit code: 1", self.prefix.log_records()[-1].message)

    def test_swapping_the_working_folder_never_installs_another_package(self):
        # Another program of the user waits until the launcher holds its
        # package, renames a folder of its path and puts another package at
        # the same path. The folders are held too: every rename is refused.
        foreign = os.path.join(self.prefix.drive_c, "foreign.msi")
        shutil.copyfile(os.path.join(TEST_PACKAGES, "msirun.msi"), foreign)
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                swapper = self.prefix.start(os.path.join(TOOLS, "swapfolder.exe"),
                                            [self.package_windows_path(), "C:\\foreign.msi", "60"])
                result = self.run_launcher()
                swapped = self.prefix.finish(swapper)
                self.assertIn(result.exit_code, (0, 1392), (result, swapped.stdout))
                self.assertEqual(2, swapped.exit_code, swapped.stdout)  # every rename refused
                self.assertIn("refused", swapped.stdout)
                self.assertFalse(self.prefix.reg_key_exists(MSIRUN_RECORD_KEY))
                if result.exit_code == 0:
                    self.assertTrue(self.prefix.reg_query(PRODUCT_RECORD_KEY, "Installed"))

    def test_a_link_at_the_package_path_is_replaced_not_written_through(self):
        target = os.path.join(self.prefix.drive_c, "windows", "precious.dll")
        with open(target, "wb") as f:
            f.write(b"precious")
        os.makedirs(self.working_folder())
        for link in (os.link, os.symlink):
            with self.subTest(link=link.__name__):
                remove(self.package_path())
                link(target, self.package_path())
                self.assertEqual(0, self.run_launcher().exit_code)
                with open(target, "rb") as f:
                    self.assertEqual(b"precious", f.read())
                self.assertFalse(os.path.islink(self.package_path()))
                self.assertEqual(1, os.stat(self.package_path()).st_nlink)
                with open(self.package_path(), "rb") as f:
                    self.assertEqual(self.product, f.read())

    def test_no_user_data_folder_ends_as_a_file_error(self):
        # Without the folder the system gives no low local application data
        # folder; nothing may be written relative to the drive's root.
        shutil.rmtree(self.user_data_dir())
        text, result = self.run_and_answer_error_box(WITHOUT_FLAG)
        self.assertEqual(3, result.exit_code)
        self.assertBoxLogged(text, "Installer : Wrapper.CreateFile ", 3)
        messages = [r.message for r in self.prefix.log_records()]
        self.assertTrue(any(m.startswith("SHGetKnownFolderPath(FOLDERID_LocalAppDataLow) failed with ")
                            for m in messages), messages)
        self.assertIn("The package path cannot be formed without a user data folder", messages)
        self.assertFalse(os.path.exists(os.path.join(self.prefix.drive_c, "Mox")))
        self.assertFalse(os.path.exists(self.user_data_dir()))

    def test_long_user_data_folder_ends_as_a_file_error(self):
        # The folder fits the path limit; the package path below it does not.
        name = "L" * 240
        os.makedirs(os.path.join(self.prefix.drive_c, name))
        self.prefix.reg_add(USER_SHELL_FOLDERS_KEY, LOCAL_APP_DATA_LOW, "C:\\" + name, "REG_EXPAND_SZ")
        text, result = self.run_and_answer_error_box(WITHOUT_FLAG)
        self.assertEqual(206, result.exit_code)
        self.assertBoxLogged(text, "Installer : Wrapper.CreateFile ", 206)
        path = "C:\\%s\\%s\\%s" % (name, "\\".join(WORKING_PATH), EXTRACTED_PACKAGE)
        messages = [r.message for r in self.prefix.log_records()]
        self.assertIn("The package path is too long (%d characters, at most 259): %s" % (len(path), path),
                      messages)
        written = [f for _, _, files in os.walk(os.path.join(self.prefix.drive_c, name)) for f in files]
        self.assertEqual([], written)

    def test_working_folder_that_is_a_link_is_refused(self):
        # A link anywhere between the user data folder and the package would
        # send the elevated installation's package somewhere else.
        elsewhere = os.path.join(self.prefix.drive_c, "elsewhere")
        mox = os.path.join(self.user_data_dir(), "Mox")
        for depth in range(1, len(WORKING_PATH) + 1):
            with self.subTest(link=WORKING_PATH[depth - 1]):
                for path in (mox, elsewhere, self.prefix.log_path()):
                    remove(path)
                os.makedirs(elsewhere)
                parent = os.path.join(self.user_data_dir(), *WORKING_PATH[:depth - 1])
                os.makedirs(parent, exist_ok=True)
                os.symlink(elsewhere, os.path.join(parent, WORKING_PATH[depth - 1]))

                text, result = self.run_and_answer_error_box(WITHOUT_FLAG)
                self.assertEqual(1392, result.exit_code)
                self.assertBoxLogged(text, "Installer : Wrapper.CheckPath ", 1392)
                written = [f for _, _, files in os.walk(elsewhere) for f in files]
                self.assertNotIn(EXTRACTED_PACKAGE, written)


if __name__ == "__main__":
    unittest.main()
