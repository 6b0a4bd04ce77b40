"""The maker's services as the launcher meets them: the options document,
the country service, the banner pictures and the metrics service are one
HTTPS server on loopback that records every request (the prefix trusts its
certificate authority). A run fetches its options, settles its country,
keeps the banner of its language when the digest it carries matches, and
posts one status ping whose fields are checked one by one. Without the
services, or with services that never answer, a run ends as it does online.

Each run's ping document is kept in build/win64/metrics/<test>.xml."""

import hashlib
import os
import threading
import time
import unittest

from harness import (BUILD_DIR, BUILD_NUMBER, FULL_VERSION, METRICS_KEY, PACKAGES, POLICY_KEY,
                     PRODUCT_KEY, PRODUCT_PACKAGE_ID, RUNTIME_KEY, SERVICES_KEY,
                     SILENT_INSTALL_KEY, UPDATER_VERSION, WORKING_FOLDER, Answer,
                     MakerServices, ScenarioTest, ScriptedServer, SilentServer, banner_picture,
                     build_constant, ping_fields, redirect)

METRICS = os.path.join(BUILD_DIR, "metrics")
WELCOME = "Quor Setup - Welcome"
PROGRESS = "Quor Setup - Progress"
FOLDER = "Quor Setup - Destination Folder"
COMPLETE = "Quor Setup - Complete"


