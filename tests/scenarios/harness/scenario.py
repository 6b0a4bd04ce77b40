"""The test case of the scenarios: a fresh prefix per test."""

import unittest

from .build import TEMPLATE
from .prefix import Prefix


class ScenarioTest(unittest.TestCase):
    """A test case with a fresh prefix per test (of the class's TEMPLATE)."""

    TEMPLATE = TEMPLATE

    def setUp(self):
        self.prefix = Prefix(self.id().split(".")[-1], template=self.TEMPLATE)

    def tearDown(self):
        self.prefix.remove()

    def assertLogMessage(self, message, records=None):
        records = self.prefix.log_records() if records is None else records
        messages = [r.message for r in records]
        self.assertIn(message, messages, "log messages:\n" + "\n".join(messages))
