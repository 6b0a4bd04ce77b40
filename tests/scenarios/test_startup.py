"""The launcher starts, logs and exits with a code that says how far it got."""

import hashlib
import os
import shutil
import time
import unittest

from harness import (BUILD_DIR, LAUNCHER, PRODUCT_PACKAGE_ID, PRODUCT_RECORD_KEY, TOOLS,
                     WORKING_FOLDER, MakerServices, ScenarioTest, banner_picture)

# Libraries the launcher, or the system libraries it uses (the Windows
# Installer, WinINet and its TLS, the common controls and themes, GDI+'s
# picture decoders, crypto), load during a run and that are not on the
# system's known-DLL list, so that the loader would look for them in the
# launcher's folder first. Wine's own helpers (ucrtbase, zlib1, win32u) are
# among them.
SEARCHED_LIBRARIES = [
    "bcrypt", "cabinet", "comctl32", "crypt32", "cryptbase", "dbghelp", "dnsapi", "dwmapi",
    "iphlpapi", "mpr", "msasn1", "msi", "msimg32", "msimsg", "mspatcha", "netapi32", "odbccp32",
    "propsys", "rsaenh", "schannel", "secur32", "sxs", "ucrtbase", "urlmon", "userenv", "uxtheme",
    "version", "win32u", "windowscodecs", "winhttp", "wininet", "winmm", "wintrust", "wtsapi32",
    "zlib1",
]
WELCOME = "Quor Setup - Welcome"
FOLDER = "Quor Setup - Destination Folder"
COMPLETE = "Quor Setup - Complete"


def static_imports(path):
    """The names of the libraries a PE image imports statically."""
    with open(path, "rb") as f:
        image = f.read()
    pe = int.from_bytes(image[0x3C:0x40], "little")
    sections = int.from_bytes(image[pe + 6:pe + 8], "little")
    optional_size = int.from_bytes(image[pe + 20:pe + 22], "little")
    optional = pe + 24
    magic = int.from_bytes(image[optional:optional + 2], "little")
    directories = optional + (112 if magic == 0x20B else 96)
    import_rva = int.from_bytes(image[directories + 8:directories + 12], "little")
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            header = table + 40 * i
            size = int.from_bytes(image[header + 8:header + 12], "little")
            address = int.from_bytes(image[header + 12:header + 16], "little")
            raw = int.from_bytes(image[header + 20:header + 24], "little")
            if address <= rva < address + size:
                return rva - address + raw
        raise ValueError("rva %x in no section" % rva)

    names = []
    descriptor = offset(import_rva)
    while True:
        name_rva = int.from_bytes(image[descriptor + 12:descriptor + 16], "little")
        if name_rva == 0:
            return names
        start = offset(name_rva)
        names.append(image[start:image.index(b"\0", start)].decode("ascii").lower())
        descriptor += 20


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

    def test_only_kernel32_and_the_c_runtime_are_imported_statically(self):
        # The loader resolves static imports before any of the launcher's code
        # runs, searching the launcher's folder first; everything else is
        # loaded later, from the system folder.
        launchers = [LAUNCHER]
        shipped = os.path.join(os.path.dirname(BUILD_DIR), "win32", "quor-setup.exe")
        if os.path.exists(shipped):
            launchers.append(shipped)
        for launcher in launchers:
            self.assertEqual(["kernel32.dll", "msvcrt.dll"], sorted(static_imports(launcher)), launcher)


