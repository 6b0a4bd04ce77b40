"""A fresh, isolated Wine prefix per scenario.

Every scenario gets its own prefix, cloned in milliseconds from the template
made once per test run (tools/lib/wine-prefix), its own wineserver, which
is stopped for that prefix only, and its own X display (an Xvfb of its own),
so that scenarios running side by side never see each other's windows.
Programs run through runexit.exe, which prints the full 32-bit exit code
that Wine would cut to 8 bits.
"""

import getpass
import json
import os
import re
import shutil
import subprocess
import tempfile
import time

from .build import SCRIPTED_LAUNCHER, SOURCE_DIR, TEMPLATE, TOOLS, WINE, WINE_COMMAND, WINE_DIR, WINESERVER
from .certificates import test_certificates
from .log import parse_log

_EXIT_RE = re.compile(r"^exit code: (-?\d+) \(0x[0-9A-F]{8}\)$", re.M)
_TIMEOUT_RE = re.compile(r"^exit code: timeout$", re.M)


class RunTimedOut(RuntimeError):
    """A program run through runexit did not end in its time; STDERR is what
    Wine wrote meanwhile (empty when not even runexit came back)."""

    def __init__(self, message, stderr=""):
        super().__init__(message)
        self.stderr = stderr


class Result:
    def __init__(self, exit_code, stdout, stderr):
        self.exit_code, self.stdout, self.stderr = exit_code, stdout, stderr

    def __repr__(self):
        return "<Result exit=%r>" % (self.exit_code,)


def _text(data):
    """Output of a Windows program as text with Unix line ends."""
    return data.decode("utf-8", "replace").replace("\r\n", "\n")


def windows_path(linux_path):
    """The Z: drive path of a Linux path."""
    return "Z:" + os.path.abspath(linux_path).replace("/", "\\")


