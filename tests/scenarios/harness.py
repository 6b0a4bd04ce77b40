"""Scenario harness: runs the real launcher in fresh, isolated Wine prefixes.

Every scenario gets its own prefix, cloned in milliseconds from the template
made once per test run (tools/lib/wine-prefix), its own wineserver, which
is stopped for that prefix only, and its own X display (an Xvfb of its own),
so that scenarios running side by side never see each other's windows. Programs run through runexit.exe, which
prints the full 32-bit exit code that Wine would cut to 8 bits.
"""

import getpass
import glob
import http.server
import os
import random
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

SOURCE_DIR = os.environ.get("QUOR_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BUILD_DIR = os.environ.get("QUOR_BUILD_DIR", os.path.join(SOURCE_DIR, "build", "win64"))
WINE_DIR = os.path.join(BUILD_DIR, "wine")
TEMPLATE = os.path.join(WINE_DIR, "template")
# The template of the WOW64 scenarios: it also runs 32-bit programs.
WOW64_TEMPLATE = os.path.join(WINE_DIR, "template-wow64")
TOOLS = os.path.join(BUILD_DIR, "tools")
LAUNCHER = os.path.join(BUILD_DIR, "quor-setup.exe")
PACKAGES = os.path.join(BUILD_DIR, "resources", "packages")
# The shipped 32-bit launcher, from the win32 build beside this one, and the
# x86 packages built with it.
LAUNCHER32 = os.environ.get("QUOR_WIN32_LAUNCHER",
                            os.path.join(SOURCE_DIR, "build", "win32", "quor-setup.exe"))
PACKAGES32 = os.path.join(os.path.dirname(LAUNCHER32), "resources", "packages")



def _resource_ids():
    """The launcher's resource ids, from the one header that names them."""
    ids = {}
    with open(os.path.join(SOURCE_DIR, "resources", "resource_ids.h")) as f:
        for line in f:
            m = re.match(r"#define (\w+) (\d+)\s*$", line)
            if m:
                ids[m.group(1)] = int(m.group(2))
    return ids


RESOURCE_IDS = _resource_ids()


def build_constant(name):
    """A constant of this build (core/base/build_constants.h): text or number."""
    with open(os.path.join(BUILD_DIR, "generated", "core", "base", "build_constants.h")) as f:
        text = f.read()
    m = re.search(r'%s\[\] = "([^"]*)"' % name, text) or re.search(r"%s = (\d+);" % name, text)
    return m.group(1)
PRODUCT_PACKAGE_ID = RESOURCE_IDS["IDR_PRODUCT_PACKAGE"]

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"

_EXIT_RE = re.compile(r"^exit code: (-?\d+) \(0x[0-9A-F]{8}\)$", re.M)
_TIMEOUT_RE = re.compile(r"^exit code: timeout$", re.M)
_HEADER_RE = re.compile(
    r"^\[(\d{4}/\d\d/\d\d) (\d\d:\d\d:\d\d\.\d{3}), (.*) \(PID: (\d+), TID: (\d+)\), (.*):(\d+) \((.*)\)\]$")


class RunTimedOut(RuntimeError):
    """A program run through runexit did not end in its time."""


class LogRecord:
    def __init__(self, date, time_, module, pid, tid, file, line, function, level, message):
        self.date, self.time, self.module = date, time_, module
        self.pid, self.tid = int(pid), int(tid)
        self.file, self.line, self.function = file, int(line), function
        self.level, self.message = level, message

    def __repr__(self):
        return "<%s %s:%d (%s) %r>" % (self.level, self.file, self.line, self.function, self.message)


def parse_log(text):
    """Splits log text into records; raises ValueError on any line that is not part of a whole record."""
    if text and not text.endswith("\r\n"):
        raise ValueError("log does not end with CR LF")
    lines = text.split("\r\n")[:-1] if text else []
    records = []
    i = 0
    while i < len(lines):
        m = _HEADER_RE.match(lines[i])
        if not m or i + 1 >= len(lines) or not lines[i + 1].startswith("\t") or ": " not in lines[i + 1]:
            raise ValueError("not a whole record at line %d: %r" % (i + 1, lines[i]))
        level, message = lines[i + 1][1:].split(": ", 1)
        i += 2
        while i < len(lines) and not _HEADER_RE.match(lines[i]):
            message += "\r\n" + lines[i]
            i += 1
        records.append(LogRecord(*m.groups(), level, message))
    return records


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
        })
        self.env.pop("LC_ALL", None)
        self._clone()
        self._start_display()
        try:
            # A warm server, and Wine's helper processes started with no pipe
            # of ours to hold open.
            subprocess.run([WINESERVER, "-p"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            subprocess.run([WINE, "cmd", "/c", "exit"], env=self.env, stdin=subprocess.DEVNULL,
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

    def copy_launcher(self, name="quor-setup.exe", source=LAUNCHER):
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

    def runtime_config_path(self):
        return self.host_path(self.RUNTIME_CONFIG)

    def write_runtime_config(self, text, mode=0o644, uid=None):
        """Writes the machine-wide runtime configuration file as Windows would
        show it: Wine reports the Linux owner and mode as the file's owner and
        access list, so the default is a file only its owner (the user running
        Wine, standing for the administrators) may write; mode 0o666 lets
        Everyone write it, another uid gives it another owner."""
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
        command = [WINE] + args
        if file_size_limit is not None:
            command = [os.path.join(SOURCE_DIR, "tools", "lib", "file-size-limit"), str(file_size_limit)] + command
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            completed = subprocess.run(command, env=self.env, stdout=out, stderr=err,
                                       stdin=subprocess.DEVNULL, timeout=timeout)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(args, completed.returncode,
                                               _text(out.read()), _text(err.read()))

    def run(self, program, args=(), timeout=120, file_size_limit=None):
        """Runs a Windows program and returns its full exit code; raises
        RunTimedOut when it has not ended after TIMEOUT seconds."""
        try:
            completed = self.wine([os.path.join(TOOLS, "runexit.exe"), "--timeout=%d" % timeout, program]
                                  + list(args), timeout=timeout + 30, file_size_limit=file_size_limit)
        except subprocess.TimeoutExpired:
            # Not even runexit came back: end everything of this prefix.
            self.stop()
            raise RunTimedOut("%s had not ended after %d s, nor had runexit" % (program, timeout))
        if _TIMEOUT_RE.search(completed.stdout):
            raise RunTimedOut("%s had not ended after %d s" % (program, timeout))
        m = _EXIT_RE.search(completed.stdout)
        if not m:
            raise RuntimeError("no exit code from runexit (wine ended with %d): %r %r"
                               % (completed.returncode, completed.stdout, completed.stderr))
        return Result(int(m.group(1)), completed.stdout, completed.stderr)

    def start(self, program, args=(), timeout=120):
        """Starts a Windows program without waiting (for dialogs); finish() waits."""
        out = tempfile.TemporaryFile()
        process = subprocess.Popen(
            [WINE, os.path.join(TOOLS, "runexit.exe"), "--timeout=%d" % timeout, program] + list(args),
            env=self.env, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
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
            raise AssertionError("dlgdrive %s failed: %s" % (" ".join(commands), completed.stdout))
        return completed.stdout.splitlines()

    def stop(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, stderr=subprocess.DEVNULL)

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


    def trust_test_ca(self):
        """Makes the test certificate authority a trusted root of this prefix."""
        ca, _, _ = test_certificates()
        result = self.run(os.path.join(TOOLS, "addroot.exe"), [windows_path(ca)])
        if result.exit_code != 0:
            raise RuntimeError("addroot failed: %s" % result.stdout)

    def reg_import(self, text):
        """Imports registry text in the .reg form (without its header line)
        with regedit: "[HKEY_LOCAL_MACHINE\\Software\\X]" then "name"="data"
        lines. Keys of the 32-bit view go below Software\\Wow6432Node; a key
        written as "[-...]" is deleted."""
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


TLS_DIR = os.path.join(WINE_DIR, "tls")


def test_certificates():
    """The test certificate authority and a server certificate for
    "localhost" it signed (Wine does not match IP addresses in a
    certificate), made with openssl once per build folder. Returns the paths
    (ca.der, server.pem, server.key)."""
    paths = tuple(os.path.join(TLS_DIR, n) for n in ("ca.der", "server.pem", "server.key"))
    if all(os.path.exists(p) for p in paths):
        return paths
    os.makedirs(WINE_DIR, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tls-", dir=WINE_DIR)
    openssl = ["openssl"]

    def run(*args):
        subprocess.run(openssl + list(args), cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
        "-days", "3650", "-subj", "/CN=Quor Test CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
        "-subj", "/CN=localhost")
    with open(os.path.join(work, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n"
                "basicConstraints=CA:FALSE\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.pem", "-days", "3650", "-extfile", "server.ext")
    run("x509", "-in", "ca.pem", "-outform", "der", "-out", "ca.der")
    try:
        os.rename(work, TLS_DIR)  # another test module may have won the race
    except OSError:
        shutil.rmtree(work, ignore_errors=True)
    return paths


class Answer:
    """What the scripted server answers on one path. LENGTH False sends the
    body without Content-Length and closes the connection after it; HANG
    accepts the request and never answers; GROW sends that many bytes
    without announcing them."""

    def __init__(self, status=200, body=b"", reason=None, headers=None, length=True,
                 hang=False, grow=0):
        self.status, self.body, self.reason = status, body, reason
        self.headers = dict(headers or {})
        self.length, self.hang, self.grow = length, hang, grow


class ScriptedServer:
    """An HTTPS (or, with tls=False, HTTP) server on 127.0.0.1 that answers
    from a table of Answers by path (404 for others) and records requests.
    Its addresses name "localhost", which its certificate is for; a prefix
    trusts it after prefix.trust_test_ca()."""

    def __init__(self, answers=None, tls=True, four_digit_port=False):
        self.answers = dict(answers or {})
        self.requests = []
        self.stopping = threading.Event()
        self.tls = tls
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def _answer(self, with_body):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                path = self.path.split("?")[0]
                server.requests.append((self.command, self.path, dict(self.headers), body))
                answer = server.answers.get(path) or server.answers.get(self.path) or Answer(404)
                if answer.hang:
                    server.stopping.wait(300)
                    self.close_connection = True
                    return
                self.send_response(answer.status, answer.reason)
                for k, v in answer.headers.items():
                    self.send_header(k, v)
                if answer.grow:
                    self.send_header("Connection", "close")
                    self.end_headers()
                    if with_body:
                        chunk = b"x" * 65536
                        for _ in range(answer.grow // len(chunk) + 1):
                            self.wfile.write(chunk)
                    self.close_connection = True
                    return
                if answer.length:
                    self.send_header("Content-Length", str(len(answer.body)))
                else:
                    self.send_header("Connection", "close")
                    self.close_connection = True
                self.end_headers()
                if with_body:
                    self.wfile.write(answer.body)

            def do_GET(self):
                self._answer(True)

            def do_POST(self):
                self._answer(True)

            def do_HEAD(self):
                self._answer(False)

            def log_message(self, *args):
                pass

        self.httpd = self._bind(Handler, four_digit_port)
        self.httpd.daemon_threads = True
        if tls:
            import ssl
            _, cert, key = test_certificates()
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(cert, key)
            self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    @staticmethod
    def _bind(handler, four_digit_port):
        """A server on an ephemeral port, or on a free port of four digits
        (the launcher sends the machine's data to no other port)."""
        if not four_digit_port:
            return http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        ports = list(range(2000, 10000))
        random.shuffle(ports)
        for port in ports[:200]:
            try:
                return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
            except OSError:
                continue
        raise RuntimeError("no free port of four digits")

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.httpd.shutdown()
        self.httpd.server_close()

    def url(self, path="/"):
        return "%s://localhost:%d%s" % ("https" if self.tls else "http", self.port, path)


class LoopbackServer(ScriptedServer):
    """An HTTP server on 127.0.0.1 that records requests and answers from a
    table: path -> (status, headers dict, body bytes)."""

    def __init__(self, routes=None):
        super().__init__({path: Answer(status, body, headers=headers)
                          for path, (status, headers, body) in (routes or {}).items()}, tls=False)

    def url(self, path="/"):
        return "http://127.0.0.1:%d%s" % (self.port, path)


SERVICES_KEY = r"HKLM\SOFTWARE\QuorSoft\Quor Setup\Services"
BANNERS = os.path.join(SOURCE_DIR, "resources", "images", "banners")


def banner_picture(tag):
    with open(os.path.join(BANNERS, "QuorBanner_%s.jpg" % tag), "rb") as f:
        return f.read()


def ping_fields(document):
    """The status ping's request document as its (name, value) pairs, in
    order; fails unless the document is the flat one the launcher writes."""
    head = '<?xml version="1.0" encoding="UTF-8"?> <request> '
    assert document.startswith(head) and document.endswith("</request>"), document
    body = document[len(head):-len("</request>")]
    pairs = re.findall(r"<([a-z_0-9]+)>([^<]*)</\1>", body)
    assert "".join("<%s>%s</%s>" % (n, v, n) for n, v in pairs) == body, body
    return pairs


class MakerServices(ScriptedServer):
    """The maker's services on one HTTPS server on a loopback port of four
    digits, recording every request: the options document with an English
    and a German entry, their country services (DE, and DEU, which is no
    country code), the banner pictures (the German entry's is the English
    picture, whose digest is not the German one) and the metrics service,
    whose request address is the whole status address."""

    OPTIONS = "/update/options.xml"
    STATUS = "/b/ss,rs123"
    STATUS_DE = "/b/de,rsde"

    def __init__(self, status_base=None):
        """STATUS_BASE, when given, replaces this server's address in the
        status addresses of the document (a metrics service elsewhere)."""
        super().__init__({}, four_digit_port=True)

        def entry(language, status, country, banners):
            path, suite = status.split(",")
            address = status_base + path if status_base else self.url(path)
            return ('<information version="1.0" xml:lang="%s"><offline-options>none'
                    '</offline-options><post-status>%s</post-status><cntry-lookup>%s'
                    '</cntry-lookup><msi-url>%s</msi-url></information>'
                    % (language, address + "," + suite, self.url(country), self.url(banners)))

        document = '<?xml version="1.0"?><quor-update>%s%s</quor-update>' % (
            entry("en", self.STATUS, "/country", "/banners"),
            entry("de", self.STATUS_DE, "/country-de", "/banners-de"))
        self.answers.update({
            self.OPTIONS: Answer(200, document.encode()),
            "/country": Answer(200, headers={"COUNTRY": "DE"}),
            "/country-de": Answer(200, headers={"COUNTRY": "DEU"}),
            "/banners/QuorBanner_en.jpg": Answer(200, banner_picture("en")),
            "/banners-de/QuorBanner_de.jpg": Answer(200, banner_picture("en")),
            self.STATUS: Answer(200, b"ok"),
            self.STATUS_DE: Answer(200, b"ok"),
        })

    def configure(self, prefix, options=True):
        """Makes the prefix trust the server, allow its host and (unless
        OPTIONS is false) ask it for the options document."""
        prefix.trust_test_ca()
        prefix.reg_add(SERVICES_KEY, "AllowedHosts", "localhost", view=32)
        if options:
            prefix.reg_add(SERVICES_KEY, "OptionsDocumentURL", self.url(self.OPTIONS), view=32)

    def posts(self):
        return [r for r in self.requests if r[0] == "POST"]


# The latest-version document of the families the old runtime packages
# (tests/packages) belong to: each of their versions is out of date.
LATEST_VERSIONS = b"""<?xml version="1.0" encoding="UTF-8"?>
<qpkVersions>
  <family id="1.6.0">
    <latestVersion>1.6.0_45</latestVersion><baselineVersion>1.6.0_45</baselineVersion>
    <ranges><range><minVersion>1.6.0_01</minVersion><maxVersion>1.6.0_45</maxVersion></range></ranges>
  </family>
  <family id="1.7.0">
    <latestVersion>1.7.0_99</latestVersion><baselineVersion>1.7.0_81</baselineVersion>
    <ranges><range><minVersion>1.7.0_01</minVersion><maxVersion>1.7.0_99</maxVersion></range></ranges>
  </family>
  <family id="1.8.0">
    <latestVersion>1.8.0_202</latestVersion><baselineVersion>1.8.0_201</baselineVersion>
    <ranges><range><minVersion>1.8.0_201</minVersion><maxVersion>1.8.0_202</maxVersion></range></ranges>
  </family>
  <family id="9.3.0"><latestVersion>9.3.0_20</latestVersion><baselineVersion>9.3.0_20</baselineVersion>
    <ranges><range><minVersion>9.3.0_01</minVersion><maxVersion>9.3.0_20</maxVersion></range></ranges>
  </family>
</qpkVersions>
"""


class ScenarioTest(unittest.TestCase):
    """A test case with a fresh prefix per test."""

    TEMPLATE = TEMPLATE

    def setUp(self):
        self.prefix = Prefix(self.id().split(".")[-1], template=self.TEMPLATE)

    def tearDown(self):
        self.prefix.remove()

    def assertLogMessage(self, message, records=None):
        records = self.prefix.log_records() if records is None else records
        messages = [r.message for r in records]
        self.assertIn(message, messages, "log messages:\n" + "\n".join(messages))