class PlantedLibrariesTest(ScenarioTest):
    """The launcher in a download folder that holds a copy of planted.dll
    under the name of every searched library, run silently offline and
    online and interactively to the end: no copy is loaded on any path.

    Under Wine the libraries that system libraries load on first use
    (wininet: secur32 and crypt32; the themes: msimg32; GDI+: windowscodecs)
    are looked for in the program's folder whatever the launcher's search
    restriction says; the launcher loads them from the system folder at
    start-up (platform/library_search.cc)."""

    def setUp(self):
        super().setUp()
        # Wine is told to prefer such copies to its own, as Windows prefers a
        # library in the program's folder to one in the system folder.
        self.folder = os.path.join(self.prefix.drive_c, "Downloads")
        os.makedirs(self.folder)
        shutil.copyfile(LAUNCHER, os.path.join(self.folder, "quor-setup.exe"))
        for name in SEARCHED_LIBRARIES:
            shutil.copyfile(os.path.join(TOOLS, "planted.dll"),
                            os.path.join(self.folder, name + ".dll"))
        self.prefix.env["WINEDLLOVERRIDES"] += ";%s=n,b" % ",".join(SEARCHED_LIBRARIES)

        # The planted copies are taken by a program that does not guard
        # against them (under Wine even the libraries of the system's own
        # user32 are looked for there).
        shutil.copyfile(os.path.join(TOOLS, "dlgdrive.exe"),
                        os.path.join(self.folder, "dlgdrive.exe"))
        self.prefix.run("C:\\Downloads\\dlgdrive.exe", ["list"], timeout=30)
        marks = self.loaded()
        self.assertIn("version.dll.loaded", marks)
        for mark in marks:
            os.remove(os.path.join(self.folder, mark))

    def loaded(self):
        """The marks the planted copies left."""
        return sorted(f for f in os.listdir(self.folder) if f.endswith(".loaded"))

    def online(self):
        server = MakerServices()
        self.addCleanup(server.__exit__)
        server.__enter__()
        server.configure(self.prefix)
        return server

    def test_an_offline_silent_run_loads_none(self):
        result = self.prefix.run("C:\\Downloads\\quor-setup.exe", ["/s"], timeout=90)
        self.assertEqual(0, result.exit_code, result)
        self.assertEqual([], self.loaded())
        self.assertTrue(self.prefix.reg_query(PRODUCT_RECORD_KEY, "Installed"))

    def test_an_online_silent_run_loads_none(self):
        # Every service over TLS: the options, the country, the banner, the
        # ping.
        server = self.online()
        result = self.prefix.run("C:\\Downloads\\quor-setup.exe", ["/s"], timeout=90)
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        self.assertEqual([], self.loaded())
        self.assertEqual([("GET", MakerServices.OPTIONS), ("HEAD", "/country"),
                          ("GET", "/banners/QuorBanner_en.jpg"), ("POST", MakerServices.STATUS)],
                         [(r.method, r.path) for r in server.requests])
        self.assertTrue(self.prefix.reg_query(PRODUCT_RECORD_KEY, "Installed"))

    def test_an_interactive_run_to_the_end_loads_none(self):
        # Online, and held on the welcome page until the banner has arrived:
        # the HTTPS requests come before the Windows Installer (which would
        # load crypt32 from the system folder for them) and the progress page
        # decodes the banner with GDI+.
        server = self.online()
        banner = os.path.join(self.prefix.user_dir(), "AppData", "LocalLow", "Mox", "Quor",
                              WORKING_FOLDER, "QuorBanner.jpg")
        digest = hashlib.sha256(banner_picture("en")).hexdigest()
        process = self.prefix.start("C:\\Downloads\\quor-setup.exe", [], timeout=300)
        self.prefix.drive("wait=%s@90" % WELCOME)
        arrived = "is this build's picture"
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if arrived in self.prefix.log_text():
                break
            time.sleep(0.2)
        else:
            self.fail("no banner arrived; requests: %r" % (server.requests,))
        self.prefix.drive("wait=" + WELCOME, "click=1025", "post=1", "gone@20")
        self.prefix.drive("wait=%s@30" % FOLDER, "post=1", "gone@20")
        self.prefix.drive("wait=%s@120" % COMPLETE, "post=2", "gone@20")
        result = self.prefix.finish(process, timeout=120)
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        self.assertEqual([], self.loaded())
        self.assertTrue(self.prefix.reg_query(PRODUCT_RECORD_KEY, "Installed"))
        # Kept for later runs.
        with open(banner, "rb") as f:
            self.assertEqual(digest, hashlib.sha256(f.read()).hexdigest())
        self.assertEqual(1, len(server.posts()), server.requests)


if __name__ == "__main__":
    unittest.main()
