"""How fast this machine runs Wine's emulated 32-bit half, and the time the
WOW64 scenarios may spend on it.

The WOW64 template's emulated start (tools/lib/wine-prefix template-wow64)
is the measure: it writes how long the start took beside the template. It
took 117 s on 13 cores and 131 s pinned to two, and a run of the shipped
launcher about half of that; on two cores, beside the other scenarios, a
run may not end at all. So a run's limit follows the measure (twice the run
it predicts, at least MIN_LIMIT), all runs of a scenario file share BUDGET,
and a scenario that cannot fit one run is skipped at once, saying so with
the figures."""

import time

from .build import WOW64_TEMPLATE

MIN_LIMIT = 240
# A run took 0.4 to 0.5 of the template's emulated start where both were
# measured (55-60 s of 120-125 s on 15 cores).
RUN_SHARE = 0.5
# What all emulated runs of one scenario file may take together: with the
# rest of the suite beside them it keeps the suite on two cores within 25
# minutes.
BUDGET = 900


def template_seconds():
    """The WOW64 template's emulated start in seconds, or None when it was
    not measured."""
    try:
        with open(WOW64_TEMPLATE + ".seconds") as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


class Budget:
    """The time left to one scenario file's emulated runs."""

    def __init__(self, seconds=BUDGET):
        self.start = time.monotonic()
        self.seconds = seconds
        measured = template_seconds()
        self.template = measured
        self.expected = None if measured is None else max(1, round(measured * RUN_SHARE))
        self.limit = MIN_LIMIT if measured is None else max(MIN_LIMIT, 2 * self.expected)

    def left(self):
        return self.seconds - (time.monotonic() - self.start)

    def figures(self):
        template = "not measured" if self.template is None else "%d s" % self.template
        return ("the template's emulated start took %s, a run's limit is %d s, %d s of the "
                "scenarios' %d s were left" % (template, self.limit, max(0, self.left()),
                                              self.seconds))

    def why_not(self):
        """Why no run can be made now (empty when one can): its limit would
        not fit what is left."""
        if self.left() < self.limit:
            return "a run does not fit: " + self.figures()
        return ""
