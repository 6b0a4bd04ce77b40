"""Scenario harness: runs the real launcher in fresh, isolated Wine prefixes.

  build         where the build's programs and packages are, and its constants
  log           the launcher's log as records
  prefix        a Wine prefix of its own per scenario: programs, files,
                registry, dialogs, screenshots
  certificates  the test certificate authority and the server certificate
  servers       scripted HTTP(S) servers on loopback that record requests
  services      the maker's services on one such server; the ping document
  data          test data: the latest-version document
  scenario      ScenarioTest, a test case with a fresh prefix per test

The package gives every public name of its modules: `import harness` and
`from harness import X` need not know which module holds X.
"""

from .build import (BUILD_DIR, LAUNCHER, LAUNCHER32, PACKAGES, PACKAGES32, PRODUCT_PACKAGE_ID,
                    RESOURCE_IDS, SOURCE_DIR, TEMPLATE, TOOLS, WINE, WINE_DIR, WINESERVER,
                    WOW64_TEMPLATE, build_constant)
from .certificates import TLS_DIR, test_certificates
from .data import LATEST_VERSIONS
from .log import LogRecord, parse_log
from .prefix import Prefix, Result, RunTimedOut, screenshot, windows_path
from .scenario import ScenarioTest
from .servers import Answer, LoopbackServer, Request, ScriptedServer
from .services import BANNERS, SERVICES_KEY, MakerServices, banner_picture, ping_fields

__all__ = [
    # build
    "BUILD_DIR", "LAUNCHER", "LAUNCHER32", "PACKAGES", "PACKAGES32", "PRODUCT_PACKAGE_ID",
    "RESOURCE_IDS", "SOURCE_DIR", "TEMPLATE", "TOOLS", "WINE", "WINE_DIR", "WINESERVER",
    "WOW64_TEMPLATE", "build_constant",
    # certificates
    "TLS_DIR", "test_certificates",
    # data
    "LATEST_VERSIONS",
    # log
    "LogRecord", "parse_log",
    # prefix
    "Prefix", "Result", "RunTimedOut", "screenshot", "windows_path",
    # scenario
    "ScenarioTest",
    # servers
    "Answer", "LoopbackServer", "Request", "ScriptedServer",
    # services
    "BANNERS", "SERVICES_KEY", "MakerServices", "banner_picture", "ping_fields",
]
