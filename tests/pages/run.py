"""run.py MODULE

Runs one module of the page tests. Where Chromium, chromedriver or Debian's
python3-selenium is missing (tools/setup installs them) a module that needs
the browser is skipped: it says why and exits 77, which CTest reports as
skipped."""

import sys
import unittest

from pages import chromium_missing

WITHOUT_BROWSER = {"test_wxl"}


def main():
    module = sys.argv[1]
    if module not in WITHOUT_BROWSER:
        missing = chromium_missing()
        if missing:
            print("%s skipped: %s (tools/setup installs chromium, chromium-driver and "
                  "python3-selenium)" % (module, missing))
            return 77
    program = unittest.main(module=module, argv=[sys.argv[0], "-v"], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
