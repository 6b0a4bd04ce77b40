"""Starting programs as the desktop user, and the launcher's dealings with
browsers: the restart the package requests, the verification page, the
default browser, and which browsers are installed.

The operations run in browserops.exe, which calls the launcher's own code
and writes the launcher's log. The browsers are testbrowser.exe copied under
browser names: each records its starts in "<its path>.starts"; the stubborn
variant ignores WM_CLOSE. Nothing here changes a result of the launcher, so
every failure is a log line and a false answer."""

import glob
import os
import re
import shutil
import time
import unittest

from harness import PRODUCT_KEY, TOOLS, VERIFY_PAGE_URL, ScenarioTest

BROWSEROPS = os.path.join(TOOLS, "browserops.exe")

IE = "C:\\Browsers\\IE\\iexplore.exe"
FIREFOX = "C:\\Browsers\\Firefox\\firefox.exe"
CHROME = "C:\\Browsers\\Chrome\\chrome.exe"
DEFAULT = "C:\\Browsers\\Default\\browser.exe"

APP_PATHS = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths"
IE_REGISTRATION = '[%s\\IEXPLORE.EXE]\n@="%s"\n' % (APP_PATHS, IE.replace("\\", "\\\\"))
FIREFOX_REGISTRATION = """
[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mozilla\\Mozilla Firefox]
"CurrentVersion"="115.0 (x64 en-US)"
[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mozilla\\Mozilla Firefox\\115.0 (x64 en-US)\\Main]
"Install Directory"="C:\\\\Browsers\\\\Firefox"
"""
CHROME_REGISTRATION = '[%s\\chrome.exe]\n"path"="C:\\\\Browsers\\\\Chrome"\n' % APP_PATHS
HTML_ASSOCIATION = """
[HKEY_LOCAL_MACHINE\\Software\\Classes\\.html]
@="QuorTestHTML"
[HKEY_LOCAL_MACHINE\\Software\\Classes\\QuorTestHTML\\shell\\open\\command]
@="\\"C:\\\\Browsers\\\\Default\\\\browser.exe\\" \\"%1\\""
"""


class BrowserScenario(ScenarioTest):
    def install_browser(self, path, stubborn=False):
        host = self.prefix.host_path(path)
        os.makedirs(os.path.dirname(host), exist_ok=True)
        source = "testbrowser-stubborn.exe" if stubborn else "testbrowser.exe"
        shutil.copyfile(os.path.join(TOOLS, source), host)
        starts = host + ".starts"
        if os.path.exists(starts):
            os.remove(starts)

    def starts(self, path):
        """The recorded starts of a browser: dicts with pid, user and args."""
        try:
            with open(self.prefix.host_path(path) + ".starts", encoding="utf-8") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        found = []
        for line in lines:
            m = re.match(r"pid=(\d+) user=(.*?) args=(.*)$", line)
            found.append({"pid": int(m.group(1)), "user": m.group(2), "args": m.group(3)})
        return found

    def wait_for_starts(self, path, count=1, timeout=60):
        deadline = time.time() + timeout
        while len(self.starts(path)) < count:
            if time.time() > deadline:
                self.fail("%s was started %d times, not %d" % (path, len(self.starts(path)), count))
            time.sleep(0.1)
        return self.starts(path)

    def run_browser(self, path):
        """Starts an installed browser stand-in; returns its process and pid."""
        before = len(self.starts(path))
        process = self.prefix.start(path, ["--window"], timeout=120)
        return process, self.wait_for_starts(path, before + 1)[-1]["pid"]

    @staticmethod
    def end(process):
        process.kill()
        process.wait()
        process.output_file.close()

    def ops(self, *args):
        return self.prefix.run(BROWSEROPS, list(args)).exit_code

    def messages(self):
        return [r.message for r in self.prefix.log_records()]

    def desktop_starts_in_log(self):
        """The shortcuts handed to Explorer, in order."""
        return [m for m in self.messages()
                if re.match(r'Executor\.exec\(\): "C:\\windows\\(system32\\)?explorer\.exe" ', m)]


