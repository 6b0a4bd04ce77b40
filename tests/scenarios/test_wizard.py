"""An interactive installation driven as a user would drive it: the welcome
page, the destination folder page with Back and Next, the cancel question,
and the progress dialog while the package installs."""

import os
import unittest

import subprocess
import time

from harness import (banner_picture, BUILD_DIR, BUILD_NUMBER, PACKAGES, PRODUCT_DIR, PRODUCT_KEY, PRODUCT_PACKAGE_ID,
                     PRODUCT_RECORD_KEY, PRODUCT_VERSION, RUNTIME_KEY, TOOLS, WINDOWS_KEY,
                     WORKING_FOLDER, ScenarioTest)

WELCOME = "Quor Setup - Welcome"
FOLDER = "Quor Setup - Destination Folder"
PROGRESS = "Quor Setup - Progress"
# Below the Program Files of the package's kind: this launcher's package is a
# 64-bit one (the shipped launcher reads its own, 32-bit, view).
DEFAULT_FOLDER = "C:\\Program Files\\Quor\\qpk%s\\" % PRODUCT_VERSION
SCRIPTED = os.path.join(TOOLS, "quor-setup-scripted.exe")
SCREENS = os.path.join(BUILD_DIR, "screenshots")


def controls(lines):
    """The "control ID class=... checked=... text=..." lines of dlgdrive's list, by id."""
    found = {}
    for line in lines:
        if line.startswith("control "):
            found[int(line.split()[1])] = line
    return found


