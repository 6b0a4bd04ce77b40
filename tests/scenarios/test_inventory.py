"""The inventory of installed runtimes and the choice of the out-of-date
ones: old runtimes of both bitnesses installed by their packages, the
launcher's own product installed by the launcher, and the latest-version
document served over HTTPS on loopback at the configured address."""

import os
import unittest

from harness import (FULL_VERSION, LATEST_VERSIONS, OLDER_UPDATE_FULL_VERSION,
                     OLDER_UPDATE_PACKAGE, SERVICES_KEY, TEST_PACKAGES, TOOLS, Answer,
                     ScenarioTest, ScriptedServer, windows_path)

NETOPS = os.path.join(TOOLS, "netops.exe")
OLD_RUNTIMES = ["oldruntime-1.8.0_191-x86.msi", "oldruntime-1.8.0_191-x64.msi",
                "oldruntime-1.7.0_80-x86.msi", OLDER_UPDATE_PACKAGE]


class InventoryTest(ScenarioTest):
    def netops(self, *args):
        result = self.prefix.run(NETOPS, list(args))
        return result.exit_code, [l.strip() for l in result.stdout.splitlines()
                                  if l.strip() and not l.startswith("exit code")]

    def install_old_runtimes(self):
        for package in OLD_RUNTIMES:
            path = os.path.abspath(os.path.join(TEST_PACKAGES, package))
            result = self.prefix.run("C:\\windows\\system32\\msiexec.exe",
                                     ["/i", windows_path(path), "/qn"])
            self.assertEqual(0, result.exit_code, package)

    def configure_document(self, url):
        self.prefix.reg_import('[%s]\n"LatestVersionURL"="%s"\n'
                               % (SERVICES_KEY.reg_file(view=32), url))

    def test_old_versions_are_found_and_classified_never_the_launchers_own(self):
        self.prefix.trust_test_ca()
        self.install_old_runtimes()
        self.assertEqual(0, self.prefix.run(self.prefix.copy_launcher(), ["/s", "AUTO_UPDATE=Disable"]).exit_code)
        code, inventory = self.netops("inventory")
        self.assertEqual(0, code)
        self.assertEqual(sorted(["1.8.0_191-b12/32", "1.7.0_80-b15/32", "1.8.0_191-b12/64",
                                 OLDER_UPDATE_FULL_VERSION + "/64", FULL_VERSION + "/64"]),
                         sorted(inventory))
        # Each view in the order the registry lists it, the 32-bit view first.
        self.assertEqual(["1.7.0_80-b15/32", "1.8.0_191-b12/32"], inventory[:2])

        with ScriptedServer({"/applet/quorLatestVersion.xml": Answer(200, LATEST_VERSIONS)}) as server:
            self.configure_document(server.url("/applet/quorLatestVersion.xml"))
            code, found = self.netops("outofdate")
            self.assertEqual(0, code, found)
            self.assertEqual(["1.7.0_80-b15/32*", "1.8.0_191-b12/32", "1.8.0_191-b12/64",
                              OLDER_UPDATE_FULL_VERSION + "/64*"], found)
            self.assertEqual("QuorScrub", server.requests[-1].headers.get("User-Agent"))
            self.assertEqual(("GET", "/applet/quorLatestVersion.xml"),
                             (server.requests[-1].method, server.requests[-1].path))

    def test_a_failed_download_ends_the_classification(self):
        self.prefix.trust_test_ca()
        with ScriptedServer({"/gone.xml": Answer(404),
                             "/broken.xml": Answer(200, b"<qpkVersions><family id=\"1.8.0\">"
                                                        b"<baselineVersion>1.8 </baselineVersion>"
                                                        b"</family></qpkVersions>")}) as server:
            self.configure_document(server.url("/gone.xml"))
            self.assertEqual((1, ["error=Http error, status: 404"]), self.netops("outofdate"))
            self.configure_document(server.url("/broken.xml"))
            code, lines = self.netops("outofdate")
            self.assertEqual(1, code)
            self.assertIn("Failed to parse [1.8 ] version string", lines[0])


if __name__ == "__main__":
    unittest.main()