class DesktopUserTest(BrowserScenario):
    PROGRAM = "C:\\Browsers\\Tool\\tool.exe"

    def varkol(self, *names):
        return self.prefix.host_path("\\".join(("C:\\ProgramData\\Varkol",) + names))

    def test_the_program_runs_through_the_shell_and_the_shortcut_goes(self):
        self.install_browser(self.PROGRAM)
        arguments = '--exit "two words" "quote \\"inside\\"" \u00e9t\u00e9'
        self.assertEqual(0, self.ops("desktop-user", '"%s"' % self.PROGRAM, arguments))
        self.assertEqual(arguments, self.wait_for_starts(self.PROGRAM)[0]["args"])
        shells = self.desktop_starts_in_log()
        self.assertEqual(1, len(shells))
        self.assertRegex(shells[0], r'"C:\\ProgramData\\Varkol\\tmpinstall\\quortmp-[0-9a-f]{8}\.lnk"$')
        self.assertTrue(os.path.isdir(self.varkol()))
        self.assertEqual([], os.listdir(self.varkol()), "the work folder and shortcut are removed")
        self.assertIn("Entering ExecProcessAsDesktopUser", self.messages())

    def test_a_work_folder_someone_else_made_is_left_alone(self):
        """Any user can make these folders before the launcher runs: one that
        is a link, or belongs to another account, is never written to."""
        self.install_browser(self.PROGRAM)
        target = self.prefix.host_path("C:\\Elsewhere")
        cases = [
            ("tmpinstall of another owner", "tmpinstall", "owner",
             r"C:\\ProgramData\\Varkol\\tmpinstall-[0-9a-f]{8}\\quortmp-[0-9a-f]{8}\.lnk"),
            ("tmpinstall a link", "tmpinstall", "link",
             r"C:\\ProgramData\\Varkol\\tmpinstall-[0-9a-f]{8}\\quortmp-[0-9a-f]{8}\.lnk"),
            ("Varkol a link", None, "link",
             r"C:\\ProgramData\\Varkol-tmpinstall\\quortmp-[0-9a-f]{8}\.lnk"),
            ("Varkol of another owner", None, "owner",
             r"C:\\ProgramData\\Varkol-tmpinstall\\quortmp-[0-9a-f]{8}\.lnk"),
        ]
        for label, name, kind, expected in cases:
            with self.subTest(label):
                for path in (self.varkol(), target):
                    if os.path.islink(path):
                        os.remove(path)
                    elif os.path.isdir(path):
                        shutil.rmtree(path)
                os.makedirs(target)
                planted = self.varkol(name) if name else self.varkol()
                os.makedirs(os.path.dirname(planted), exist_ok=True)
                if kind == "link":
                    os.symlink(target, planted)
                else:
                    os.makedirs(planted)
                    os.chown(planted, 4242, 4242)
                    os.chmod(planted, 0o777)
                log_size = len(self.messages())
                before = len(self.starts(self.PROGRAM))
                self.assertEqual(0, self.ops("desktop-user", self.PROGRAM, "--exit " + label))
                self.assertEqual("--exit " + label, self.wait_for_starts(self.PROGRAM, before + 1)[-1]["args"])
                self.assertRegex(self.desktop_starts_in_log()[-1], expected + '"$')
                new = self.messages()[log_size:]
                self.assertTrue(any(" is not used: " in m for m in new), new)
                self.assertEqual([], os.listdir(target), "nothing is written through a link")
                if kind == "owner":
                    self.assertEqual([], os.listdir(planted))
                    self.assertEqual(4242, os.stat(planted).st_uid)
                leftovers = [n for n in os.listdir(self.prefix.host_path("C:\\ProgramData"))
                             if n.startswith("Varkol-")]
                if os.path.isdir(self.varkol()) and not os.path.islink(self.varkol()):
                    leftovers += [n for n in os.listdir(self.varkol()) if n.startswith("tmpinstall-")]
                self.assertEqual([], leftovers, "the folder used instead is removed")
                shutil.rmtree(self.prefix.host_path("C:\\ProgramData\\Varkol-tmpinstall"), ignore_errors=True)

    def test_unusable_programs_are_refused(self):
        for application in ("", "   ", "tool.exe", "Browsers\\Tool\\tool.exe"):
            with self.subTest(application=application):
                self.assertEqual(1627, self.ops("desktop-user", application, "--exit"))
        self.assertIn("ExecProcessAsDesktopUser: appPath is empty", self.messages())
        self.assertEqual([], self.desktop_starts_in_log())


