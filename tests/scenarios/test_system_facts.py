"""What the launcher learns about the machine before it installs anything."""

import unittest

from harness import PRODUCT_PACKAGE_ID, UPDATER_KEY, ScenarioTest

NO_AU = "No Old AU Version found"


class SystemFactsTest(ScenarioTest):

    def run_until_extraction(self):
        """Runs a launcher without its package: the run ends at the extraction, after the checks."""
        launcher = self.prefix.copy_launcher()
        self.prefix.replace_resource(launcher, "QUOR_INSTALLER", PRODUCT_PACKAGE_ID)
        result = self.prefix.run(launcher, ["/s"])
        self.assertEqual(1, result.exit_code)
        return [r.message for r in self.prefix.log_records()]

    def test_updater_version_is_read_from_the_32_bit_view(self):
        self.prefix.reg_add(UPDATER_KEY, "AUVersion", "2.8.0.0", view=32)
        messages = self.run_until_extraction()
        self.assertFalse([m for m in messages if m.startswith(NO_AU)], messages)

    def test_updater_version_of_the_64_bit_view_is_not_the_updaters(self):
        self.prefix.reg_add(UPDATER_KEY, "AUVersion", "2.8.0.0", view=64)
        messages = self.run_until_extraction()
        self.assertTrue([m for m in messages if m.startswith(NO_AU)], messages)

    def test_the_64_bit_launcher_knows_it_runs_as_a_64_bit_process(self):
        messages = self.run_until_extraction()
        self.assertIn("The installer is 64 bit, set bShowVerifyPage = FALSE", messages)
        self.assertNotIn("This is an unsupported operationg system.", messages)


if __name__ == "__main__":
    unittest.main()
