"""The removal of out-of-date runtimes after an interactive installation:
old runtimes installed by their packages (product codes by their family's
rule), the latest-version document and the metrics service on loopback,
and the real launcher's removal pages walked in the project's stand-in for
the system's browser control (tools/browserstandin.dll, registered in the
prefix under the control's class): the pages' own scripts run on the
system's JScript engine, a page user plays the steps the test writes
(clicks, ticks, keys, waits for a text), and the journal keeps what each
page showed, every call of window.external and every browser event. The
old runtimes are removed by msiexec for real."""

import json
import os
import re
import unittest

from harness import (BUILD_DIR, LATEST_VERSIONS, OLDER_UPDATE_FOLDER, OLDER_UPDATE_PACKAGE,
                     OLDER_UPDATE_PRODUCT_CODE, OLDER_UPDATE_VERSION, RUNTIMES_KEY,
                     SERVICES_KEY, SOURCE_DIR, TEST_PACKAGES, UNINSTALL_KEY, UPDATER_KEY,
                     UPDATER_VERSION, Answer, MakerServices, ScenarioTest, ping_fields,
                     windows_path)

RECORDS = os.path.join(BUILD_DIR, "removal")
DOCUMENT_PATH = "/applet/quorLatestVersion.xml"
WELCOME = "Quor Setup - Welcome"
COMPLETE = "Quor Setup - Complete"
# The names the pages show (a runtime of a family up to 4 is a "Classic
# Runtime" by its whole version).
NAME_1_7 = "Quor 7 Update 80"
NAME_1_8 = "Quor 8 Update 191 (64-bit)"
NAME_OLDER_UPDATE = "Quor Classic Runtime v%s (64-bit)" % OLDER_UPDATE_VERSION
NAME_1_6 = "Quor(TM) 6 Update 7"


def page_text(page, id_):
    """The English text of the element ID_ of a removal page as the page
    shows it (its access-key marker gone)."""
    with open(os.path.join(SOURCE_DIR, "resources", "html", "wxl", page + "_en.wxl"),
              encoding="utf-8") as f:
        text = re.search(r'<String Id="%s"[^>]*>([^<]*)</String>' % id_, f.read()).group(1)
    text = text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"')
    return text.replace("&amp;", "&").replace("&", "", 1)

# The old runtimes: package, runtime key, registry view, product code,
# install folder.
OLD_1_6 = ("oldruntime-1.6.0_07-x86-refuses.msi", "1.6.0_07", 32,
           "{3292E6B1-7A05-22C8-B39F-51C7E2160070}", r"C:\Program Files (x86)\Quor 1.6.0_07")
OLD_1_7 = ("oldruntime-1.7.0_80-x86.msi", "1.7.0_80", 32,
           "{7E3B91C5-62AD-4F08-9B1E-3A83217080F0}", r"C:\Program Files (x86)\Quor 1.7.0_80")
# The same runtime refusing to go: a version whose updates' product codes
# would be tried after its own.
OLD_1_7_REFUSES = ("oldruntime-1.7.0_80-x86-refuses.msi",) + OLD_1_7[1:]
OLD_1_8 = ("oldruntime-1.8.0_191-x64.msi", "1.8.0_191", 64,
           "{7E3B91C5-62AD-4F08-9B1E-3A64180191F0}", r"C:\Program Files\Quor 1.8.0_191")
# An older update of this build's family.
OLD_UPDATE = (OLDER_UPDATE_PACKAGE, OLDER_UPDATE_VERSION, 64, OLDER_UPDATE_PRODUCT_CODE,
              OLDER_UPDATE_FOLDER)


