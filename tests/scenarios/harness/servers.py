"""Scripted HTTP and HTTPS servers on 127.0.0.1 that record every request."""

import dataclasses
import http.server
import random
import socket
import threading
import time

from .certificates import test_certificates


@dataclasses.dataclass(frozen=True)
class Request:
    """One request as a server received it: PATH with its query, HEADERS as
    a dict, BODY as bytes (empty without Content-Length)."""
    method: str
    path: str
    headers: dict
    body: bytes


# How long a trickling answer waits between two of its bytes.
TRICKLE_PAUSE = 1.0


class Answer:
    """What the scripted server answers on one path. LENGTH False sends the
    body without Content-Length and closes the connection after it; HANG
    accepts the request and never answers; DELAY answers after that many
    seconds, UNTIL (a threading.Event) once the test sets it; GROW sends that
    many bytes without announcing them. TRICKLE ("status", "headers" or "body") sends
    that part of the answer one byte per TRICKLE_PAUSE, the rest at once;
    ENDLESS_HEADERS sends the status line and then headers without end."""

    def __init__(self, status=200, body=b"", reason=None, headers=None, length=True,
                 hang=False, grow=0, trickle=None, endless_headers=False, delay=0,
                 until=None):
        assert trickle in (None, "status", "headers", "body"), trickle
        self.status, self.body, self.reason = status, body, reason
        self.headers = dict(headers or {})
        self.length, self.hang, self.grow = length, hang, grow
        self.trickle, self.endless_headers = trickle, endless_headers
        self.delay, self.until = delay, until


def redirect(location, status=302):
    """An answer that sends the client to LOCATION."""
    return Answer(status, headers={"Location": location})


class ScriptedServer:
    """An HTTPS (or, with tls=False, HTTP) server on 127.0.0.1 that answers
    from a table of Answers by path (404 for others) and records each
    request as a Request in `requests`. Its addresses name "localhost",
    which its certificate is for; a prefix trusts it after
    prefix.trust_test_ca()."""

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
                server.requests.append(Request(self.command, self.path, dict(self.headers), body))
                answer = server.answers.get(path) or server.answers.get(self.path) or Answer(404)
                if answer.hang or not self._held(answer):
                    server.stopping.wait(300)
                    self.close_connection = True
                    return
                if answer.trickle or answer.endless_headers:
                    self._hostile(answer, with_body)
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

            def _held(self, answer):
                """Waits out the answer's DELAY and UNTIL; False when the
                server stops first (or after 300 s)."""
                if answer.delay and server.stopping.wait(answer.delay):
                    return False
                if answer.until is None:
                    return True
                deadline = time.monotonic() + 300
                while not answer.until.wait(0.05):
                    if server.stopping.is_set() or time.monotonic() > deadline:
                        return False
                return True

            def _slowly(self, data):
                for i in range(len(data)):
                    if server.stopping.wait(TRICKLE_PAUSE):
                        return False
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
                return True

            def _hostile(self, answer, with_body):
                """Answers a part slowly, or headers without end; the
                connection is closed after it."""
                self.close_connection = True
                reason = answer.reason or self.responses.get(answer.status, ("",))[0]
                status = ("HTTP/1.1 %d %s\r\n" % (answer.status, reason)).encode()
                fields = dict(answer.headers)
                fields["Content-Length"] = str(len(answer.body))
                fields["Connection"] = "close"
                headers = "".join("%s: %s\r\n" % item for item in fields.items()).encode() + b"\r\n"
                body = answer.body if with_body else b""
                try:
                    if answer.endless_headers:
                        self.wfile.write(status)
                        count = 0
                        while not server.stopping.wait(0.1):
                            self.wfile.write(b"X-Quor-Endless-%d: more\r\n" % count)
                            self.wfile.flush()
                            count += 1
                        return
                    for part, data in (("status", status), ("headers", headers), ("body", body)):
                        if answer.trickle == part:
                            if not self._slowly(data):
                                return
                        else:
                            self.wfile.write(data)
                            self.wfile.flush()
                except OSError:
                    pass  # the client gave up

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


class SilentServer:
    """A TCP server on 127.0.0.1 that accepts every connection and never
    sends or reads a byte: a TLS client waits for the handshake without
    end (a black hole before TLS)."""

    def __init__(self, four_digit_port=False):
        self.stopping = threading.Event()
        self.connections = []
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        ports = list(range(2000, 10000)) if four_digit_port else [0]
        random.shuffle(ports)
        for port in ports[:200]:
            try:
                self.socket.bind(("127.0.0.1", port))
                break
            except OSError:
                continue
        else:
            raise RuntimeError("no free port of four digits")
        self.socket.listen(16)
        self.socket.settimeout(0.2)
        self.port = self.socket.getsockname()[1]
        self.thread = threading.Thread(target=self._accept, daemon=True)

    def _accept(self):
        while not self.stopping.is_set():
            try:
                connection, _ = self.socket.accept()
            except (socket.timeout, OSError):
                continue
            self.connections.append(connection)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.thread.join(timeout=5)
        for connection in self.connections:
            connection.close()
        self.socket.close()

    def url(self, path="/"):
        return "https://localhost:%d%s" % (self.port, path)


class LoopbackServer(ScriptedServer):
    """An HTTP server on 127.0.0.1 that records requests and answers from a
    table: path -> (status, headers dict, body bytes)."""

    def __init__(self, routes=None):
        super().__init__({path: Answer(status, body, headers=headers)
                          for path, (status, headers, body) in (routes or {}).items()}, tls=False)

    def url(self, path="/"):
        return "http://127.0.0.1:%d%s" % (self.port, path)