class RestartTest(BrowserScenario):
    def setUp(self):
        super().setUp()
        self.install_browser(IE)
        self.install_browser(FIREFOX)
        self.prefix.reg_import(IE_REGISTRATION + FIREFOX_REGISTRATION)

    def requests(self, view=32, ie=None, firefox=None):
        text = "[%s]\n" % PRODUCT_KEY.reg_file(view)
        for name, data in (("IERESTART", ie), ("FIREFOXRESTART", firefox)):
            if data is not None:
                text += '"%s"=%s\n' % (name, data)
        self.prefix.reg_import(text)

    def request_left(self, name, view=32):
        return self.prefix.reg_query(PRODUCT_KEY, name, view=view) is not None

    def test_no_request_closes_and_starts_nothing(self):
        process, _ = self.run_browser(FIREFOX)
        # A request of another type than text is no request.
        self.requests(ie="dword:00000001")
        self.assertEqual(0, self.ops("--as-32-bit", "restart"))
        self.assertIsNone(process.poll(), "the running browser is left alone")
        self.assertEqual([], self.desktop_starts_in_log())
        self.assertTrue(self.request_left("IERESTART"))
        self.assertIn("Registry Value not of type REG_SZ: 1629", self.messages())
        self.end(process)

    def test_an_internet_explorer_request_starts_it_on_the_verification_page(self):
        self.requests(ie='"1"')
        self.assertEqual(1, self.ops("--as-32-bit", "restart"))
        self.assertFalse(self.request_left("IERESTART"))
        self.assertEqual('"%s"' % VERIFY_PAGE_URL, self.wait_for_starts(IE)[0]["args"])
        self.assertEqual([], self.starts(FIREFOX))
        for line in ("The IE browser will be closed", "The IE browser will be restarted", "Restart IE"):
            self.assertIn(line, self.messages())

    def test_both_requests_close_both_browsers_and_start_them_again(self):
        """Internet Explorer here ignores WM_CLOSE and is terminated after
        five seconds; Firefox closes when asked and is started again first,
        Internet Explorer last."""
        self.install_browser(IE, stubborn=True)
        ie, ie_pid = self.run_browser(IE)
        firefox, firefox_pid = self.run_browser(FIREFOX)
        self.requests(ie='"1"', firefox='"1"')
        self.assertEqual(1, self.ops("--as-32-bit", "restart"))
        self.assertEqual(0, self.prefix.finish(ie, timeout=30).exit_code, "terminated with exit code 0")
        self.assertEqual(0, self.prefix.finish(firefox, timeout=30).exit_code)
        self.assertFalse(self.request_left("IERESTART"))
        self.assertFalse(self.request_left("FIREFOXRESTART"))
        firefox_starts = self.wait_for_starts(FIREFOX, 2)
        ie_starts = self.wait_for_starts(IE, 2)
        self.assertEqual("-new-window \"%s\"" % VERIFY_PAGE_URL, firefox_starts[1]["args"])
        self.assertEqual('"%s"' % VERIFY_PAGE_URL, ie_starts[1]["args"])
        self.assertNotIn(firefox_starts[1]["pid"], (ie_pid, firefox_pid))
        order = [m for m in self.messages() if m in (
            "The IE browser will be closed", "The Firefox browser will be closed",
            "The Firefox browser will be restarted", "The IE browser will be restarted")]
        self.assertEqual(["The IE browser will be closed", "The Firefox browser will be closed",
                          "The Firefox browser will be restarted", "The IE browser will be restarted"], order)
        shells = self.desktop_starts_in_log()
        self.assertEqual(2, len(shells), "both started as the desktop user, Firefox first")

    def test_a_64_bit_launcher_deletes_the_requests_where_it_read_them_and_closes_nothing(self):
        process, _ = self.run_browser(FIREFOX)
        # The request exists only in the 32-bit view: read there, deleted there.
        self.requests(firefox='"1"')
        self.assertEqual(0, self.ops("restart"))
        self.assertFalse(self.request_left("FIREFOXRESTART", view=32))
        self.assertIsNone(process.poll())
        self.assertEqual([], self.desktop_starts_in_log())
        self.requests(view=64, ie='"1"')
        self.assertEqual(0, self.ops("restart"))
        self.assertFalse(self.request_left("IERESTART", view=64))
        self.end(process)

    def test_closing_answers_how_the_process_ended(self):
        self.install_browser("C:\\Browsers\\Stubborn\\stubborn.exe", stubborn=True)
        polite, polite_pid = self.run_browser(FIREFOX)
        stubborn, stubborn_pid = self.run_browser("C:\\Browsers\\Stubborn\\stubborn.exe")
        self.assertEqual(1, self.ops("close-pid", str(polite_pid)))
        self.assertEqual(2, self.ops("close-pid", str(stubborn_pid)))
        self.assertEqual(0, self.ops("close-pid", "999999"))
        self.prefix.finish(polite, timeout=30)
        self.prefix.finish(stubborn, timeout=30)


