"""The launcher's HTTP client against scripted servers on loopback: every
answer a service may give turns into the client's result or its exception
with the exact message; plain http is refused unless allowed; a server that
never answers ends the request within its timeout. The requests run in
netops.exe, which calls the launcher's own code."""

import os
import re
import unittest

from harness import Answer, ScenarioTest, ScriptedServer, TOOLS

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


if __name__ == "__main__":
    unittest.main()
