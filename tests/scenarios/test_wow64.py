"""The shipped 32-bit launcher under WOW64: Wine's 32-bit half runs under
QEMU's user-mode emulator (tools/setup), in prefixes cloned from a template
with a full syswow64. Each run costs about a minute, so the scenarios are
few and each checks every branch only the 32-bit launcher takes on its way:
the registry's and the file system's 32-bit views, the working folder
without "_x64", the base images of both architectures, the launcher
copies in both system folders (the real one reached through "Sysnative")
and the policy values of the online options in the 32-bit view.

The runs start no child process: the emulated 32-bit half cannot be
relied on to start one (its CreateProcess fails now and then with
STATUS_ILLEGAL_INSTRUCTION or never returns). So the successful run finds
the carried updater already registered (a disabled updater is installed
too, with DISABLE=1, through msiexec; scenario.updater covers that), and
a crash starts no debugger.

The emulated process also fails on its own now and then while the package
runs: a thread meets "unexpected trap -1" in Wine's own code, then an
assertion of Wine's, and the process ends with exception 0x80000101 or
STATUS_ILLEGAL_INSTRUCTION, or with 0 before its last log record; or it
stops making progress (the launcher's 64-bit build, in the other
scenarios, is bounded by its own time-outs). A thread that meets the trap
as it starts may also stay in it, taking it again and again: what it was
to do never happens. One such thread held a request of the online
services, which the launcher gave up in its time; the run ended with 0 and
its last record, without its ping. Wine's errors of its signal handling
are therefore shown (WINEDEBUG err+seh; the output of a thread that keeps
taking the trap is capped by a limit on the size of the files the run
writes), and a run that met the trap counts as one the emulator ended.
Such a run is made again on a fresh machine, and the test is skipped,
saying so with the last record of each attempt, when every attempt ended
that way.

How long an emulated run takes depends on the machine (harness.emulation):
a run's limit follows the template's emulated start, all runs of this file
share one budget, once a run did not end in its limit without Wine's trap
no other is made for that test (the machine cannot finish one), and a
test whose run does not fit what is left is skipped at once; each skip
gives the figures."""

import glob
import os
import shutil
import unittest

from harness import (AEDEBUG_KEY, BUILD_DIR, BUILD_NUMBER, FAMILY_NUMBER, FULL_VERSION,
                     LAUNCHER32, PACKAGES32, POLICY_KEY, PRODUCT_PACKAGE_ID, PRODUCT_RECORD_KEY,
                     RUNTIME_KEY, SERVICES_KEY, UPDATER_KEY, UPDATER_VERSION, WORKING_FOLDER,
                     WORKING_FOLDER_X64, MakerServices, Prefix, RunTimedOut, ScenarioTest,
                     WOW64_TEMPLATE, Budget, ping_fields)



def emulator_end(code):
    """Whether an emulated process's exit code is an exception Wine ended it
    on (a warning or error status, 0x8... or 0xC...); the launcher exits with
    none: its own codes are small, negative ones included. Met: 0x80000101,
    STATUS_ILLEGAL_INSTRUCTION, STATUS_INVALID_UNWIND_TARGET (once in an
    HTTPS request) and STATUS_BAD_STACK, the same build's next runs ending
    with 0."""
    return (code & 0xFFFFFFFF) >> 28 in (0x8, 0xC)
VERSIONED = os.path.join(BUILD_DIR, "src", "platform")
ATTEMPTS = 4
# What Wine says when its signal handler meets a trap it does not know.
EMULATOR_TRAP = "err:seh:segv_handler Got unexpected trap"
# Far more than the run writes itself (its package and log take a few
# hundred kilobytes); a thread that keeps taking the trap writes its error
# at megabytes a second.
FILE_SIZE_LIMIT = 64 * 1024 * 1024


# The time this file's emulated runs may take, from its first test on.
BUDGET = None


def setUpModule():
    global BUDGET
    BUDGET = Budget()


