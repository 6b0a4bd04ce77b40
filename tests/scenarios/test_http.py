"""The launcher's HTTP client against scripted servers on loopback: every
answer a service may give turns into the client's result or its exception
with the exact message; plain http is refused unless allowed; a server that
never answers ends the request within its timeout. The requests run in
netops.exe, which calls the launcher's own code."""

import os
import re
import time
import unittest

from harness import (TOOLS, Answer, ScenarioTest, ScriptedServer, SilentServer, redirect)

NETOPS = os.path.join(TOOLS, "netops.exe")
MB = 1048576


class HttpClientTest(ScenarioTest):
    def get(self, url, *options):
        result = self.prefix.run(NETOPS, ["get", url] + list(options))
        fields = {}
        for line in result.stdout.splitlines():
            m = re.match(r"(status|bytes|body|header|error)=(.*)$", line.rstrip("\r"))
            if m:
                fields[m.group(1)] = m.group(2)
        fields["exit"] = result.exit_code
        return fields

    def test_scripted_answers(self):
        self.prefix.trust_test_ca()
        answers = {
            "/ok": Answer(200, b"hello"),
            "/empty": Answer(200, b""),
            "/unannounced": Answer(200, b"u" * 3000, length=False),
            "/forbidden": Answer(403, b"no"),
            "/export": Answer(403, b"no", reason="Export Denied"),
            "/missing": Answer(404),
            "/broken": Answer(500, b"oops"),
            "/moved": Answer(302, headers={"Location": "/ok"}),
            "/big": Answer(200, b"b" * 2000000),
            "/limit": Answer(200, b"l" * MB),
            "/grows": Answer(200, grow=MB + MB // 2),
            "/header": Answer(200, b"h", headers={"X-Quor-Long": "v" * 300}),
        }
        with ScriptedServer(answers) as server:
            cases = [
                ("/ok", (), {"status": "200", "bytes": "5", "body": "hello"}),
                ("/ok?a=1&b=2", (), {"status": "200", "body": "hello"}),
                ("", (), {"error": "http_error Http error, status: 404"}),
                ("/empty", (), {"status": "200", "bytes": "0", "body": ""}),
                ("/unannounced", (), {"status": "200", "bytes": "3000"}),
                ("/forbidden", (), {"error": "http_error Http error, status: 403"}),
                ("/export", (), {"error": "export_compliance_error Http error, status: 403"}),
                ("/missing", (), {"error": "http_error Http error, status: 404"}),
                ("/broken", (), {"error": "http_error Http error, status: 500"}),
                ("/broken", ("--no-check",), {"status": "500", "body": "oops"}),
                ("/moved", (), {"status": "200", "body": "hello"}),
                ("/big", (), {"error": "content_is_too_big Content size exceeds maximum size "
                                       "(1 MB), size is 2000000 bytes"}),
                ("/limit", (), {"status": "200", "bytes": str(MB)}),
                ("/grows", (), {"error": "content_is_too_big Content size exceeds maximum size "
                                         "(1 MB), size is unknown"}),
                ("/header", ("--header", "X-Quor-Long"), {"header": "v" * 300, "body": "h"}),
                ("/header", ("--header", "X-Missing"), {"header": "<none>"}),
                ("/ok", ("--head",), {"status": "200", "bytes": "0"}),
                ("/ok", ("--post", "ping=1"), {"status": "200", "body": "hello"}),
            ]
            for path, options, expected in cases:
                with self.subTest(path=path, options=options):
                    got = self.get(server.url(path), *options)
                    for key, value in expected.items():
                        self.assertEqual(value, got.get(key), got)
            requested = [(r.method, r.path, r.body) for r in server.requests]
            self.assertIn(("GET", "/ok?a=1&b=2", b""), requested)
            self.assertIn(("GET", "/", b""), requested)
            self.assertIn(("HEAD", "/ok", b""), requested)
            self.assertIn(("POST", "/ok", b"ping=1"), requested)
            agents = {r.headers.get("User-Agent") for r in server.requests}
            self.assertEqual({"quor_installer"}, agents)
        self.assertIn("Cannot get header value (65535, name=X-Missing): ",
                      "\n".join(r.message for r in self.prefix.log_records()))

    def test_refused_before_anything_is_sent(self):
        with ScriptedServer({"/ok": Answer(200, b"plain")}, tls=False) as server:
            self.assertEqual("exception Invalid scheme", self.get("ftp://localhost/x")["error"])
            self.assertEqual("exception Http is disabled", self.get(server.url("/ok"))["error"])
            self.assertEqual([], server.requests)
            self.assertEqual("plain", self.get(server.url("/ok"), "--allow-http").get("body"))
            error = self.get("localhost/ok")["error"]
            self.assertTrue(error.startswith("network_error 12006 InternetCrackUrl failed: "), error)

    def test_a_server_the_prefix_does_not_trust_is_refused(self):
        with ScriptedServer({"/ok": Answer(200, b"hello")}) as server:
            error = self.get(server.url("/ok"))["error"]
            self.assertTrue(error.startswith("network_error "), error)
            self.assertIn("HttpSendRequest failed: ", error)
            self.prefix.trust_test_ca()
            self.assertEqual("hello", self.get(server.url("/ok")).get("body"))

    def test_a_server_that_never_answers_ends_within_the_timeout(self):
        self.prefix.trust_test_ca()
        with ScriptedServer({"/hang": Answer(hang=True)}) as server:
            error = self.get(server.url("/hang"), "--timeout", "2000")["error"]
            # A timeout (Windows) or a connection given up (Wine's answer).
            self.assertRegex(error, r"^network_error (12002|12030) HttpSendRequest failed: ")
        with ScriptedServer({"/hang": Answer(hang=True), "/ok": Answer(200),
                             "/proxy": Answer(407), "/missing": Answer(404)}, tls=False) as server:
            for path, answers in (("/ok", 1), ("/proxy", 1), ("/missing", 0), ("/hang", 0)):
                with self.subTest(path=path):
                    result = self.prefix.run(NETOPS, ["check", server.url(path), "2000"])
                    self.assertEqual(answers, result.exit_code)
        messages = [r.message for r in self.prefix.log_records()]
        self.assertTrue(any(m.startswith("not connected: ") for m in messages), messages)

    def test_a_hostile_peer_never_holds_a_request_past_its_deadline(self):
        """Whatever the peer does, the request ends by its deadline as a whole
        (not per read), is logged once with its service and time, and fails
        as a timed-out step."""
        self.prefix.trust_test_ca()
        deadline_ms = 3000
        answers = {
            "/silence": Answer(hang=True),
            "/status": Answer(200, b"late", trickle="status"),
            "/headers": Answer(200, b"late", headers={"X-Pad": "p" * 20}, trickle="headers"),
            "/body": Answer(200, b"b" * 30, trickle="body"),
            "/endless": Answer(200, endless_headers=True),
        }
        with ScriptedServer(answers) as server, SilentServer() as black_hole:
            cases = [("black hole before TLS", black_hole.url("/x"), "HttpSendRequest failed"),
                     ("silence after TLS", server.url("/silence"), "HttpSendRequest failed"),
                     ("trickled status line", server.url("/status"), "HttpSendRequest failed"),
                     ("trickled headers", server.url("/headers"), "HttpSendRequest failed"),
                     ("trickled body", server.url("/body"), "InternetReadFile failed"),
                     ("endless headers", server.url("/endless"), "HttpSendRequest failed")]
            for name, url, step in cases:
                with self.subTest(name):
                    started = time.monotonic()
                    got = self.get(url, "--timeout", str(deadline_ms), "--service", "Probe")
                    elapsed = time.monotonic() - started
                    self.assertTrue(got.get("error", "").startswith(
                        "network_error 12002 %s: " % step), got)
                    # The deadline and the process's own start and end.
                    self.assertLess(elapsed, deadline_ms / 1000 + 5, name)
        messages = [r.message for r in self.prefix.log_records()]
        given_up = "The request of the service Probe did not end in the 3000 ms allowed; it is given up"
        self.assertEqual(len(cases), messages.count(given_up), messages)

    def test_redirects_are_followed_only_where_the_first_address_could_go(self):
        """At most three hops, each judged as the first address was: https
        stays https, and with a host list only allowed hosts are reached;
        a refused hop is the request's failure, logged with the address
        masked."""
        self.prefix.trust_test_ca()
        with ScriptedServer({"/plain": Answer(200, b"plain")}, tls=False) as plain:
            # A port of four digits: an allowed address has one.
            with ScriptedServer(four_digit_port=True) as server:
                other = server.url("/ok").replace("localhost", "127.0.0.1")
                server.answers.update({
                    "/ok": Answer(200, b"hello"),
                    "/one": redirect("/two", 301),
                    "/two": redirect("/three", 307),
                    "/three": redirect("/ok", 308),
                    "/four": redirect("/one"),
                    "/circle": redirect("/circle"),
                    "/to-http": redirect(plain.url("/plain?token=5ecre7")),
                    "/to-other": redirect(other),
                    "/post": redirect("/ok", 303),
                    "/post-kept": redirect("/ok", 307),
                })
                cases = [
                    ("three hops", "/one", (), {"status": "200", "body": "hello"}),
                    ("a fourth hop", "/four", (), {"error": "redirect_refused Too many redirects"}),
                    ("a circle", "/circle", (), {"error": "redirect_refused Too many redirects"}),
                    ("https to http", "/to-http", (),
                     {"error": "redirect_refused Redirect to %s refused"
                               % plain.url("/plainXXXXXXXXXXXXX")}),
                    ("http allowed", "/to-http", ("--allow-http",), {"body": "plain"}),
                    ("a host not allowed", "/to-other", ("--allowed-hosts", "localhost"),
                     {"error": "redirect_refused Redirect to %s refused" % other}),
                    ("an allowed host", "/one", ("--allowed-hosts", "localhost"), {"body": "hello"}),
                ]
                for name, path, options, expected in cases:
                    with self.subTest(name):
                        got = self.get(server.url(path), *options)
                        for key, value in expected.items():
                            self.assertEqual(value, got.get(key), got)
                # A POST asks with GET after a 303 and stays a POST after a 307.
                server.requests.clear()
                self.get(server.url("/post"), "--post", "ping=1")
                self.get(server.url("/post-kept"), "--post", "ping=2")
                self.assertEqual([("POST", "/post", b"ping=1"), ("GET", "/ok", b""),
                                  ("POST", "/post-kept", b"ping=2"), ("POST", "/ok", b"ping=2")],
                                 [(r.method, r.path, r.body) for r in server.requests])
            # Nothing reached the plain server but the one allowed hop.
            self.assertEqual(["/plain?token=5ecre7"], [r.path for r in plain.requests])
        messages = [r.message for r in self.prefix.log_records()]
        self.assertIn("The service HTTP redirected to %s, which is refused"
                      % plain.url("/plainXXXXXXXXXXXXX"), messages)

    def test_no_dialog_for_a_request_that_asks_for_a_password(self):
        self.prefix.trust_test_ca()
        with ScriptedServer({"/secret": Answer(401, b"no",
                                               headers={"WWW-Authenticate": 'Basic realm="q"'})}) as server:
            started = time.monotonic()
            got = self.get(server.url("/secret"))
            self.assertEqual("http_error Http error, status: 401", got.get("error"), got)
            self.assertLess(time.monotonic() - started, 10)


if __name__ == "__main__":
    unittest.main()