class LaunchByNameTest(BrowserScenario):
    def test_firefox_is_found_through_its_registration(self):
        cases = [
            ("Mozilla Firefox", "115.0 (x64 en-US)", True),
            ("Minefield", "3.7a1pre", True),
            ("Mozilla Firefox", "0.9", False),
        ]
        self.install_browser(FIREFOX)
        for product, version, started in cases:
            with self.subTest(product=product, version=version):
                self.prefix.reg_import("""
[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Mozilla]
[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mozilla\\%s]
"CurrentVersion"="%s"
[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mozilla\\%s\\%s\\Main]
"Install Directory"="C:\\\\Browsers\\\\Firefox"
""" % (product, version, product, version))
                before = len(self.desktop_starts_in_log())
                self.assertEqual(0, self.ops("firefox"))
                self.assertEqual(before + (1 if started else 0), len(self.desktop_starts_in_log()))
        self.assertEqual(2, len(self.wait_for_starts(FIREFOX, 2)))

    def test_chrome_starts_as_the_desktop_user_on_the_verification_page(self):
        self.install_browser(CHROME)
        self.assertEqual(0, self.ops("chrome"))
        self.assertIn("LaunchChrome(): Failed to find Chrome.exe path: 2", self.messages())
        self.prefix.reg_import(CHROME_REGISTRATION)
        self.assertEqual(1, self.ops("chrome"))
        self.assertEqual('-new-window "%s"' % VERIFY_PAGE_URL, self.wait_for_starts(CHROME)[0]["args"])
        self.assertEqual(1, len(self.desktop_starts_in_log()))

    def test_internet_explorer_needs_its_program_value(self):
        self.install_browser(IE)
        self.prefix.reg_import('[%s\\IEXPLORE.EXE]\n@=""\n' % APP_PATHS)
        self.assertEqual(0, self.ops("ie"))
        self.assertIn("LaunchIE ---- failed to get value of the IExplore.exe string ---- ", self.messages())
        self.prefix.reg_import("[-%s\\IEXPLORE.EXE]\n" % APP_PATHS)
        self.assertEqual(0, self.ops("ie"))
        self.assertIn("LaunchIE ---- failed to open version IExplore key ---- ", self.messages())
        self.assertEqual([], self.desktop_starts_in_log())
        self.prefix.reg_import(IE_REGISTRATION)
        self.assertEqual(0, self.ops("ie"))
        self.assertEqual('"%s"' % VERIFY_PAGE_URL, self.wait_for_starts(IE)[0]["args"])


class DefaultBrowserTest(BrowserScenario):
    def probe_files(self):
        return glob.glob(os.path.join(self.prefix.temp_dir(), "vex*.html"))

    def test_no_program_for_html_files(self):
        self.assertEqual(0, self.ops("launch-default", "https://h.example/"))
        messages = self.messages()
        self.assertTrue(any(m.startswith("FindExecutable failed with ") for m in messages), messages)
        self.assertTrue(any(m.endswith("cannot find default browser") for m in messages), messages)
        self.assertEqual([], self.probe_files())
        self.assertEqual([], self.desktop_starts_in_log())

    def test_addresses_reach_the_default_browser_as_one_argument(self):
        self.install_browser(DEFAULT)
        self.prefix.reg_import(HTML_ASSOCIATION)
        result = self.prefix.run(BROWSEROPS, ["default-path"])
        self.assertEqual(0, result.exit_code)
        self.assertIn(DEFAULT.lower(), result.stdout.lower())
        cases = [
            ("https://h.example/a?b=1&c=2", '"https://h.example/a?b=1&c=2"'),
            ("http://h.example/", '"http://h.example/"'),
            ('https://h.example/a b" --kiosk "c', '"https://h.example/a%20b%22%20--kiosk%20%22c"'),
            ("file:///C:/windows/system32/notepad.exe", None),
            ("C:\\windows\\system32\\notepad.exe", None),
            ("--kiosk", None),
        ]
        count = 0
        for address, argument in cases:
            with self.subTest(address=address):
                self.assertEqual(1 if argument else 0, self.ops("launch-default", address))
                if argument:
                    count += 1
                    self.assertEqual(argument, self.wait_for_starts(DEFAULT, count)[-1]["args"])
                self.assertEqual(count, len(self.desktop_starts_in_log()))
                self.assertEqual([], self.probe_files())
        self.assertTrue(any("not an http or https address: 'file:///" in m for m in self.messages()))


class InstalledBrowsersTest(BrowserScenario):
    def test_installed_browsers_in_both_views(self):
        self.prefix.reg_import("""
[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Clients\\StartMenuInternet\\IEXPLORE.EXE]
[HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\StartMenuInternet\\FIREFOX.EXE]
[HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\StartMenuInternet\\google chrome beta]
[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Clients\\StartMenuInternet\\Chromium]
""")
        cases = [(0, "32", 1), (0, "64", 0), (1, "64", 1), (1, "32", 0), (2, "64", 1), (2, "32", 0), (3, "64", 0)]
        for browser, view, installed in cases:
            with self.subTest(browser=browser, view=view):
                self.assertEqual(installed, self.ops("installed", str(browser), view))
        self.assertTrue(any("unexpected browserId" in m and m.startswith("Exception with message")
                            for m in self.messages()), self.messages())


if __name__ == "__main__":
    unittest.main()
