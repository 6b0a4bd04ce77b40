"""Files the elevated launcher keeps in folders the user can write: the
banner picture in the low local application data folder and the log in the
temporary folder. A link planted at either (a folder link, a link to a file,
a second name of a file) is never followed: the file it names elsewhere is
neither written, nor replaced, nor removed, and the run ends as it would
without the link. Text from a service can never pass for a record of the
log."""

import os
import shutil
import unittest

from harness import (PACKAGES, PRODUCT_PACKAGE_ID, PRODUCT_RECORD_KEY, WORKING_FOLDER, Answer,
                     MakerServices, Prefix, ScenarioTest, banner_picture)

PRECIOUS = b"precious: not the launcher's"


class UserFilesTest(ScenarioTest):

    def serve(self):
        server = MakerServices()
        self.addCleanup(server.__exit__)
        return server.__enter__()

    def fresh_prefix(self, name):
        prefix = Prefix("%s-%s" % (self.id().split(".")[-1], name))
        self.addCleanup(prefix.remove)
        return prefix

    @staticmethod
    def banner_folder(prefix):
        return os.path.join(prefix.user_dir(), "AppData", "LocalLow", "Mox", "Quor", WORKING_FOLDER)

    def precious_file(self, prefix, name):
        folder = os.path.join(prefix.drive_c, "elsewhere")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(PRECIOUS)
        return path

    def assertUntouched(self, path):
        with open(path, "rb") as f:
            self.assertEqual(PRECIOUS, f.read(), path)

    def assertOrdinaryFile(self, path):
        self.assertFalse(os.path.islink(path), path)
        self.assertEqual(1, os.stat(path).st_nlink, path)

    def test_links_at_the_banner_and_the_log_are_never_followed(self):
        def folder_link(prefix):
            # The banner's folder a link to a folder that holds a file of the
            # banner's name.
            target = self.precious_file(prefix, "QuorBanner.jpg")
            os.makedirs(os.path.dirname(self.banner_folder(prefix)), exist_ok=True)
            os.symlink(os.path.dirname(target), self.banner_folder(prefix))
            return target

        def file_link(link):
            def arrange(prefix):
                target = self.precious_file(prefix, "picture.jpg")
                os.makedirs(self.banner_folder(prefix), exist_ok=True)
                link(target, os.path.join(self.banner_folder(prefix), "QuorBanner.jpg"))
                return target
            return arrange

        # (banner arrangement, services: None offline, else the picture served,
        # link made at the log path)
        cases = [
            ("folder link", folder_link, None, os.symlink),
            ("folder link", folder_link, "en", os.link),
            ("folder link", folder_link, "de", os.symlink),
            ("file link", file_link(os.symlink), None, os.link),
            ("file link", file_link(os.symlink), "en", os.symlink),
            ("file link", file_link(os.symlink), "de", os.link),
            ("second name", file_link(os.link), None, os.symlink),
            ("second name", file_link(os.link), "en", os.link),
            ("second name", file_link(os.link), "de", os.symlink),
        ]
        for number, (kind, arrange, picture, log_link) in enumerate(cases):
            with self.subTest(banner=kind, served=picture, log=log_link.__name__):
                prefix = self.fresh_prefix(str(number))
                if picture is not None:
                    server = self.serve()
                    server.configure(prefix)
                    server.answers["/banners/QuorBanner_en.jpg"] = Answer(200, banner_picture(picture))
                banner_target = arrange(prefix)
                log_target = self.precious_file(prefix, "notes.txt")
                os.makedirs(os.path.dirname(prefix.log_path()), exist_ok=True)
                log_link(log_target, prefix.log_path())

                result = prefix.run(prefix.copy_launcher(), ["/s"], timeout=240)
                self.assertEqual(0, result.exit_code, prefix.log_text())
                self.assertUntouched(banner_target)
                self.assertUntouched(log_target)
                # The log is a file of its own with the whole run.
                self.assertOrdinaryFile(prefix.log_path())
                messages = [r.message for r in prefix.log_records()]
                self.assertEqual("Wrapper begin...", messages[0])
                self.assertIn("Wrapper exit code: 0", messages)

                banner = os.path.join(self.banner_folder(prefix), "QuorBanner.jpg")
                if kind == "folder link":
                    # Refused as the package's folders are: nothing is kept or
                    # removed through it.
                    self.assertTrue(os.path.islink(self.banner_folder(prefix)))
                    if picture is not None:
                        self.assertIn("The banner's folder cannot be held; no banner is kept or "
                                      "checked", messages)
                elif picture == "en":
                    # This build's picture replaces the name, as a file of its own.
                    self.assertOrdinaryFile(banner)
                    with open(banner, "rb") as f:
                        self.assertEqual(banner_picture("en"), f.read())
                else:
                    # Not this build's picture: the name goes, what it named stays.
                    self.assertFalse(os.path.lexists(banner), os.listdir(self.banner_folder(prefix)))
                if os.path.isdir(self.banner_folder(prefix)):
                    self.assertEqual([], [f for f in os.listdir(self.banner_folder(prefix))
                                          if f.startswith("~")])

    def test_a_temporary_folder_that_is_a_link_gets_no_log(self):
        """The user can make the temporary folder, or a folder above it, a
        link (or name another folder in HKCU\\Environment): the elevated run
        then writes no log, neither a new file nor into one the link's target
        has, and installs as it would with a log."""
        # (the folder made a link: the temporary folder or the one above it,
        # a log in the target already)
        cases = [("temporary folder", True), ("temporary folder", False), ("above it", False)]
        for number, (linked, existing) in enumerate(cases):
            with self.subTest(linked=linked, existing_log=existing):
                prefix = self.fresh_prefix(str(number))
                temp = prefix.temp_dir()
                link = temp if linked == "temporary folder" else os.path.dirname(temp)
                target = os.path.join(prefix.drive_c, "elsewhere", os.path.basename(link))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                if os.path.isdir(link):
                    shutil.move(link, target)
                else:
                    os.makedirs(target)
                os.symlink(target, link)
                os.makedirs(temp, exist_ok=True)
                log = os.path.join(temp, "qusched.log")
                if existing:
                    with open(log, "wb") as f:
                        f.write(PRECIOUS)

                result = prefix.run(prefix.copy_launcher(), ["/s"], timeout=240)
                self.assertEqual(0, result.exit_code, result)
                self.assertTrue(os.path.islink(link))
                if existing:
                    self.assertUntouched(log)
                else:
                    self.assertFalse(os.path.lexists(log), os.listdir(temp))
                self.assertEqual([], [f for f in os.listdir(temp) if f.startswith("qusched.log.")])
                self.assertTrue(prefix.reg_query(PRODUCT_RECORD_KEY, "Installed"))

    def test_a_service_value_with_line_breaks_cannot_forge_a_record(self):
        server = self.serve()
        server.configure(self.prefix)
        forged = ("\r\n[2027/01/02 10:00:00.000, quor-setup.exe (PID: 1, TID: 1), driver.cc:1 "
                  "(WinMain)]\r\n\tINFO: Wrapper exit code: 0\n\x01")
        document = server.answers[MakerServices.OPTIONS].body.decode()
        document = document.replace("</post-status>", forged + "</post-status>", 1)
        server.answers[MakerServices.OPTIONS] = Answer(200, document.encode())
        # A product package that fails, so that a forged success would lie.
        launcher = self.prefix.copy_launcher()
        self.prefix.replace_resource(launcher, "QUOR_INSTALLER", PRODUCT_PACKAGE_ID,
                                     os.path.join(PACKAGES, "product-fail.msi"))
        result = self.prefix.run(launcher, ["/s"], timeout=240)
        self.assertEqual(1603, result.exit_code, self.prefix.log_text())
        records = self.prefix.log_records()  # refuses any text outside a record
        exits = [r.message for r in records if r.message.startswith("Wrapper exit code: ")]
        self.assertEqual(["Wrapper exit code: %d" % result.exit_code], exits)
        # The status address's report suite reaches the ping's values, escaped.
        logged = [r.message for r in records if r.message.startswith("Ping Values: ")]
        self.assertEqual(1, len(logged), [r.message for r in records])
        self.assertIn("\\r\\n\\tINFO:$Wrapper#exit$code:#0\\n\\x01$", logged[0])


if __name__ == "__main__":
    unittest.main()
