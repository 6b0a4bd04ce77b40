"""The launcher writes its product package to the per-user working folder,
cleans up what older installations left, and ends a file error of the
extraction with the system's error code and a box that the log repeats."""

import os
import shutil
import unittest

from harness import PACKAGES, ScenarioTest

VERSION = "9.3.0_17"  # the build's product version (cmake/BuildConstants.cmake)
FAMILY = "3"
PACKAGE = "qpk%s.msi" % VERSION
# The 64-bit launcher runs as a 64-bit process: its working folder ends in _x64.
WORKING_FOLDER = ["Mox", "Quor", "qpk%s_x64" % VERSION]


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
        return os.path.join(self.user_data_dir(), *WORKING_FOLDER)

    def package_path(self):
        return os.path.join(self.working_folder(), PACKAGE)

    def package_windows_path(self):
        return "C:\\users\\%s\\AppData\\LocalLow\\%s\\%s" % (
            os.path.basename(self.prefix.user_dir()), "\\".join(WORKING_FOLDER), PACKAGE)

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

    def run_and_answer_error_box(self):
        """Runs the launcher up to its error box (shown in a silent run too),
        presses OK; returns the box's text and the run's result."""
        process = self.prefix.start(self.launcher, ["/s"])
        lines = self.prefix.drive("wait=Error@60", "text=65535", "list")
        text = lines[1]
        ok = [l for l in lines if l.startswith("control ") and " class=Button " in l]
        self.assertEqual(1, len(ok), lines)  # an OK button only
        button = ok[0].split()[1]
        self.prefix.drive("wait=Error", "click=" + button, "gone@20")
        return text, self.prefix.finish(process)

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

    def test_no_user_data_folder_ends_as_a_file_error(self):
        # Without the folder the system gives no low local application data
        # folder; nothing may be written relative to the drive's root.
        shutil.rmtree(self.user_data_dir())
        text, result = self.run_and_answer_error_box()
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
        self.prefix.reg_add("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                            "{A520A1A4-1780-4FF6-BD18-167343C5AF16}", "C:\\" + name, "REG_EXPAND_SZ")
        text, result = self.run_and_answer_error_box()
        self.assertEqual(206, result.exit_code)
        self.assertBoxLogged(text, "Installer : Wrapper.CreateFile ", 206)
        path = "C:\\%s\\%s\\%s" % (name, "\\".join(WORKING_FOLDER), PACKAGE)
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
        for depth in range(1, len(WORKING_FOLDER) + 1):
            with self.subTest(link=WORKING_FOLDER[depth - 1]):
                for path in (mox, elsewhere, self.prefix.log_path()):
                    remove(path)
                os.makedirs(elsewhere)
                parent = os.path.join(self.user_data_dir(), *WORKING_FOLDER[:depth - 1])
                os.makedirs(parent, exist_ok=True)
                os.symlink(elsewhere, os.path.join(parent, WORKING_FOLDER[depth - 1]))

                text, result = self.run_and_answer_error_box()
                self.assertEqual(1392, result.exit_code)
                self.assertBoxLogged(text, "Installer : Wrapper.CheckPath ", 1392)
                written = [f for _, _, files in os.walk(elsewhere) for f in files]
                self.assertNotIn(PACKAGE, written)


if __name__ == "__main__":
    unittest.main()
