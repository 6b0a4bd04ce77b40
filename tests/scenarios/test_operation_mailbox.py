"""The operation mailbox from outside the launcher: opmailbox.exe posts
records by the mailbox's name as the package's programs do, and reads or
watches them, across processes of one prefix."""

import os
import subprocess
import tempfile
import time
import unittest

from harness import ScenarioTest, TOOLS, WINE_COMMAND

OPMAILBOX = os.path.join(TOOLS, "opmailbox.exe")


class OperationMailboxTest(ScenarioTest):

    def opmailbox(self, *args):
        return self.prefix.wine([OPMAILBOX] + [str(a) for a in args])

    def start_watch(self, milliseconds, *name):
        out = tempfile.TemporaryFile()
        process = subprocess.Popen(WINE_COMMAND + [OPMAILBOX, "watch", str(milliseconds)] + list(name),
                                   env=self.prefix.env, stdout=out, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
        process.output_file = out
        # The watcher holds the mailbox once it can be read.
        deadline = time.time() + 60
        while self.opmailbox("read", *name).returncode != 0:
            self.assertLess(time.time(), deadline, "the watcher never made the mailbox")
            time.sleep(0.1)
        return process

    @staticmethod
    def watched(process):
        process.wait(timeout=120)
        process.output_file.seek(0)
        lines = process.output_file.read().decode("utf-8", "replace").split()
        process.output_file.close()
        return [" ".join(lines[i:i + 2]) for i in range(0, len(lines), 2)]

    def test_posts_reach_whoever_holds_the_mailbox(self):
        watcher = self.start_watch(120000)
        for record in ((4, 1), (5, 2), (6, 1), (7, 3)):
            self.assertEqual(0, self.opmailbox("post", *record).returncode)
            read = self.opmailbox("read")
            self.assertEqual(0, read.returncode)
            self.assertEqual("%d %d" % record, read.stdout.strip())
        # Clearing the mailbox, as the progress dialog does at its end, ends the watch.
        self.assertEqual(0, self.opmailbox("post", 0, 0).returncode)
        self.assertEqual(["0 0", "4 1", "5 2", "6 1", "7 3", "0 0"], self.watched(watcher))

    def test_mailbox_of_another_name_and_one_nobody_holds(self):
        self.assertEqual(3, self.opmailbox("read").returncode)
        # A post with nobody holding the mailbox is lost with the poster.
        self.assertEqual(0, self.opmailbox("post", 2, 1).returncode)
        self.assertEqual(3, self.opmailbox("read").returncode)

        watcher = self.start_watch(120000, "QuorScenarioMailbox")
        self.assertEqual(0, self.opmailbox("post", 3, 2, "QuorScenarioMailbox").returncode)
        self.assertEqual(3, self.opmailbox("read").returncode)  # the launcher's name is untouched
        self.assertEqual(0, self.opmailbox("post", 0, 0, "QuorScenarioMailbox").returncode)
        self.assertEqual(["0 0", "3 2", "0 0"], self.watched(watcher))

    def test_arguments_are_checked(self):
        for args in (["post", "4"], ["post", "x", "1"], ["post", "4", "-1"], ["post", "4", "4294967296"],
                     ["read", "a", "b"], ["watch"], ["watch", "1s"], ["frob"]):
            self.assertEqual(2, self.opmailbox(*args).returncode, args)
        self.assertEqual(0, self.opmailbox("post", "4294967295", "4294967295").returncode)


if __name__ == "__main__":
    unittest.main()
