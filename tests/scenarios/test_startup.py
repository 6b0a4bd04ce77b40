"""The launcher starts, logs and exits with a code that says how far it got."""

import os
import shutil
import unittest

from harness import BUILD_DIR, LAUNCHER, PRODUCT_PACKAGE_ID, PRODUCT_RECORD_KEY, TOOLS, ScenarioTest

# Libraries the launcher, or the system libraries it uses (the Windows
# Installer, WinINet, the common controls and themes, crypto), load during a
# run and that are not on the system's known-DLL list, so that the loader
# would look for them in the launcher's folder first. Wine's own helpers
# (ucrtbase, zlib1, win32u) are among them.
SEARCHED_LIBRARIES = [
    "bcrypt", "cabinet", "comctl32", "crypt32", "cryptbase", "dbghelp", "dnsapi", "dwmapi",
    "iphlpapi", "mpr", "msasn1", "msi", "msimg32", "msimsg", "mspatcha", "netapi32", "odbccp32",
    "propsys", "rsaenh", "secur32", "sxs", "ucrtbase", "urlmon", "userenv", "uxtheme", "version",
    "win32u", "winhttp", "wininet", "winmm", "wintrust", "wtsapi32", "zlib1",
]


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

    def test_libraries_planted_beside_the_launcher_are_never_loaded(self):
        # Wine is told to prefer such copies to its own, as Windows prefers a
        # library in the program's folder to one in the system folder.
        folder = os.path.join(self.prefix.drive_c, "Downloads")
        os.makedirs(folder)
        shutil.copyfile(LAUNCHER, os.path.join(folder, "quor-setup.exe"))
        for name in SEARCHED_LIBRARIES:
            shutil.copyfile(os.path.join(TOOLS, "planted.dll"), os.path.join(folder, name + ".dll"))
        self.prefix.env["WINEDLLOVERRIDES"] += ";%s=n,b" % ",".join(SEARCHED_LIBRARIES)

        # The planted copies are taken by a program that does not guard
        # against them (under Wine even the libraries of the system's own
        # user32 are looked for there).
        shutil.copyfile(os.path.join(TOOLS, "dlgdrive.exe"), os.path.join(folder, "dlgdrive.exe"))
        self.prefix.run("C:\\Downloads\\dlgdrive.exe", ["list"], timeout=30)
        marks = [f for f in os.listdir(folder) if f.endswith(".loaded")]
        self.assertIn("version.dll.loaded", marks)
        for mark in marks:
            os.remove(os.path.join(folder, mark))

        result = self.prefix.run("C:\\Downloads\\quor-setup.exe", ["/s"], timeout=90)
        self.assertEqual(0, result.exit_code, result)
        self.assertEqual([], [f for f in os.listdir(folder) if f.endswith(".loaded")])
        self.assertTrue(self.prefix.reg_query(PRODUCT_RECORD_KEY, "Installed"))


if __name__ == "__main__":
    unittest.main()
