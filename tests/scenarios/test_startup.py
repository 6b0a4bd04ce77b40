"""The launcher starts, logs and exits with a code that says how far it got."""

import os
import unittest

from harness import LAUNCHER, PRODUCT_PACKAGE_ID, ScenarioTest


class StartupTest(ScenarioTest):

    def test_missing_product_package_exits_with_1(self):
        launcher = self.prefix.copy_launcher()
        self.prefix.replace_resource(launcher, "QUOR_INSTALLER", PRODUCT_PACKAGE_ID)

        result = self.prefix.run(launcher, ["/s"])

        self.assertEqual(1, result.exit_code)
        records = self.prefix.log_records()  # every record whole, or this raises
        self.assertGreaterEqual(len(records), 2)
        self.assertEqual("Wrapper begin...", records[0].message)
        self.assertEqual(("INFO", "AllUtils", "logit"), (records[0].level, records[0].file, records[0].function))
        self.assertEqual("Wrapper exit code: 1", records[-1].message)
        self.assertEqual("INFO", records[-1].level)
        for record in records:
            self.assertEqual("quor-setup.exe", record.module)
            self.assertEqual(records[0].pid, record.pid)
        self.assertLogMessage("Running offline QPK wrapper with command line=</s>", records)
        self.assertLogMessage("Wrapper: Extract MSI ...", records)

    def test_records_of_two_runs_are_appended(self):
        launcher = self.prefix.copy_launcher()
        self.prefix.replace_resource(launcher, "QUOR_INSTALLER", PRODUCT_PACKAGE_ID)
        self.prefix.run(launcher, ["/s"])
        first = len(self.prefix.log_records())
        self.prefix.run(launcher, ["/s", "second"])
        records = self.prefix.log_records()
        self.assertEqual(2, sum(1 for r in records if r.message == "Wrapper begin..."))
        self.assertGreater(len(records), first)
        self.assertNotEqual(records[0].pid, records[-1].pid)

    def test_launcher_is_a_static_gui_program(self):
        with open(LAUNCHER, "rb") as f:
            image = f.read()
        pe = int.from_bytes(image[0x3C:0x40], "little")
        self.assertEqual(b"PE\0\0", image[pe:pe + 4])
        machine = int.from_bytes(image[pe + 4:pe + 6], "little")
        self.assertEqual(0x8664, machine)
        optional = pe + 24
        subsystem = int.from_bytes(image[optional + 68:optional + 70], "little")
        self.assertEqual(2, subsystem)  # IMAGE_SUBSYSTEM_WINDOWS_GUI
        for runtime in (b"libstdc++-6.dll", b"libgcc_s_seh-1.dll", b"libwinpthread-1.dll"):
            self.assertNotIn(runtime, image)


if __name__ == "__main__":
    unittest.main()
