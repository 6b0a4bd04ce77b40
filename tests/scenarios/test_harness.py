"""The harness itself: full exit codes, resources, dialogs under Xvfb, the
recorded requests, and the package's names and registry key forms."""

import importlib
import os
import pkgutil
import tempfile
import unittest
import xml.etree.ElementTree as ET

import harness
from harness import (PRODUCT_VERSION, SERVICES_KEY, LoopbackServer, Request, RunTimedOut,
                     ScenarioTest, TOOLS, as_logged, parse_log)


ADDR_NO_RANDOMIZE = 0x0040000


def _linux_pids(program, wine_prefix):
    """The Linux processes running PROGRAM in WINE_PREFIX."""
    pids = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                command = f.read()
            with open("/proc/%s/environ" % pid, "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if program.encode() in command and b"WINEPREFIX=" + wine_prefix.encode() in environment:
            pids.append(pid)
    return pids


def _personality(pid):
    with open("/proc/%s/personality" % pid) as f:
        return int(f.read(), 16)


class HarnessTest(ScenarioTest):

    def test_full_32_bit_exit_codes_reach_the_test(self):
        for code in (0, 1, 1603, -80, -1, 3010):
            result = self.prefix.run("cmd.exe", ["/c", "exit", str(code)])
            self.assertEqual(code, result.exit_code)

    def test_time_out_ends_the_program(self):
        with self.assertRaises(RunTimedOut):
            self.prefix.run("cmd.exe", ["/c", "ping", "-n", "30", "127.0.0.1"], timeout=1)

    def test_dialog_is_found_read_and_pressed(self):
        process = self.prefix.start(os.path.join(TOOLS, "msgbox.exe"), ["Harness Box", "Press Cancel"])
        lines = self.prefix.drive("wait=Harness Box", "list", "text=65535")
        self.assertIn("window 'Harness Box'", lines)
        self.assertIn("Press Cancel", lines)
        self.assertTrue(any(l.startswith("control 2 class=Button") for l in lines), lines)
        with tempfile.TemporaryDirectory() as d:
            shot = os.path.join(d, "shot.png")
            self.prefix.screenshot(shot)
            with open(shot, "rb") as f:
                header = f.read(24)
            self.assertEqual(b"\x89PNG\r\n\x1a\n", header[:8])
            width, height = int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")
            self.assertGreaterEqual((width, height), (640, 480))
        # The box, started by runexit, which the harness started, runs with
        # the address space's randomisation off: with it on, the kernel may
        # put the loader's heap where Wine maps its shared data, and the
        # start fails before the program runs.
        personalities = [_personality(pid) for pid in _linux_pids("msgbox.exe", self.prefix.path)]
        self.assertTrue(personalities)
        for personality in personalities:
            self.assertTrue(personality & ADDR_NO_RANDOMIZE, hex(personality))
        self.prefix.drive("wait=Harness Box", "click=2", "gone@10")
        self.assertEqual(2, self.prefix.finish(process).exit_code)

    def test_loopback_server_answers_and_records(self):
        import urllib.request
        routes = {"/options.xml": (200, {"COUNTRY": "DE"}, b"<quor-update/>")}
        with LoopbackServer(routes) as server:
            self.assertTrue(server.url().startswith("http://127.0.0.1:"))
            with urllib.request.urlopen(server.url("/options.xml"), timeout=10) as reply:
                self.assertEqual(b"<quor-update/>", reply.read())
                self.assertEqual("DE", reply.headers["COUNTRY"])
            request = urllib.request.Request(server.url("/ping"), data=b"<request/>", method="POST")
            with self.assertRaises(urllib.error.HTTPError):
                urllib.request.urlopen(request, timeout=10)
        self.assertEqual([("GET", "/options.xml"), ("POST", "/ping")],
                         [(r.method, r.path) for r in server.requests])
        self.assertEqual(b"<request/>", server.requests[1].body)
        self.assertIsInstance(server.requests[1], Request)
        self.assertEqual("application/x-www-form-urlencoded",
                         server.requests[1].headers["Content-Type"])

    def test_log_parser_refuses_torn_records(self):
        good = "[2015/03/03 14:05:09.012, a.exe (PID: 1, TID: 2), f.cc:3 (g)]\r\n\tINFO: text\r\n"
        self.assertEqual(1, len(parse_log(good)))
        header = good.split("\r\n")[0] + "\r\n"
        with self.assertRaises(ValueError):  # a header whose message line went missing
            parse_log(header + good)
        with self.assertRaises(ValueError):  # text outside any record
            parse_log("INFO: stray\r\n" + good)
        with self.assertRaises(ValueError):
            parse_log(good[:-2])
        with self.assertRaises(ValueError):  # a line break the log would have escaped
            parse_log(good.replace("text", "text\r\nforged"))
        self.assertEqual("a\\r\\nb\\tc\\x01\\x7f\r\n", as_logged("a\r\nb\tc\x01\x7f\n"))
        # The message's own line end leaves an empty line.
        self.assertEqual(["text\r\n", "text"],
                         [r.message for r in parse_log(good.replace("text", "text\r\n") + good)])


class HarnessPackageTest(unittest.TestCase):
    """The package itself, without a prefix."""

    def test_the_package_gives_every_public_name_of_its_modules(self):
        for module in pkgutil.iter_modules(harness.__path__):
            names = vars(importlib.import_module("harness." + module.name))
            for name, value in names.items():
                # Its own names, not the modules and names it imports.
                own = getattr(value, "__module__", names["__name__"]) == names["__name__"]
                if name.startswith("_") or not own or isinstance(value, type(harness)):
                    continue
                with self.subTest(module=module.name, name=name):
                    self.assertIs(value, getattr(harness, name, None))
                    self.assertIn(name, harness.__all__)

    def test_a_key_has_its_reg_exe_and_its_reg_file_forms(self):
        self.assertEqual("HKLM\\SOFTWARE\\QuorSoft\\Quor Setup\\Services", SERVICES_KEY)
        self.assertEqual("HKEY_LOCAL_MACHINE\\SOFTWARE\\QuorSoft\\Quor Setup\\Services",
                         SERVICES_KEY.reg_file())
        self.assertEqual("HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\QuorSoft\\Quor Setup\\Services",
                         SERVICES_KEY.reg_file(view=32))
        self.assertEqual("SOFTWARE\\QuorSoft\\Quor Setup\\Services", SERVICES_KEY.path)
        runtime = harness.RUNTIMES_KEY.subkey(PRODUCT_VERSION)
        self.assertEqual(harness.RUNTIME_KEY, runtime)
        self.assertEqual("HKLM\\SOFTWARE\\QuorSoft\\Quor Runtime Environment\\" + PRODUCT_VERSION,
                         runtime)
        with self.assertRaises(ValueError):
            harness.Key("SOFTWARE\\QuorSoft")
        with self.assertRaises(ValueError):
            harness.Key("HKLM\\SYSTEM\\CurrentControlSet").reg_file(view=32)

    def test_the_latest_version_of_this_builds_family_is_newer_than_the_build(self):
        root = ET.fromstring(harness.LATEST_VERSIONS)
        families = root.findall("family[@id='%s']" % harness.VERSION_WITHOUT_UPDATE)
        self.assertEqual(1, len(families))
        family = families[0]

        def update(version):
            numbers, number = version.split("_")
            self.assertEqual(harness.VERSION_WITHOUT_UPDATE, numbers)
            return int(number)

        latest = update(family.findtext("latestVersion"))
        self.assertEqual(latest, update(family.findtext("baselineVersion")))
        self.assertEqual(latest, update(family.findtext("ranges/range/maxVersion")))
        self.assertEqual(1, update(family.findtext("ranges/range/minVersion")))
        self.assertLess(update(harness.OLDER_UPDATE_VERSION), update(PRODUCT_VERSION))
        self.assertLess(update(PRODUCT_VERSION), latest)


if __name__ == "__main__":
    unittest.main()
