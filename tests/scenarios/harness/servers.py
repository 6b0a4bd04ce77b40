"""Scripted HTTP and HTTPS servers on 127.0.0.1 that record every request."""

import dataclasses
import http.server
import random
import threading

from .certificates import test_certificates


@dataclasses.dataclass(frozen=True)
class Request:
    """One request as a server received it: PATH with its query, HEADERS as
    a dict, BODY as bytes (empty without Content-Length)."""
    method: str
    path: str
    headers: dict
    body: bytes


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
