"""The release build end to end, with a throwaway signing certificate: two
runs of tools/release from this commit with the same packages give the same
unsigned bytes; the signature verifies against its certificate and fails after
one changed byte; the digest file names the signed file; resource 103 holds
the product package given as input; and a 64-bit launcher built around the
same input installs it in a Wine prefix."""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "lib"))
sys.path.insert(0, os.path.join(ROOT, "tests", "scenarios"))
from pe_image import PeImage  # noqa: E402
from harness import BUILD_DIR, PACKAGES, PRODUCT_RECORD_KEY, TEST_PACKAGES, Prefix  # noqa: E402

PRODUCT = os.path.join(TEST_PACKAGES, "msirun.msi")
UPDATER = os.path.join(PACKAGES, "updater.msi")


class ReleaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="release-", dir=os.path.join(BUILD_DIR, "wine"))
        env = dict(os.environ, QUOR_PRODUCT_PACKAGE=PRODUCT, QUOR_UPDATER_PACKAGE=UPDATER)
        for key in ("QUOR_SIGN_CERT", "QUOR_SIGN_KEY", "QUOR_SIGN_TIMESTAMP_URL"):
            env.pop(key, None)
        cls.outputs = []
        for name in ("one", "two"):
            out = os.path.join(cls.work, name)
            completed = subprocess.run([os.path.join(ROOT, "tools", "release"), out], env=env,
                                       capture_output=True, text=True)
            if completed.returncode != 0:
                raise RuntimeError("tools/release failed:\n%s\n%s" % (completed.stdout, completed.stderr))
            cls.outputs.append((out, completed.stderr))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def file(self, run, name):
        return os.path.join(self.outputs[run][0], name)

    def read(self, run, name):
        with open(self.file(run, name), "rb") as f:
            return f.read()

    def test_two_runs_give_the_same_unsigned_image(self):
        self.assertEqual(self.read(0, "quor-setup.unsigned.exe"), self.read(1, "quor-setup.unsigned.exe"))

    def test_the_signature_verifies_and_breaks_with_one_changed_byte(self):
        self.assertIn("TEST SIGNATURE", self.outputs[0][1])
        ca = self.file(0, os.path.join("test-signing", "test-signing.pem"))
        verify = ["osslsigncode", "verify", "-CAfile", ca, "-in"]
        self.assertEqual(0, subprocess.run(verify + [self.file(0, "quor-setup.exe")],
                                           capture_output=True).returncode)
        changed = bytearray(self.read(0, "quor-setup.exe"))
        changed[len(changed) // 2] ^= 0xFF
        broken = self.file(0, "broken.exe")
        with open(broken, "wb") as f:
            f.write(changed)
        self.assertNotEqual(0, subprocess.run(verify + [broken], capture_output=True).returncode)
        digest = hashlib.sha256(self.read(0, "quor-setup.exe")).hexdigest()
        self.assertEqual("%s  quor-setup.exe\n" % digest, self.read(0, "quor-setup.exe.sha256").decode())
        stripped = self.file(0, "stripped.exe")
        subprocess.run(["osslsigncode", "remove-signature", "-in", self.file(0, "quor-setup.exe"),
                        "-out", stripped], check=True, capture_output=True)
        with open(stripped, "rb") as f:
            self.assertEqual(self.read(0, "quor-setup.unsigned.exe"), f.read())

    def test_the_image_carries_the_given_packages_and_the_commit_time(self):
        image = PeImage(self.read(0, "quor-setup.unsigned.exe"))
        resources = image.resources()
        with open(PRODUCT, "rb") as f:
            self.assertEqual(f.read(), resources[("QUOR_INSTALLER", 103)])
        with open(UPDATER, "rb") as f:
            self.assertEqual(f.read(), resources[("QUOR_INSTALLER", 105)])
        commit_time = int(subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct"],
                                         capture_output=True, text=True, check=True).stdout)
        self.assertEqual(commit_time, image.timestamp)
        self.assertEqual(image.checksum(), int.from_bytes(
            image.data[image.checksum_offset:image.checksum_offset + 4], "little"))

    def test_a_64_bit_launcher_built_around_the_input_installs_it(self):
        build = os.path.join(self.work, "win64")
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja",
                        "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(ROOT, "cmake", "toolchains",
                                                                 "x86_64-w64-mingw32.cmake"),
                        "-DCMAKE_BUILD_TYPE=MinSizeRel", "-DQUOR_BUILD_TESTS=OFF",
                        "-DQUOR_PRODUCT_PACKAGE=" + PRODUCT], check=True, capture_output=True)
        subprocess.run(["cmake", "--build", build, "--target", "quor-setup"], check=True,
                       capture_output=True)
        prefix = Prefix("release")
        try:
            launcher = prefix.copy_launcher(source=os.path.join(build, "quor-setup.exe"))
            # A release build has no seams: elevated under Wine it would trust
            # no file of the machine (Wine names the running account as every
            # file's owner), so it runs as a standard user's double-click.
            result = prefix.run(launcher, ["/s", "AUTO_UPDATE=Disable"], standard_user=True)
            self.assertEqual(0, result.exit_code, prefix.log_text()[-3000:])
            # What the given package installs, not the product stand-in.
            self.assertTrue(os.path.exists(prefix.host_path(
                "C:\\Program Files\\QuorMsiRunTest\\readme.txt")))
            self.assertFalse(prefix.reg_key_exists(PRODUCT_RECORD_KEY))
        finally:
            prefix.remove()


if __name__ == "__main__":
    unittest.main()