class RemovalTest(ScenarioTest):

    def install_old(self, *runtimes):
        for package, version, view, code, folder in runtimes:
            result = self.prefix.run("C:\\windows\\system32\\msiexec.exe",
                                     ["/i", windows_path(os.path.join(TEST_PACKAGES, package)),
                                      "/qn"])
            self.assertEqual(0, result.exit_code, package)
            self.assertTrue(self.installed(version, view, code, folder), package)

    def installed(self, version, view, code, folder):
        """Whether the runtime's key, its uninstall registration and its
        folder are there; fails when only some are."""
        parts = [self.prefix.reg_key_exists(RUNTIMES_KEY.subkey(version), view=view),
                 self.prefix.reg_key_exists(UNINSTALL_KEY.subkey(code), view=view),
                 os.path.isdir(self.prefix.host_path(folder))]
        self.assertEqual(1, len(set(parts)), (version, parts))
        return parts[0]

    def install_with_pages(self, steps, document=None):
        """An interactive installation whose removal pages the steps walk,
        the latest-version document answered by DOCUMENT (by default the
        harness's); returns the ping's fields and the stand-in's journal."""
        self.prefix.use_browser_standin(steps)
        with MakerServices() as services:
            services.configure(self.prefix)
            services.answers[DOCUMENT_PATH] = document or Answer(200, LATEST_VERSIONS)
            self.prefix.reg_add(SERVICES_KEY, "LatestVersionURL", services.url(DOCUMENT_PATH),
                                view=32)
            launcher = self.prefix.copy_launcher()
            process = self.prefix.start(launcher, [], timeout=600)
            self.prefix.drive("wait=%s@90" % WELCOME, "post=1", "gone@20")
            # The removal runs before the completion page.
            try:
                self.prefix.drive("wait=%s@480" % COMPLETE, "post=2", "gone@20", timeout=540)
            except AssertionError as e:
                raise AssertionError("%s\nthe pages' journal ends with %s" % (
                    e, self.prefix.browser_journal()[-6:])) from None
            self.assertEqual(0, self.prefix.finish(process).exit_code, self.prefix.log_text())
            posts = services.posts()
        self.assertEqual(1, len(posts), services.requests)
        self.assertEqual([("GET", DOCUMENT_PATH)],
                         [(r.method, r.path) for r in services.requests if r.path == DOCUMENT_PATH])
        journal = self.prefix.browser_journal()
        # Without steps no page is expected, and none may come.
        if steps:
            self.assertIn({"kind": "done"}, journal)
        self.assertEqual([], [r for r in journal if r["kind"] in
                              ("failure", "script-error", "engine-failure", "missing-script",
                               "navigate-error", "alert", "command")], journal)
        # Every page ran in a browser told to be silent (no dialog of its
        # own), without bars, registered neither as a browser nor as a
        # drop target.
        loads = [r for r in journal if r["kind"] == "load"]
        self.assertEqual([(True, {"addressBar": 0, "menuBar": 0, "registerAsBrowser": 0,
                                  "registerAsDropTarget": 0, "statusBar": 0, "toolBar": 0})]
                         * len(loads), [(r["silent"], r["settings"]) for r in loads])
        document = posts[0].body.decode("utf-8")
        # Kept: what the pages showed and were asked, and the ping.
        os.makedirs(RECORDS, exist_ok=True)
        name = os.path.join(RECORDS, self.id().split(".")[-1])
        with open(name + ".journal", "w", encoding="utf-8") as f:
            f.write("\n".join(json.dumps(r, ensure_ascii=False) for r in journal) + "\n")
        with open(name + ".xml", "w") as f:
            f.write(document + "\n")
        return dict(ping_fields(document)), journal

    @staticmethod
    def pages(journal):
        """The pages loaded, in order, by their file names."""
        return [r["page"] for r in journal if r["kind"] == "load"]

    @staticmethod
    def shown(journal, page):
        """The lines PAGE showed last before it went."""
        shown = [r["lines"] for r in journal if r["kind"] == "shown" and r["page"] == page]
        return shown[-1] if shown else []

    @staticmethod
    def calls(journal, method):
        """The arguments of each call of window.external's METHOD."""
        return [r["args"] for r in journal if r["kind"] == "external" and r["method"] == method]

    def test_the_preselected_old_runtimes_are_removed_and_the_other_stays(self):
        self.install_old(OLD_1_7, OLD_1_8, OLD_UPDATE)
        fields, journal = self.install_with_pages([
            "quorscrub.html wait " + page_text("quorscrub", "headerText"),
            "- link manageListLink",
            "quorscrub_versions.html wait " + NAME_OLDER_UPDATE,
            "- click nextBtn",
            "quorscrub_progress.html link viewListLink",
            "quorscrub_complete.html wait " + NAME_1_8,
            "- click closeBtn",
        ])
        # The progress page is loaded again when the uninstalls are over.
        self.assertEqual(["quorscrub.html", "quorscrub_versions.html", "quorscrub_progress.html",
                          "quorscrub_progress.html", "quorscrub_complete.html"],
                         self.pages(journal))
        # The list offers the three, two of them ticked.
        versions = self.shown(journal, "quorscrub_versions.html")
        self.assertEqual(["[x] " + NAME_1_7, "[ ] " + NAME_1_8, "[x] " + NAME_OLDER_UPDATE],
                         [l for l in versions if l.startswith("[x] ") or l.startswith("[ ] ")],
                         versions)
        self.assertEqual([["a", "manageListLink"], ["next"], ["a", "viewListLink"], ["next"]],
                         self.calls(journal, "notify"))

        self.assertFalse(self.installed(*OLD_1_7[1:]))
        self.assertFalse(self.installed(*OLD_UPDATE[1:]))
        self.assertTrue(self.installed(*OLD_1_8[1:]))
        self.assertEqual("unqpk~-20~1.8.0_191:64;unqpk~0~1.7.0_80:32;unqpk~0~%s:64;"
                         "uninstaller~ua100~XX" % OLDER_UPDATE_VERSION, fields["list1"])
        progress = self.shown(journal, "quorscrub_progress.html")
        self.assertIn(page_text("quorscrub_progress", "completeStatus"), progress)
        self.assertNotIn(page_text("quorscrub_progress", "failedStatus"), progress)
        complete = self.shown(journal, "quorscrub_complete.html")
        self.assertEqual([page_text("quorscrub_complete", "uninstalledVersionsText"), NAME_1_7,
                          NAME_OLDER_UPDATE,
                          page_text("quorscrub_complete", "remainingVersionsText"), NAME_1_8],
                         [l for l in complete if not l.startswith(("title:", "lang:", "["))],
                         complete)
        self.assertLogMessage("Out-of-date Quor versions detected: 3")
        self.assertLogMessage("Out-of-date Quor removed: " + OLDER_UPDATE_VERSION)
        self.assertLogMessage("Out-of-date Quor remaining: 1.8.0_191")

    def test_a_runtime_that_refuses_removal_stays_registered(self):
        self.install_old(OLD_1_6, OLD_1_7)
        fields, journal = self.install_with_pages([
            "quorscrub.html click uninstallBtn",
            "quorscrub_progress.html link viewListLink",
            "quorscrub_complete.html wait " + NAME_1_6,
            "- click closeBtn",
        ])
        self.assertTrue(self.installed(*OLD_1_6[1:]))
        self.assertFalse(self.installed(*OLD_1_7[1:]))
        self.assertEqual("unqpk~1603~1.6.0_07:32;unqpk~0~1.7.0_80:32;uninstaller~ua500~XX",
                         fields["list1"])
        complete = self.shown(journal, "quorscrub_complete.html")
        self.assertLess(complete.index(page_text("quorscrub_complete", "uninstalledVersionsText")),
                        complete.index(NAME_1_7))
        self.assertLess(complete.index(page_text("quorscrub_complete", "remainingVersionsText")),
                        complete.index(NAME_1_6))
        self.assertLogMessage("Out-of-date Quor uninstall error: 1.6.0_07")

    def uninstall_commands(self):
        """The msiexec command lines the launcher ran to remove old runtimes."""
        return [r.message for r in self.prefix.log_records()
                if r.message.startswith("Executor.exec(): ") and " /x " in r.message]

    def test_a_refusing_runtime_is_asked_once_and_its_own_failure_reported(self):
        """Three old runtimes, two chosen, one of those refusing, walked as a
        user would: the browser's own keys pressed on the first page reach
        no browser command, the versions page's boxes are ticked and
        unticked, the uninstall is started. The refusing runtime's updates'
        product codes, which the system does not know, are not handed to
        msiexec; the report carries the refusal's code and the completion
        text is the one for a failure."""
        self.install_old(OLD_1_7_REFUSES, OLD_1_8, OLD_UPDATE)
        keys = ["F5", "Ctrl+R", "Ctrl+P", "Ctrl+O", "Ctrl+N", "Ctrl+F", "Backspace"]
        fields, journal = self.install_with_pages(
            ["quorscrub.html wait " + page_text("quorscrub", "headerText")]
            + ["- key " + key for key in keys]
            + ["- wait " + page_text("quorscrub", "headerText"),
               "- link manageListLink",
               "quorscrub_versions.html wait " + NAME_OLDER_UPDATE,
               "- tick 1",
               "- untick 1",
               "- click nextBtn",
               "quorscrub_progress.html link viewListLink",
               "quorscrub_complete.html wait " + NAME_1_8,
               "- click closeBtn"])
        self.assertTrue(self.installed(*OLD_1_7_REFUSES[1:]))
        self.assertTrue(self.installed(*OLD_1_8[1:]))
        self.assertFalse(self.installed(*OLD_UPDATE[1:]))
        self.assertEqual("unqpk~-20~1.8.0_191:64;unqpk~1603~1.7.0_80:32;unqpk~0~%s:64;"
                         "uninstaller~ua500~XX" % OLDER_UPDATE_VERSION, fields["list1"])
        commands = self.uninstall_commands()
        self.assertEqual(2, len(commands), commands)
        self.assertIn(" /x %s " % OLD_1_7_REFUSES[3], commands[0])
        self.assertIn(" /x %s " % OLD_UPDATE[3], commands[1])

        # The keys reached the page's window and none became a command of
        # the browser (no record "command"); the page stayed as it was.
        self.assertEqual(keys, [r["name"] for r in journal if r["kind"] == "key"])
        kept = [r.message for r in self.prefix.log_records()
                if r.message.startswith("Browser key kept from the browser: ")]
        self.assertEqual(len(keys), len(kept), kept)
        # The progress page is loaded again when the uninstalls are over.
        self.assertEqual(["quorscrub.html", "quorscrub_versions.html", "quorscrub_progress.html",
                          "quorscrub_progress.html", "quorscrub_complete.html"],
                         self.pages(journal))
        self.assertEqual([["a", "manageListLink"], ["checkbox_clicked", "111"],
                          ["checkbox_clicked", "101"], ["next"], ["a", "viewListLink"],
                          ["next"]], self.calls(journal, "notify"))
        progress = self.shown(journal, "quorscrub_progress.html")
        self.assertIn(page_text("quorscrub_progress", "failedStatus"), progress)
        self.assertNotIn(page_text("quorscrub_progress", "completeStatus"), progress)
        complete = self.shown(journal, "quorscrub_complete.html")
        self.assertEqual([page_text("quorscrub_complete", "uninstalledVersionsText"),
                          NAME_OLDER_UPDATE,
                          page_text("quorscrub_complete", "remainingVersionsText"), NAME_1_7,
                          NAME_1_8],
                         [l for l in complete if not l.startswith(("title:", "lang:", "["))],
                         complete)

    def test_without_the_latest_versions_nothing_is_called_secure(self):
        """The latest-version document cannot be had: no page, nothing
        removed, and the report classifies none of the installed runtimes."""
        self.install_old(OLD_1_7, OLD_1_8)
        fields, journal = self.install_with_pages([], document=Answer(404, b"gone"))
        self.assertEqual([], journal)
        self.assertTrue(self.installed(*OLD_1_7[1:]))
        self.assertTrue(self.installed(*OLD_1_8[1:]))
        self.assertEqual("uninstaller~ua102~XX", fields["list1"])
        self.assertEqual([], self.uninstall_commands())
        self.assertLogMessage("QuorScrubPingData: Setting isUnclassified to: 1")

    def test_an_uninstall_that_never_ends_is_no_longer_waited_for(self):
        """msiexec, a stand-in that never ends: each version counts as not
        removed with the time-out's code once its time is over, and the
        sequence goes on to the next one and to its last page."""
        self.install_old(OLD_1_7, OLD_UPDATE)
        installer = self.prefix.use_hanging_msiexec()
        self.prefix.reg_add(SERVICES_KEY, "UninstallTimeoutMs", "3000", "REG_DWORD", view=32)
        # The carried updater is there already: no msiexec for it.
        self.prefix.reg_add(UPDATER_KEY, "AUVersion", UPDATER_VERSION, view=32)
        fields, journal = self.install_with_pages([
            "quorscrub.html click uninstallBtn",
            "quorscrub_progress.html link viewListLink",
            "quorscrub_complete.html click closeBtn",
        ])
        self.assertEqual("quorscrub_complete.html", self.pages(journal)[-1])
        self.assertTrue(self.installed(*OLD_1_7[1:]))
        self.assertTrue(self.installed(*OLD_UPDATE[1:]))
        self.assertEqual("unqpk~1460~1.7.0_80:32;unqpk~1460~%s:64;uninstaller~ua500~XX"
                         % OLDER_UPDATE_VERSION, fields["list1"])
        with open(os.path.join(installer, "msiexec.exe.starts"), encoding="utf-8") as f:
            self.assertEqual(2, len(f.read().splitlines()))

    def test_later_keeps_every_old_runtime(self):
        self.install_old(OLD_1_7)
        fields, journal = self.install_with_pages(["quorscrub.html click laterBtn"])
        self.assertEqual(["quorscrub.html"], self.pages(journal))
        self.assertTrue(self.installed(*OLD_1_7[1:]))
        self.assertEqual("unqpk~-20~1.7.0_80:32;uninstaller~ua101~XX", fields["list1"])

    def test_a_document_that_comes_late_within_its_time_still_offers_the_removal(self):
        """The document has its time from its request: one that answers well
        after the installation (and after the services' grace) is waited for
        while the progress dialog shows, and the removal is offered."""
        self.install_old(OLD_1_7)
        fields, journal = self.install_with_pages(["quorscrub.html click laterBtn"],
                                                  document=Answer(200, LATEST_VERSIONS, delay=12))
        self.assertEqual(["quorscrub.html"], self.pages(journal))
        self.assertEqual("unqpk~-20~1.7.0_80:32;uninstaller~ua101~XX", fields["list1"])

    def test_a_managed_machine_only_sees_its_page(self):
        self.install_old(OLD_1_7)
        rule_set = self.prefix.host_path(r"C:\windows\Mox\Quor\Deployment\DeploymentRuleSet.qar")
        os.makedirs(os.path.dirname(rule_set))
        with open(rule_set, "wb") as f:
            f.write(b"PK")
        fields, journal = self.install_with_pages(["quorscrub_drs.html wait " + NAME_1_7,
                                                   "- click nextBtn"])
        self.assertEqual(["quorscrub_drs.html"], self.pages(journal))
        self.assertIn(NAME_1_7, self.shown(journal, "quorscrub_drs.html"))
        self.assertTrue(self.installed(*OLD_1_7[1:]))
        self.assertEqual("uninstaller~ua102~XX", fields["list1"])
        self.assertLogMessage("DRS detected, skipping out-of-date Quor uninstall")


if __name__ == "__main__":
    unittest.main()