class Wow64Test(ScenarioTest):
    TEMPLATE = WOW64_TEMPLATE

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        reason = BUDGET.why_not()
        if reason:
            raise unittest.SkipTest(reason)

    def setUp(self):
        super().setUp()
        self.show_signal_errors()

    def show_signal_errors(self):
        self.prefix.env["WINEDEBUG"] = "-all,err+seh"

    def run_launcher(self, launcher):
        # The shipped launcher has no seams: elevated under Wine it would
        # trust no file of the machine (Wine names the running account as
        # every file's owner), so it runs as a standard user's double-click,
        # which trusts that account.
        return self.prefix.run(launcher, ["/s", "AUTO_UPDATE=Disable"], timeout=BUDGET.limit,
                               file_size_limit=FILE_SIZE_LIMIT, standard_user=True)

    def launcher(self):
        """The 32-bit launcher, copied to a machine on which a crashed
        process ends at once (no debugger, which would be a 32-bit child)."""
        for view in (32, 64):
            self.prefix.reg_add(AEDEBUG_KEY, "Debugger", "", view=view)
        return self.prefix.copy_launcher("quor-setup32.exe", source=LAUNCHER32)

    def run_to_its_end(self, run, result=lambda value: value):
        """RUN() on this machine, then on fresh ones while the emulated
        launcher ended on an exception of Wine's, with exit code 0 without
        its closing record, or not in its time; RUN's value (RESULT of it is
        the run's Result). Any other end is the launcher's and is returned
        as it is."""
        ends = []
        for attempt in range(1, ATTEMPTS + 1):
            reason = BUDGET.why_not()
            if reason:
                ends.append("%d: not made, %s" % (attempt, reason))
                break
            timed_out = False
            try:
                value = run()
            except RunTimedOut as e:
                # A thread that keeps taking the trap holds a run forever; a
                # run that did not end without it shows the machine slow.
                trapped = EMULATOR_TRAP in e.stderr
                value, timed_out = None, not trapped
                end = str(e) + (", a thread in Wine's trap" if trapped else "")
            records = self.prefix.log_records()
            if value is not None:
                code = result(value).exit_code
                closed = records and records[-1].message.startswith("Wrapper exit code: ")
                trapped = EMULATOR_TRAP in result(value).stderr
                if not emulator_end(code) and (code != 0 or closed) and not trapped:
                    return value
                end = ("a thread met Wine's unknown trap" if trapped
                       else "exception 0x%08X" % (code & 0xFFFFFFFF) if code
                       else "exit code 0 without its closing record")
            ends.append("%d: %s; last record: %r" % (attempt, end, records[-1] if records else None))
            if timed_out:
                # A run not ended in twice its predicted time and not held
                # by the trap: this machine cannot finish one.
                ends.append("this machine did not finish a run in its limit (%s)" % BUDGET.figures())
                break
            if attempt < ATTEMPTS:
                self.prefix.remove()
                self.prefix = Prefix("%s-%d" % (self.id().split(".")[-1], attempt + 1),
                                     template=self.TEMPLATE)
                self.show_signal_errors()
        self.skipTest("the emulated launcher did not reach its end: %s" % " | ".join(ends))

    def place_copy(self, version, folder, name):
        path = os.path.join(self.prefix.drive_c, "windows", folder, name)
        shutil.copyfile(os.path.join(VERSIONED, "versioned_%s.exe" % version.replace(".", "_")), path)
        return path

    def base_image(self, cache):
        return os.path.join(self.prefix.drive_c, "ProgramData", "Varkol", "Quor", cache,
                            "baseimage%d" % FAMILY_NUMBER)

    def silent_run_on_a_machine_with_leftovers(self):
        images = [self.base_image("installcache"), self.base_image("installcache_x64")]
        for image in images:
            os.makedirs(os.path.dirname(image), exist_ok=True)
            with open(image, "w") as f:
                f.write("stale base image")
        # Launcher copies of earlier versions in the real system folder and
        # in the 32-bit one, and an old copy that stays.
        removed = [self.place_copy("9.0.0.1", "system32", "quor.exe"),
                   self.place_copy("9.0.0.1", "syswow64", "quorw.exe")]
        kept = self.place_copy("7.0.900.1", "system32", "quorws.exe")

        # The carried updater, already installed: its installation would
        # start msiexec (a disabled updater is installed too).
        self.prefix.reg_add(UPDATER_KEY, "AUVersion", UPDATER_VERSION, view=32)

        # The maker's services on loopback, the metrics service among them:
        # the shipped launcher posts its ping over TLS. Everything an emulated
        # process does is many times slower, its requests too.
        with MakerServices() as services:
            services.configure(self.prefix)
            for name in ("OptionsDocument", "CountryLookup", "Banner", "StatusPing",
                         "ServicesGrace"):
                self.prefix.reg_add(SERVICES_KEY, name + "TimeoutMs", "90000", "REG_DWORD",
                                    view=32)
            result = self.run_launcher(self.launcher())
        return images, removed, kept, services, result

    def test_silent_installation_takes_the_32_bit_branches(self):
        images, removed, kept, services, result = self.run_to_its_end(
            self.silent_run_on_a_machine_with_leftovers, lambda value: value[-1])
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        self.assertEqual([("GET", MakerServices.OPTIONS), ("HEAD", "/country"),
                          ("GET", "/banners/QuorBanner_en.jpg"), ("POST", MakerServices.STATUS)],
                         [(r.method, r.path) for r in services.requests], self.prefix.log_text())
        # The ping of a 32-bit process on 64-bit Windows.
        values = dict(ping_fields(services.posts()[0].body.decode("utf-8")))
        self.assertEqual(("32bit", ";qpk|0~32bit"), (values["evar31"], values["products"]))
        self.assertEqual(("i586", "amd64"), (values["evar4"], values["evar5"]))
        # The policy values of a 32-bit process are in the 32-bit view.
        self.assertEqual("DE", self.prefix.reg_query(POLICY_KEY, "Country", view=32))
        self.assertIsNone(self.prefix.reg_query(POLICY_KEY, "Country", view=64))

        # The x86 package, in the 32-bit views.
        self.assertEqual(str(BUILD_NUMBER), self.prefix.reg_query(RUNTIME_KEY, "BuildNumber", view=32))
        self.assertIsNone(self.prefix.reg_query(RUNTIME_KEY, "BuildNumber", view=64))
        self.assertEqual(FULL_VERSION, self.prefix.reg_query(PRODUCT_RECORD_KEY, "Installed", view=32))
        installed = glob.glob(os.path.join(self.prefix.drive_c, "Program Files (x86)", "*",
                                           "qpk*", "release"))
        self.assertEqual(1, len(installed), installed)
        # The working folder of a 32-bit launcher.
        mox = os.path.join(self.prefix.user_dir(), "AppData", "LocalLow", "Mox", "Quor")
        self.assertTrue(os.path.isdir(os.path.join(mox, WORKING_FOLDER)), os.listdir(mox))
        self.assertFalse(os.path.exists(os.path.join(mox, WORKING_FOLDER_X64)))

        records = self.prefix.log_records()
        messages = [r.message for r in records]
        self.assertNotIn("The installer is 64 bit, set bShowVerifyPage = FALSE", messages)
        self.assertIn("AU is not upgradable - Installed version >= the bundled version.\r\n",
                      messages)
        self.assertEqual("Wrapper exit code: 0", messages[-1])
        for image in images:
            self.assertFalse(os.path.exists(image), image)
        for path in removed:
            self.assertFalse(os.path.exists(path), path)
        self.assertTrue(os.path.exists(kept))

    def test_failing_package_gives_1603_and_puts_the_runtime_file_back(self):
        def run():
            launcher = self.launcher()
            self.prefix.replace_resource(launcher, "QUOR_INSTALLER", PRODUCT_PACKAGE_ID,
                                         os.path.join(PACKAGES32, "product-fail.msi"))
            self.prefix.write_runtime_config("AUTO_UPDATE=Enable\nEULA=Disable\n")
            return self.run_launcher(launcher)

        result = self.run_to_its_end(run)
        self.assertEqual(1603, result.exit_code, self.prefix.log_text())
        self.assertEqual("AUTO_UPDATE=Enable\nEULA=Disable\n", self.prefix.read_runtime_config())
        records = self.prefix.log_records()
        self.assertLogMessage("...Restoring config settings", records)
        self.assertEqual("Wrapper exit code: 1603", records[-1].message)
        self.assertIsNone(self.prefix.reg_query(RUNTIME_KEY, "BuildNumber", view=32))
        self.assertIsNone(self.prefix.reg_query(UPDATER_KEY, "AUVersion", view=32))


if __name__ == "__main__":
    unittest.main()