class WizardTest(ScenarioTest):

    def setUp(self):
        super().setUp()
        os.makedirs(SCREENS, exist_ok=True)

    def dialog_titles(self, wait_ms=2000):
        """The titles of the visible dialogs (after a pause for one to appear)."""
        lines = self.prefix.drive("sleep=%d" % wait_ms, "windows")
        return [l.split(" title=", 1)[1] for l in lines
                if l.startswith("window class=#32770 title=")]

    def close_completion_page(self):
        """Closes the page an installation ends on."""
        self.prefix.drive("wait=Quor Setup - Complete@180", "post=2", "gone@20")

    def start(self, *args):
        # What 64-bit Windows keeps in the 32-bit view (a prefix made by the
        # 64-bit Wine alone has no such value there).
        self.prefix.reg_add(WINDOWS_KEY, "ProgramFilesDir", "C:\\Program Files (x86)", view=32)
        return self.prefix.start(self.prefix.copy_launcher(), list(args), timeout=300)

    def test_install_with_the_defaults(self):
        process = self.start()
        lines = self.prefix.drive("wait=%s@90" % WELCOME, "list")
        listed = controls(lines)
        self.assertIn("Welcome to Quor", listed[1016])
        self.assertIn("&Install >", listed[1])
        self.prefix.screenshot(os.path.join(SCREENS, "wizard-welcome.png"))
        self.prefix.drive("wait=" + WELCOME, "post=1", "gone@20")
        # The progress dialog stands while the package installs, then goes.
        self.prefix.drive("wait=%s@60" % PROGRESS)
        self.prefix.screenshot(os.path.join(SCREENS, "wizard-progress.png"))
        self.close_completion_page()
        result = self.prefix.finish(process, timeout=240)
        self.assertNotIn(PROGRESS, self.dialog_titles(0))
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        self.assertEqual(str(BUILD_NUMBER), self.prefix.reg_query(RUNTIME_KEY, "BuildNumber"))
        # The wizard's properties reach the package.
        self.assertEqual("1", self.prefix.reg_query(PRODUCT_RECORD_KEY, "SKIPLICENSE"))
        self.assertEqual("0", self.prefix.reg_query(PRODUCT_RECORD_KEY, "PROG"))
        self.assertEqual("0", self.prefix.reg_query(PRODUCT_RECORD_KEY, "ENDDIALOG"))

    def test_progress_bar_moves_forward_while_the_package_installs(self):
        # A package whose steps take their time: the bar is seen at several
        # positions, never going back, and the dialog repaints meanwhile.
        launcher = self.prefix.copy_launcher()
        self.prefix.replace_resource(launcher, "QUOR_INSTALLER", PRODUCT_PACKAGE_ID,
                                     os.path.join(PACKAGES, "product-slow.msi"))
        self.prefix.reg_add(WINDOWS_KEY, "ProgramFilesDir", "C:\\Program Files (x86)", view=32)
        process = self.prefix.start(launcher, [], timeout=300)
        self.prefix.drive("wait=%s@90" % WELCOME, "post=1", "gone@20")
        watcher = self.prefix.start(os.path.join(TOOLS, "dlgdrive.exe"),
                                    ["wait=%s@60" % PROGRESS, "watchpos=4005@180"], timeout=240)
        self.prefix.drive("wait=%s@60" % PROGRESS)
        shots = []
        for moment in range(3):
            time.sleep(1.5)
            # Kept in the prefix: runs side by side must not share the files.
            shot = os.path.join(self.prefix.path, "progress-%d.png" % moment)
            self.prefix.screenshot(shot)
            shots.append(shot)
        self.close_completion_page()
        result = self.prefix.finish(process, timeout=240)
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        watched = self.prefix.finish(watcher)
        positions = [int(l.split()[1]) for l in watched.stdout.splitlines() if l.startswith("pos ")]
        self.assertEqual(sorted(positions), positions, positions)
        self.assertGreaterEqual(len(set(p for p in positions if p > 0)), 3, positions)
        # The installation succeeded: the bar was seen full before the pages.
        self.assertEqual(1000, positions[-1], positions)
        # What the screen showed differs from moment to moment.
        contents = set()
        for shot in shots:
            with open(shot, "rb") as f:
                contents.add(f.read())
        self.assertEqual(3, len(contents))

    def test_enter_installs_with_the_defaults(self):
        process = self.start()
        self.prefix.drive("wait=%s@90" % WELCOME, "key=13", "gone@20")
        self.close_completion_page()
        result = self.prefix.finish(process, timeout=240)
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        self.assertEqual(str(BUILD_NUMBER), self.prefix.reg_query(RUNTIME_KEY, "BuildNumber"))
        # No folder given, the package's own: the one the destination page
        # shows (test_destination_folder_back_and_next installs there with
        # the box ticked and nothing changed).
        self.assertEqual(DEFAULT_FOLDER, self.prefix.reg_query(PRODUCT_RECORD_KEY, "INSTALLDIR"))
        self.assertEqual(PRODUCT_DIR + "\\", DEFAULT_FOLDER)

    def test_switches_show_each_page_alone(self):
        # Welcome and destination folder end with their buttons; the progress
        # dialog has none and stays until the process ends.
        for switch, title in (("TEST_WELCOME_DIALOG=1", WELCOME), ("TEST_CHANGE_DIALOG=1", FOLDER)):
            process = self.start(switch)
            self.prefix.drive("wait=%s@60" % title, "post=1", "gone@20")
            self.assertEqual(0, self.prefix.finish(process).exit_code)
        process = self.start("TEST_PROGRESS_DIALOG=1")
        lines = self.prefix.drive("wait=%s@60" % PROGRESS, "close", "sleep=1000", "list")
        self.assertTrue(any(l.startswith("control 4005 ") for l in lines), lines)
        self.assertIsNone(process.poll())
        process.kill()
        process.wait()
        process.output_file.close()

    def progress_shot(self, name):
        """A screenshot of the progress page shown on its own."""
        process = self.start("TEST_PROGRESS_DIALOG=1")
        self.prefix.drive("wait=%s@60" % PROGRESS, "sleep=1000")
        shot = os.path.join(self.prefix.path, name)
        self.prefix.screenshot(shot)
        process.kill()
        process.wait()
        process.output_file.close()
        return shot

    @staticmethod
    def share_of_colour(shot, colour, fuzz):
        """The share of the screen's pixels within FUZZ of COLOUR."""
        return float(subprocess.run(
            ["convert", shot, "-fuzz", fuzz, "-fill", "black", "+opaque", colour, "-fill", "white",
             "-opaque", colour, "-format", "%[fx:mean]", "info:"],
            check=True, capture_output=True, text=True).stdout)

    def test_downloaded_banner_takes_the_place_of_the_picture(self):
        banner_dir = os.path.join(self.prefix.user_dir(), "AppData", "LocalLow", "Mox", "Quor",
                                  WORKING_FOLDER)
        os.makedirs(banner_dir)
        banner = os.path.join(banner_dir, "QuorBanner.jpg")
        # A picture of the right size but not this build's: the page keeps
        # its own.
        subprocess.run(["convert", "-size", "466x181", "xc:rgb(255,0,0)", banner], check=True)
        shot = self.progress_shot("progress-foreign.png")
        self.assertEqual(0.0, self.share_of_colour(shot, "rgb(255,0,0)", "10%"))
        # The banner of the user's language, whose digest the build carries,
        # covers about a tenth of the screen in its colours.
        with open(banner, "wb") as f:
            f.write(banner_picture("en"))
        shot = self.progress_shot("progress-banner.png")
        self.assertGreater(self.share_of_colour(shot, "#3D768B", "25%"), 0.05)

    def test_destination_folder_back_and_next(self):
        process = self.start()
        self.prefix.drive("wait=%s@90" % WELCOME, "click=1025", "post=1", "gone@20")
        lines = self.prefix.drive("wait=%s@30" % FOLDER, "text=1034")
        self.assertEqual(DEFAULT_FOLDER, lines[1])
        self.prefix.screenshot(os.path.join(SCREENS, "wizard-folder.png"))
        self.prefix.drive("wait=" + FOLDER, "post=1029", "gone@20")
        # Back: the welcome page again, its box still ticked.
        listed = controls(self.prefix.drive("wait=%s@30" % WELCOME, "list"))
        self.assertIn("checked=1", listed[1025])
        self.prefix.drive("wait=" + WELCOME, "post=1", "gone@20")
        self.prefix.drive("wait=%s@30" % FOLDER, "post=1", "gone@20")
        self.close_completion_page()
        result = self.prefix.finish(process, timeout=240)
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        self.assertEqual(DEFAULT_FOLDER, self.prefix.reg_query(PRODUCT_RECORD_KEY, "INSTALLDIR"))

    def test_a_folder_picked_in_the_browser_gets_the_products_folder(self):
        # The test launcher's browser picks QUOR_PICKED_FOLDER.
        self.prefix.env["QUOR_PICKED_FOLDER"] = "C:\\Apps"
        chosen = "C:\\Apps\\Quor\\qpk%s\\" % PRODUCT_VERSION
        process = self.prefix.start(self.prefix.copy_launcher(source=SCRIPTED), [], timeout=300)
        self.prefix.drive("wait=%s@90" % WELCOME, "click=1025", "post=1", "gone@20")
        self.prefix.drive("wait=%s@30" % FOLDER, "post=1028")
        lines = self.prefix.drive("wait=%s@30" % FOLDER, "sleep=500", "text=1034")
        self.assertEqual(chosen, lines[-1])
        # Back and Install again: the page shows the choice.
        self.prefix.drive("wait=" + FOLDER, "post=1029", "gone@20")
        self.prefix.drive("wait=%s@30" % WELCOME, "post=1", "gone@20")
        lines = self.prefix.drive("wait=%s@30" % FOLDER, "text=1034")
        self.assertEqual(chosen, lines[-1])
        self.prefix.drive("wait=" + FOLDER, "post=1", "gone@20")
        self.close_completion_page()
        result = self.prefix.finish(process, timeout=240)
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        self.assertEqual(chosen, self.prefix.reg_query(PRODUCT_RECORD_KEY, "INSTALLDIR"))
        # The browser started at the folder the page showed.
        self.assertLogMessage("Folder browser starts at " + DEFAULT_FOLDER)
        self.assertLogMessage("Selected Folder: %s\r\n" % chosen)

    def test_cancel_asks_first(self):
        process = self.start()
        self.prefix.drive("wait=%s@90" % WELCOME, "post=2")
        lines = self.prefix.drive("wait=Quor Setup@20", "text=65535", "post=7", "gone@20")  # No
        self.assertEqual("Are you sure you want to cancel Quor %s installation?" % PRODUCT_VERSION,
                         lines[1])
        self.prefix.drive("wait=" + WELCOME, "post=2")
        self.prefix.drive("wait=Quor Setup@20", "post=6", "gone@20")  # Yes
        result = self.prefix.finish(process)
        self.assertEqual(0, result.exit_code)
        self.assertEqual("decline", self.prefix.reg_query(PRODUCT_KEY, "InstallStatus", view=32))
        self.assertFalse(self.prefix.reg_key_exists(RUNTIME_KEY))
        self.assertLogMessage("The user cancelled from Welcome dialog. Exit code: 0")

    def test_german_system_shows_german_pages(self):
        self.prefix.env["LANG"] = "de_DE.UTF-8"
        process = self.start()
        titles = self.dialog_titles(5000)
        self.assertEqual(1, len(titles), titles)
        self.assertNotEqual(WELCOME, titles[0])
        listed = controls(self.prefix.drive("wait=%s@30" % titles[0], "list"))
        self.assertNotIn("&Install >", listed[1])
        self.assertNotIn("Welcome to Quor", listed[1016])
        self.prefix.screenshot(os.path.join(SCREENS, "wizard-welcome-de.png"))
        self.prefix.drive("wait=" + titles[0], "click=1025", "post=1", "gone@20")
        folder = self.dialog_titles()
        self.assertEqual(1, len(folder), folder)
        self.assertNotEqual(FOLDER, folder[0])
        self.prefix.drive("wait=" + folder[0], "post=2")
        # The question comes in German too; Yes ends the run.
        question = [t for t in self.dialog_titles(1000) if t != folder[0]]
        self.assertEqual(1, len(question), question)
        lines = self.prefix.drive("wait=" + question[0], "text=65535", "post=6", "gone@20")
        self.assertNotIn("Are you sure", lines[1])
        self.assertEqual(0, self.prefix.finish(process).exit_code)


if __name__ == "__main__":
    unittest.main()