class ServicesTest(ScenarioTest):

    def serve(self, server):
        self.addCleanup(server.__exit__)
        return server.__enter__()

    def online(self, options=True):
        server = self.serve(MakerServices())
        server.configure(self.prefix, options)
        return server

    def ping(self, server, path=MakerServices.STATUS):
        """The one ping posted, as its fields; kept under build/win64/metrics."""
        posts = server.posts()
        self.assertEqual(1, len(posts), server.requests)
        post = posts[0]
        self.assertEqual(path, post.path)
        self.assertEqual("qupdate", post.headers.get("User-Agent"))
        document = post.body.decode("utf-8")
        os.makedirs(METRICS, exist_ok=True)
        with open(os.path.join(METRICS, self.id().split(".")[-1] + ".xml"), "w") as f:
            f.write(document + "\n")
        return ping_fields(document)

    def set_time(self, name, ms):
        """The time the run allows a service (or, for "ServicesGrace", its
        services after its own work)."""
        self.prefix.reg_add(SERVICES_KEY, name + "TimeoutMs", str(ms), "REG_DWORD", view=32)

    def flag_file(self):
        return os.path.join(self.prefix.user_dir(), "AppData", "LocalLow", "Mox", "Quor",
                            "QUOR_INSTALL_FLAG")

    def banner_file(self):
        return os.path.join(self.prefix.user_dir(), "AppData", "LocalLow", "Mox", "Quor",
                            WORKING_FOLDER, "QuorBanner.jpg")

    def silent_run(self, *args, launcher=None, expected=0):
        result = self.prefix.run(launcher or self.prefix.copy_launcher(), ["/s"] + list(args),
                                 timeout=240)
        self.assertEqual(expected, result.exit_code, self.prefix.log_text())
        # This run's records: the log file is shared by the runs of a prefix.
        records = self.prefix.log_records()
        starts = [i for i, r in enumerate(records) if r.message == "Wrapper begin..."]
        return records[starts[-1]:]

    def test_a_silent_installation_reports_its_outcome(self):
        server = self.online()
        records = self.silent_run()

        methods = [(r.method, r.path) for r in server.requests]
        self.assertEqual([("GET", "/update/options.xml"), ("HEAD", "/country"),
                          ("GET", "/banners/QuorBanner_en.jpg"), ("POST", "/b/ss,rs123")], methods)
        self.assertEqual("qucheck", server.requests[1].headers.get("User-Agent"))
        # The country is kept for the next runs; the banner of the user's
        # language is kept because its digest is the one carried.
        self.assertEqual("DE", self.prefix.reg_query(POLICY_KEY, "Country"))
        self.assertLogMessage("Save Country Code DE after GetCountry()", records)
        with open(self.banner_file(), "rb") as f:
            self.assertEqual(hashlib.sha256(banner_picture("en")).hexdigest(),
                             hashlib.sha256(f.read()).hexdigest())

        ping = self.ping(server)
        names = [n for n, _ in ping]
        self.assertEqual(["sc_xml_ver", "reportsuiteid", "visitorid", "prop21", "prop20",
                          "pagename", "evar42", "evar24", "evar25", "evar2", "evar15", "evar40",
                          "evar26", "evar27", "evar28", "evar4", "evar5", "evar6", "evar7",
                          "evar8", "events", "evar17", "evar18", "evar19", "evar29", "evar30",
                          "evar31", "evar34", "evar50", "products"], names)
        values = dict(ping)
        self.assertEqual("1.0", values["sc_xml_ver"])
        self.assertEqual("rs123", values["reportsuiteid"])
        self.assertRegex(values["visitorid"], r"^[0-9a-f]{8,}-[0-9a-f]{8,}$")
        self.assertEqual(values["visitorid"], values["prop21"])
        # Not the production service: the word of another https address.
        self.assertEqual(build_constant("kPingWordHttps"), values["prop20"])
        self.assertEqual("ic", values["pagename"])
        self.assertEqual("YY", values["evar42"])
        self.assertEqual(("0", "0"), (values["evar24"], values["evar25"]))
        self.assertEqual((FULL_VERSION, FULL_VERSION), (values["evar2"], values["evar15"]))
        self.assertEqual("-1", values["evar40"])
        self.assertEqual("0", values["evar26"])  # the carried updater was installed
        self.assertEqual(UPDATER_VERSION, values["evar27"])
        self.assertEqual("XX", values["evar28"])
        self.assertEqual(("amd64", "amd64"), (values["evar4"], values["evar5"]))
        self.assertTrue(values["evar6"])
        self.assertEqual("qoff", values["evar7"])
        self.assertEqual("DE", values["evar8"])
        self.assertEqual("event6,event7", values["events"])
        self.assertEqual(("1", "false", "0"), (values["evar17"], values["evar18"], values["evar19"]))
        self.assertIn(values["evar29"], ("0", "1", "2", "3"))
        self.assertEqual("-1", values["evar30"])
        self.assertEqual("64bit", values["evar31"])
        self.assertEqual("XX", values["evar34"])
        self.assertRegex(values["evar50"], r"^B[01]{3}00$")
        self.assertEqual(";qpk|0~64bit", values["products"])

        # The log shows the values, the token as X characters.
        logged = [r.message for r in records if r.message.startswith("Ping Values: ")]
        self.assertEqual(1, len(logged), records)
        self.assertIn("$prop20#%s$pagename#ic" % ("X" * len(values["prop20"])), logged[0])
        self.assertNotIn(values["prop20"], logged[0])
        self.assertEqual(0, sum(values["prop20"] in r.message for r in records))
        # The visitor belongs to the run.
        self.assertIsNone(self.prefix.reg_query(POLICY_KEY, "VisitorId"))

    def test_a_failed_installation_on_a_german_system(self):
        self.prefix.env["LANG"] = "de_DE.UTF-8"
        server = self.online(options=False)
        # The product key's address replaces the configured one.
        self.prefix.reg_add(PRODUCT_KEY, "InstallerXmlURL", server.url("/update/options.xml"))
        launcher = self.prefix.copy_launcher()
        self.prefix.replace_resource(launcher, "QUOR_INSTALLER", PRODUCT_PACKAGE_ID,
                                     os.path.join(PACKAGES, "product-fail.msi"))
        records = self.silent_run(launcher=launcher, expected=1603)

        # The German entry replaced the English one: its country service
        # answers three letters, its banner is not the German picture.
        self.assertEqual([("GET", "/update/options.xml"), ("HEAD", "/country-de"),
                          ("GET", "/banners-de/QuorBanner_de.jpg"), ("POST", "/b/de,rsde")],
                         [(r.method, r.path) for r in server.requests])
        failures = [r for r in records if r.function == "GetCountry"]
        self.assertEqual(1, len(failures), records)
        self.assertIn("Invalid country value : 'DEU'", failures[0].message)
        self.assertIsNone(self.prefix.reg_query(POLICY_KEY, "Country"))
        self.assertFalse(os.path.exists(self.banner_file()))

        values = dict(self.ping(server, MakerServices.STATUS_DE))
        self.assertEqual("rsde", values["reportsuiteid"])
        self.assertEqual("YY", values["evar8"])
        self.assertEqual(";qpk|1603~64bit", values["products"])
        self.assertEqual("-99", values["evar26"])  # no updater after a failure
        self.assertEqual(("1", "ZZ"), (values["evar17"], values["evar18"]))

    def test_a_stored_country_that_is_no_country_code_is_looked_up_again(self):
        # The value every later run would put in its ping.
        server = self.online()
        self.prefix.reg_add(POLICY_KEY, "Country", "<>")
        records = self.silent_run()
        self.assertIn(("HEAD", "/country"), [(r.method, r.path) for r in server.requests])
        self.assertLogMessage("The stored country value '<>' is not a country code; it is looked "
                              "up again", records)
        self.assertEqual("DE", self.prefix.reg_query(POLICY_KEY, "Country"))
        self.assertEqual("DE", dict(self.ping(server))["evar8"])

    def test_a_cancelled_destination_dialog_reports_minus_20(self):
        server = self.online()
        # A stored country: the country service is not asked.
        self.prefix.reg_add(POLICY_KEY, "Country", "FR")
        process = self.prefix.start(self.prefix.copy_launcher(), [], timeout=300)
        self.prefix.drive("wait=%s@90" % WELCOME, "click=1025", "post=1", "gone@20")
        self.prefix.drive("wait=%s@30" % FOLDER, "post=2")
        self.prefix.drive("wait=Quor Setup@20", "post=6", "gone@20")  # Yes
        result = self.prefix.finish(process)
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        self.assertNotIn("HEAD", [r.method for r in server.requests])

        values = dict(self.ping(server))
        self.assertEqual(";qpk|-20~64bit", values["products"])
        self.assertEqual("FR", values["evar8"])
        self.assertEqual("XX", values["evar42"])  # no deploy status for a cancel
        self.assertEqual("XX", values["evar34"])
        self.assertEqual("-99", values["evar26"])
        self.assertNotIn("list1", values)

    def test_without_services_or_with_silent_ones_a_run_ends_as_online(self):
        # No services: the template points the options at a closed port.
        start = time.monotonic()
        records = self.silent_run()
        offline = time.monotonic() - start
        self.assertLogMessage("No pings: unallowed url: ", records)
        self.assertTrue(any(r.function == "GetOptionsFromXmlIfOnline" for r in records))
        self.assertFalse(os.path.exists(self.banner_file()))
        self.assertIsNone(self.prefix.reg_query(POLICY_KEY, "Country"))

        # Services that accept the connection and never answer: each request
        # ends within its configured time.
        server = self.online()
        options = server.answers[MakerServices.OPTIONS]
        server.answers[MakerServices.OPTIONS] = Answer(hang=True)
        self.prefix.reg_add(SERVICES_KEY, "OptionsDocumentTimeoutMs", "3000", "REG_DWORD", view=32)
        start = time.monotonic()
        records = self.silent_run()
        black_holed = time.monotonic() - start
        self.assertLogMessage("No pings: unallowed url: ", records)
        failures = [r for r in records if r.function == "GetOptionsFromXmlIfOnline"]
        self.assertEqual(1, len(failures), records)
        self.assertEqual(1, len(server.requests))
        # Generous: the run waited for the one request, not for ever.
        self.assertLess(black_holed, offline + 60)

        # Options that name services which never answer: the country lookup,
        # the banner and the ping each end within their time.
        server.answers[MakerServices.OPTIONS] = options
        for path in ("/country", "/banners/QuorBanner_en.jpg", MakerServices.STATUS):
            server.answers[path] = Answer(hang=True)
        for name in ("CountryLookup", "Banner", "StatusPing"):
            self.set_time(name, 3000)
        # Time enough after the installation for all of them.
        self.set_time("ServicesGrace", 20000)
        records = self.silent_run()
        self.assertEqual(["GET", "HEAD", "GET", "POST"], [r.method for r in server.requests[1:]])
        for function in ("GetCountry", "SendHeadRequest"):
            self.assertEqual(1, sum(r.function == function and r.level == "ERROR"
                                    for r in records), function)
        self.assertFalse(os.path.exists(self.banner_file()))

    def test_a_silent_run_ends_within_the_grace_whatever_the_services_do(self):
        """The services run beside the installation; once the run's own work
        is done it gives them the grace and no more: what has not arrived
        is given up, the ping too when no time is left."""
        start = time.monotonic()
        self.silent_run()
        absent = time.monotonic() - start

        server = self.online()
        for path in ("/country", "/banners/QuorBanner_en.jpg"):
            server.answers[path] = Answer(200, b"late", trickle="headers")
        server.answers[MakerServices.STATUS] = Answer(hang=True)
        grace_ms = 3000
        self.set_time("ServicesGrace", grace_ms)
        start = time.monotonic()
        records = self.silent_run()
        hostile = time.monotonic() - start
        # The services' own times (10 s each) never count: only the grace.
        self.assertLess(hostile, absent + grace_ms / 1000 + 5)
        # The grace runs from the installation's end: what was left of it.
        given_up = [r.message for r in records
                    if r.message.startswith("The online options had not all arrived after ")]
        self.assertEqual(1, len(given_up), records)
        self.assertRegex(given_up[0], r"after \d+ ms; what had not is given up$")
        self.assertLessEqual(int(given_up[0].split()[8]), grace_ms)
        self.assertLogMessage("No ping: the time of the run's services is over", records)
        self.assertEqual([], server.posts())
        self.assertIsNone(self.prefix.reg_query(POLICY_KEY, "Country"))
        self.assertFalse(os.path.exists(self.banner_file()))
        # The counters are the machine's: written with a status address,
        # whether or not the ping then fits.
        self.assertEqual("0x1", self.prefix.reg_query(METRICS_KEY, "MachineCount", view=32))
        self.assertEqual(FULL_VERSION, self.prefix.reg_query(METRICS_KEY, "QpkVersion", view=32))
        self.assertEqual("Wrapper exit code: 0", records[-1].message)

    def test_a_silent_run_takes_what_has_arrived_and_never_waits_for_the_banner(self):
        """A silent run shows no banner: one that never comes costs nothing,
        and the ping carries the country that came at once."""
        server = self.online()
        server.answers["/banners/QuorBanner_en.jpg"] = Answer(hang=True)
        self.set_time("Banner", 60000)
        start = time.monotonic()
        records = self.silent_run()
        took = time.monotonic() - start
        values = dict(self.ping(server))
        self.assertEqual("DE", values["evar8"])
        self.assertEqual("DE", self.prefix.reg_query(POLICY_KEY, "Country"))
        self.assertEqual("0x1", self.prefix.reg_query(METRICS_KEY, "MachineCount", view=32))
        self.assertFalse(any(r.message.startswith("The online options had not all arrived")
                             for r in records), records)
        self.assertFalse(os.path.exists(self.banner_file()))
        # The worker was ended, its request cancelled, before the closing
        # record, which is the log's last.
        self.assertEqual("Wrapper exit code: 0", records[-1].message)
        self.assertLess(took, 60)

    def test_the_welcome_page_does_not_wait_for_the_services(self):
        """Options asked of a black hole before TLS, with a time that would
        hold the page for long: the welcome page comes at once, and the
        process ends at once when the user cancels."""
        with SilentServer(four_digit_port=True) as black_hole:
            self.prefix.trust_test_ca()
            self.prefix.reg_add(SERVICES_KEY, "AllowedHosts", "localhost", view=32)
            self.prefix.reg_add(SERVICES_KEY, "OptionsDocumentURL", black_hole.url("/options.xml"),
                                view=32)
            self.set_time("OptionsDocument", 60000)
            start = time.monotonic()
            process = self.prefix.start(self.prefix.copy_launcher(), [], timeout=300)
            self.prefix.drive("wait=%s@90" % WELCOME)
            shown = time.monotonic() - start
            self.prefix.drive("wait=" + WELCOME, "post=2")
            self.prefix.drive("wait=Quor Setup@20", "post=6", "gone@20")  # Yes
            result = self.prefix.finish(process, timeout=60)
            ended = time.monotonic() - start
        self.assertEqual(0, result.exit_code, self.prefix.log_text())
        # Far below the 60 s the options may take.
        self.assertLess(shown, 30)
        self.assertLess(ended, 40)

    def test_redirects_to_hosts_not_allowed_are_refused(self):
        """The country lookup and the ping follow a redirect only to an
        allowed https address: nothing of the machine reaches another host,
        and its country is not kept."""
        server = self.online()
        with ScriptedServer({"/country": Answer(200, headers={"COUNTRY": "XK"}),
                             "/b/ss": Answer(200, b"ok")}, tls=False) as elsewhere:
            server.answers["/country"] = redirect(elsewhere.url("/country"))
            server.answers[MakerServices.STATUS] = redirect(elsewhere.url("/b/ss"), 307)
            records = self.silent_run()
            self.assertEqual([], elsewhere.requests)
        self.assertIsNone(self.prefix.reg_query(POLICY_KEY, "Country"))
        refused = [r.message for r in records if r.message.endswith(", which is refused")]
        self.assertEqual(["The service CountryLookup redirected to %s, which is refused"
                          % elsewhere.url("/country"),
                          "The service StatusPing redirected to %s, which is refused"
                          % elsewhere.url("/b/ss")], refused)

    def test_an_interactive_run_reports_after_letting_go_of_the_flag_and_shows_no_dialog(self):
        """After Close the ping is still under way, but another launcher is
        no longer kept out; a metrics service that asks for a password gets
        no dialog."""
        server = self.online()
        server.answers[MakerServices.STATUS] = Answer(hang=True)
        self.set_time("StatusPing", 20000)
        self.set_time("ServicesGrace", 20000)
        process = self.prefix.start(self.prefix.copy_launcher(), [], timeout=300)
        self.prefix.drive("wait=%s@90" % WELCOME, "post=1", "gone@20")
        self.prefix.drive("wait=%s@120" % COMPLETE, "post=2", "gone@20")
        deadline = time.monotonic() + 15
        while not server.posts() and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertEqual(1, len(server.posts()))
        self.assertIsNone(process.poll())  # still reporting
        self.assertFalse(os.path.exists(self.flag_file()))
        self.assertEqual(0, self.prefix.finish(process, timeout=60).exit_code)

        server.answers[MakerServices.STATUS] = Answer(401, b"no",
                                                      headers={"WWW-Authenticate": 'Basic realm="q"'})
        os.remove(self.prefix.log_path())
        start = time.monotonic()
        process = self.prefix.start(self.prefix.copy_launcher(), [], timeout=300)
        self.prefix.drive("wait=%s@90" % WELCOME, "post=1", "gone@20")
        self.prefix.drive("wait=%s@120" % COMPLETE, "post=2", "gone@20")
        self.assertEqual(0, self.prefix.finish(process, timeout=60).exit_code)
        self.assertLess(time.monotonic() - start, 90)
        records = self.prefix.log_records()
        self.assertTrue(any(r.function == "SendHeadRequest" and "status: 401" in r.message
                            for r in records), records)

    def test_the_removal_document_has_its_own_time_while_the_progress_dialog_answers(self):
        """A latest-version document that never comes holds the completion
        page back only until its own time after its request is over, while
        the progress dialog shows the installation's end and answers every
        message at once."""
        with SilentServer() as black_hole:
            self.prefix.trust_test_ca()
            self.prefix.reg_add(SERVICES_KEY, "LatestVersionURL", black_hole.url("/latest.xml"),
                                view=32)
            self.set_time("LatestVersion", 15000)
            self.set_time("ServicesGrace", 1000)
            process = self.prefix.start(self.prefix.copy_launcher(), [], timeout=300)
            self.prefix.drive("wait=%s@90" % WELCOME, "post=1", "gone@20")
            start = time.monotonic()
            answers = self.prefix.drive("wait=%s@60" % PROGRESS, "answers@60", timeout=120)
            self.prefix.drive("wait=%s@120" % COMPLETE)
            waited = time.monotonic() - start
            self.prefix.drive("wait=" + COMPLETE, "post=2", "gone@20")
            self.assertEqual(0, self.prefix.finish(process, timeout=60).exit_code)
        self.assertLess(waited, 40)
        self.assertLogMessage("The latest-version document had not arrived 15000 ms after its "
                              "request; it is given up")
        count, longest = (int(answers[-1].split()[i]) for i in (1, 3))
        self.assertGreater(count, 20, (answers, waited))
        self.assertLess(longest, 1000, answers)

    def test_a_second_launcher_started_while_the_first_pings_finds_nothing_of_it(self):
        """After Close the first run only sends its ping: a second, silent run
        started then installs the product again (it uninstalls the same
        build first), the first run's end changes nothing of the second's,
        and the product is installed when both have ended."""
        server = self.online()
        answer = threading.Event()
        self.addCleanup(answer.set)
        server.answers[MakerServices.STATUS] = Answer(200, b"ok", until=answer)
        self.set_time("StatusPing", 120000)
        self.set_time("ServicesGrace", 120000)
        first = self.prefix.start(self.prefix.copy_launcher(), [], timeout=300)
        self.prefix.drive("wait=%s@90" % WELCOME, "post=1", "gone@20")
        self.prefix.drive("wait=%s@120" % COMPLETE, "post=2", "gone@20")
        self.wait_for(lambda: server.posts(), 30)
        self.assertIsNone(first.poll())  # still pinging

        # A package whose installation takes some seconds.
        launcher = self.prefix.copy_launcher("quor-setup-slow.exe")
        self.prefix.replace_resource(launcher, "QUOR_INSTALLER", PRODUCT_PACKAGE_ID,
                                     os.path.join(PACKAGES, "product-slow.msi"))
        second = self.prefix.start(launcher, ["/s"], timeout=300)
        self.wait_for(lambda: second.poll() is not None or
                      self.prefix.reg_key_exists(SILENT_INSTALL_KEY), 120)
        self.assertIsNone(second.poll(), self.prefix.log_text())
        # The first run ends while the second's package runs.
        answer.set()
        self.assertEqual(0, self.prefix.finish(first, timeout=60).exit_code)
        self.assertTrue(self.prefix.reg_key_exists(SILENT_INSTALL_KEY))
        self.assertIsNone(second.poll())

        result = self.prefix.finish(second, timeout=240).exit_code
        self.assertIn(result, (0, -1), self.prefix.log_text())
        self.assertEqual(str(BUILD_NUMBER), self.prefix.reg_query(RUNTIME_KEY, "BuildNumber"))
        self.assertFalse(self.prefix.reg_key_exists(SILENT_INSTALL_KEY))

    @staticmethod
    def wait_for(condition, seconds):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError("not within %d s" % seconds)
            time.sleep(0.2)


if __name__ == "__main__":
    unittest.main()
