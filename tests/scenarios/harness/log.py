"""The launcher's log as records: a header line, then the level and message."""

import re

_HEADER_RE = re.compile(
    r"^\[(\d{4}/\d\d/\d\d) (\d\d:\d\d:\d\d\.\d{3}), (.*) \(PID: (\d+), TID: (\d+)\), (.*):(\d+) \((.*)\)\]$")


class LogRecord:
    def __init__(self, date, time_, module, pid, tid, file, line, function, level, message):
        self.date, self.time, self.module = date, time_, module
        self.pid, self.tid = int(pid), int(tid)
        self.file, self.line, self.function = file, int(line), function
        self.level, self.message = level, message

    def __repr__(self):
        return "<%s %s:%d (%s) %r>" % (self.level, self.file, self.line, self.function, self.message)


def as_logged(message):
    """MESSAGE as a record of the log carries it: control characters escaped
    (\\r, \\n, \\t, \\xHH), the line feeds that end it as CR LF."""
    body = message.rstrip("\n")
    escaped = []
    for c in body:
        if c == "\r":
            escaped.append("\\r")
        elif c == "\n":
            escaped.append("\\n")
        elif c == "\t":
            escaped.append("\\t")
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            escaped.append("\\x%02x" % ord(c))
        else:
            escaped.append(c)
    return "".join(escaped) + "\r\n" * (len(message) - len(body))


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
        # A message's own line ends leave empty lines; the log escapes every
        # other line break, so any other text is not a record it wrote.
        while i < len(lines) and not _HEADER_RE.match(lines[i]):
            if lines[i]:
                raise ValueError("text outside a record at line %d: %r" % (i + 1, lines[i]))
            message += "\r\n"
            i += 1
        records.append(LogRecord(*m.groups(), level, message))
    return records