class Prefix:
    """A fresh Wine prefix for one scenario."""

    def __init__(self, name, template=TEMPLATE):
        if not os.path.isdir(template):
            raise RuntimeError("no template prefix at %s (run its wine.template test first)" % template)
        self.template = template
        # A table's rows make their prefix again at the same path (their
        # tests keep paths inside it): remove() waits for the server before.
        self.path = os.path.join(WINE_DIR, "scenarios", "%s-%d" % (name, os.getpid()))
        self.tmp = os.path.join(WINE_DIR, "tmp")
        os.makedirs(self.tmp, exist_ok=True)
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": self.path, "WINELOADER": WINE, "WINEARCH": "win64",
            "WINEDEBUG": os.environ.get("QUOR_WINEDEBUG", "-all"),
            "WINEDLLOVERRIDES": "mscoree,mshtml=", "TMPDIR": self.tmp,
            # Arguments and names reach Wine as UTF-8; the system's language
            # is English unless a test sets another.
            "LANG": "C.UTF-8",
            # The scripted launcher sees files' owners as Windows gives them
            # (RUNNING_ACCOUNT, write_runtime_config).
            "QUOR_WINE_OWNERS": "1",
        })
        self.env.pop("LC_ALL", None)
        self._clone()
        self._start_display()
        try:
            # A warm server, and Wine's helper processes started with no pipe
            # of ours to hold open.
            subprocess.run([WINESERVER, "-p"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            subprocess.run(WINE_COMMAND + ["cmd", "/c", "exit"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        except BaseException:
            self.remove()
            raise

    def _start_display(self):
        """An Xvfb for this prefix alone; the server picks a free display number."""
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def screenshot(self, path):
        """Saves this prefix's screen as a PNG."""
        screenshot(path, self.display)

    def _clone(self):
        if os.path.exists(self.path):
            subprocess.run([WINESERVER, "-k"], env=self.env, stderr=subprocess.DEVNULL)
            shutil.rmtree(self.path)
        os.makedirs(os.path.dirname(self.path), exist_ok=True)
        subprocess.run(["cp", "-al", self.template, self.path], check=True)
        for name in os.listdir(self.path):
            if name.endswith(".reg") or name == "wineserver":
                os.remove(os.path.join(self.path, name))
        for name in os.listdir(self.template):
            if name.endswith(".reg"):
                shutil.copy2(os.path.join(self.template, name), self.path)

    # --- files -------------------------------------------------------------
    @property
    def drive_c(self):
        return os.path.join(self.path, "drive_c")

    def user_dir(self):
        return os.path.join(self.drive_c, "users", getpass.getuser())

    def temp_dir(self):
        """The user's temporary folder (where Wine puts it depends on its version)."""
        for candidate in (os.path.join(self.user_dir(), "Temp"),
                          os.path.join(self.user_dir(), "AppData", "Local", "Temp")):
            if os.path.isdir(candidate):
                return candidate
        return os.path.join(self.user_dir(), "Temp")

    def host_path(self, windows):
        """The Linux path of a C: path in this prefix."""
        assert windows[:3].upper() == "C:\\", windows
        return os.path.join(self.drive_c, *windows[3:].split("\\"))

    def copy_launcher(self, name="quor-setup.exe", source=SCRIPTED_LAUNCHER):
        """Copies a launcher into C:\\ of this prefix (hard links would share edits)."""
        shutil.copyfile(source, os.path.join(self.drive_c, name))
        return "C:\\" + name

    def replace_resource(self, program, type_, id_, file=None):
        """Gives a launcher copy another resource, or removes it (file None)."""
        data = windows_path(file) if file else "--delete"
        result = self.wine([os.path.join(TOOLS, "resedit.exe"), program, type_, str(id_), data])
        if result.returncode != 0:
            raise RuntimeError("resedit failed: %s" % result.stderr)

    # --- the runtime configuration file --------------------------------------
    RUNTIME_CONFIG = "C:\\ProgramData\\Varkol\\Quor\\quor.settings.cfg"
    # Wine's one user account: the owner it names for every file of the Unix
    # user running the prefix. With QUOR_WINE_OWNERS=1 the launcher sees
    # those files as the Administrators group's, as Windows gives them to an
    # elevated administrator's programs, and a file of another Unix user
    # (Wine: Anonymous Logon) as this account's, as one the user's own,
    # unelevated session wrote.
    RUNNING_ACCOUNT = "S-1-5-21-0-0-0-1000"
    OTHER_UNIX_USER = 4242

    def runtime_config_path(self):
        return self.host_path(self.RUNTIME_CONFIG)

    def write_runtime_config(self, text, mode=0o644, uid=None):
        """Writes the machine-wide runtime configuration file as Windows would
        show it: Wine reports the Linux owner and mode as the file's owner and
        access list, so the default is a file only its owner (the user running
        Wine, standing for the Administrators group) may write; mode 0o666 lets
        Everyone write it, uid OTHER_UNIX_USER makes it the running account's
        (RUNNING_ACCOUNT)."""
        path = self.runtime_config_path()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text.replace("\n", "\r\n").encode("utf-8"))
        os.chmod(path, mode)
        if uid is not None:
            os.chown(path, uid, uid)

    def read_runtime_config(self):
        """The file's text with Unix line ends, or None when there is none."""
        try:
            with open(self.runtime_config_path(), "rb") as f:
                return f.read().decode("utf-8").replace("\r\n", "\n")
        except FileNotFoundError:
            return None

    # --- processes ---------------------------------------------------------
    def wine(self, args, timeout=120, file_size_limit=None):
        """Runs wine with ARGS; output goes through files, since Wine's helper
        processes would keep pipes open long after the program ended. With
        FILE_SIZE_LIMIT, the files the programs write may grow to that many
        bytes: a write past it fails as on a full disk."""
        command = WINE_COMMAND + args
        if file_size_limit is not None:
            command = [os.path.join(SOURCE_DIR, "tools", "lib", "file-size-limit"), str(file_size_limit)] + command
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            completed = subprocess.run(command, env=self.env, stdout=out, stderr=err,
                                       stdin=subprocess.DEVNULL, timeout=timeout)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(args, completed.returncode,
                                               _text(out.read()), _text(err.read()))

    def run(self, program, args=(), timeout=120, file_size_limit=None, standard_user=False):
        """Runs a Windows program and returns its full exit code; raises
        RunTimedOut when it has not ended after TIMEOUT seconds. STANDARD_USER
        runs it with the limited token of the user's own session
        (limited.exe), as a standard user's double-click would."""
        if standard_user:
            program, args = os.path.join(TOOLS, "limited.exe"), [program] + list(args)
        try:
            completed = self.wine([os.path.join(TOOLS, "runexit.exe"), "--timeout=%d" % timeout, program]
                                  + list(args), timeout=timeout + 30, file_size_limit=file_size_limit)
        except subprocess.TimeoutExpired:
            # Not even runexit came back: end everything of this prefix.
            self.stop()
            raise RunTimedOut("%s had not ended after %d s, nor had runexit" % (program, timeout))
        if _TIMEOUT_RE.search(completed.stdout):
            raise RunTimedOut("%s had not ended after %d s" % (program, timeout), completed.stderr)
        m = _EXIT_RE.search(completed.stdout)
        if not m:
            raise RuntimeError("no exit code from runexit (wine ended with %d): %r %r"
                               % (completed.returncode, completed.stdout, completed.stderr))
        return Result(int(m.group(1)), completed.stdout, completed.stderr)

    def start(self, program, args=(), timeout=120):
        """Starts a Windows program without waiting (for dialogs); finish() waits."""
        out = tempfile.TemporaryFile()
        process = subprocess.Popen(
            WINE_COMMAND + [os.path.join(TOOLS, "runexit.exe"), "--timeout=%d" % timeout, program]
            + list(args), env=self.env, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        process.output_file = out
        return process

    @staticmethod
    def finish(process, timeout=150):
        process.wait(timeout=timeout)
        process.output_file.seek(0)
        stdout = _text(process.output_file.read())
        process.output_file.close()
        m = _EXIT_RE.search(stdout)
        if not m:
            raise RuntimeError("no exit code from runexit: %r" % (stdout,))
        return Result(int(m.group(1)), stdout, "")

    def hold_file(self, windows_path, seconds=90):
        """Starts holdfile.exe, which holds a file open without sharing (and
        creates it when missing), and returns once it holds it; kill() the
        returned process to end it early."""
        ready = os.path.join(self.drive_c, "holdfile.ready")
        if os.path.exists(ready):
            os.remove(ready)
        process = self.start(os.path.join(TOOLS, "holdfile.exe"), [windows_path, str(seconds), "C:\\holdfile.ready"],
                             timeout=seconds + 30)
        deadline = time.time() + 60
        while not os.path.exists(ready):
            if process.poll() is not None or time.time() > deadline:
                process.kill()
                raise RuntimeError("holdfile.exe could not hold %s" % windows_path)
            time.sleep(0.05)
        return process

    def drive(self, *commands, timeout=60):
        """Runs dlgdrive.exe with the given commands; returns its output lines."""
        completed = self.wine([os.path.join(TOOLS, "dlgdrive.exe")] + list(commands), timeout=timeout)
        if completed.returncode != 0:
            raise AssertionError("dlgdrive %s failed (exit code %d): %r %r" % (
                " ".join(commands), completed.returncode, completed.stdout, completed.stderr))
        return completed.stdout.splitlines()

    def stop(self):
        """Ends the prefix's server and waits until it is gone (it writes its
        registry files as it ends)."""
        subprocess.run([WINESERVER, "-k"], env=self.env, stderr=subprocess.DEVNULL)
        try:
            subprocess.run([WINESERVER, "-w"], env=self.env, stderr=subprocess.DEVNULL,
                           timeout=30)
        except subprocess.TimeoutExpired:
            pass

    def remove(self):
        self.stop()
        self.xvfb.terminate()
        self.xvfb.wait(timeout=30)
        shutil.rmtree(self.path, ignore_errors=True)

    # --- log and registry -------------------------------------------------
    def log_path(self):
        return os.path.join(self.temp_dir(), "qusched.log")

    def log_text(self):
        try:
            with open(self.log_path(), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def log_records(self):
        return parse_log(self.log_text())

    def reg_query(self, key, value=None, view=64):
        """The data of a registry value as reg.exe prints it, or None."""
        args = ["reg", "query", key, "/reg:%d" % view]
        args += ["/v", value] if value is not None else ["/ve"]
        completed = self.wine(args)
        if completed.returncode != 0:
            return None
        for line in completed.stdout.splitlines():
            parts = re.split(r"\s{4}", line.strip(), maxsplit=2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                return parts[2] if len(parts) == 3 else ""
        return None

    def reg_key_exists(self, key, view=64):
        return self.wine(["reg", "query", key, "/reg:%d" % view]).returncode == 0

    def reg_add(self, key, value, data, type_="REG_SZ", view=64):
        completed = self.wine(["reg", "add", key, "/v", value, "/t", type_, "/d", data, "/f", "/reg:%d" % view])
        if completed.returncode != 0:
            raise RuntimeError("reg add failed: %s" % completed.stderr)

    HANGING_INSTALLER = "C:\\hanging"

    def use_hanging_msiexec(self):
        """Makes the msiexec.exe that the system names (InstallerLocation) a
        recording stand-in that never ends; returns the host path of its
        folder, where it records its starts ("msiexec.exe.starts")."""
        folder = self.host_path(self.HANGING_INSTALLER)
        os.makedirs(folder)
        shutil.copyfile(os.path.join(TOOLS, "recordargs.exe"), os.path.join(folder, "msiexec.exe"))
        with open(os.path.join(folder, "msiexec.exe.exitcode"), "w") as f:
            f.write("hang")
        self.reg_add(r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Installer",
                     "InstallerLocation", self.HANGING_INSTALLER + "\\")
        return folder

    # The class of the system's web-browser control.
    WEB_BROWSER_CLASS = "{8856F961-340A-11D0-A96B-00C04FD705A2}"
    BROWSER_STEPS = "C:\\browser-steps.txt"

    def use_browser_standin(self, steps):
        """Registers the project's stand-in for the system's browser control
        (tools/browserstandin.dll) under the control's class, so that the
        launcher's pages run in it on the system's script engine, and gives
        it STEPS to play (lines "<page> <action> [<argument>]"). Returns the
        journal's path; journal() reads it."""
        library = "C:\\browserstandin.dll"
        shutil.copyfile(os.path.join(TOOLS, "browserstandin.dll"), self.host_path(library))
        key = r"HKLM\Software\Classes\CLSID\%s\InprocServer32" % self.WEB_BROWSER_CLASS
        completed = self.wine(["reg", "add", key, "/ve", "/d", library, "/f", "/reg:64"])
        if completed.returncode != 0:
            raise RuntimeError("reg add failed: %s" % completed.stderr)
        self.reg_add(key, "ThreadingModel", "Apartment")
        with open(self.host_path(self.BROWSER_STEPS), "w", encoding="utf-8") as f:
            f.write("\n".join(steps) + "\n")
        self.env["QUOR_BROWSER_STEPS"] = self.BROWSER_STEPS
        journal = self.host_path(self.BROWSER_STEPS + ".journal")
        if os.path.exists(journal):
            os.remove(journal)
        return journal

    def browser_journal(self):
        """The stand-in's journal: one dict per record, in order."""
        try:
            with open(self.host_path(self.BROWSER_STEPS + ".journal"), encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def trust_test_ca(self):
        """Makes the test certificate authority a trusted root of this prefix."""
        ca, _, _ = test_certificates()
        result = self.run(os.path.join(TOOLS, "addroot.exe"), [windows_path(ca)])
        if result.exit_code != 0:
            raise RuntimeError("addroot failed: %s" % result.stdout)

    def reg_import(self, text):
        """Imports registry text in the .reg form (without its header line)
        with regedit: "[HKEY_LOCAL_MACHINE\\Software\\X]" then "name"="data"
        lines. Keys of the 32-bit view go below Software\\Wow6432Node
        (Key.reg_file(view=32)); a key written as "[-...]" is deleted."""
        path = os.path.join(self.drive_c, "import.reg")
        with open(path, "w", encoding="utf-16") as f:
            f.write("Windows Registry Editor Version 5.00\r\n\r\n" + text.strip().replace("\n", "\r\n") + "\r\n")
        completed = self.wine(["regedit", "/s", "C:\\import.reg"])
        os.remove(path)
        if completed.returncode != 0:
            raise RuntimeError("regedit failed: %s" % completed.stderr)


def screenshot(path, display=None):
    """Saves an X screen (DISPLAY's when none is given) as a PNG."""
    args = ["import"] + (["-display", display] if display else []) + ["-window", "root", path]
    subprocess.run(args, check=True, timeout=30)
