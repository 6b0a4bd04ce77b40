"""Scenario harness: runs the real launcher in fresh, isolated Wine prefixes.

  build         where the build's programs and packages are, and what the
                build is: its constants and the values derived from them
  log           the launcher's log as records
  prefix        a Wine prefix of its own per scenario: programs, files,
                registry, dialogs, screenshots
  registry      the registry keys the scenarios use, each declared once
  certificates  the test certificate authority and the server certificate
  servers       scripted HTTP(S) servers on loopback that record requests
  services      the maker's services on one such server; the ping document
  data          test data: earlier installations, the latest-version document
  scenario      ScenarioTest, a test case with a fresh prefix per test

The package gives every public name of its modules: `import harness` and
`from harness import X` need not know which module holds X.
"""

from .build import (BUILD_CONSTANTS, BUILD_DIR, BUILD_NUMBER, EXTRACTED_PACKAGE, FAMILY,
                    FAMILY_NUMBER, FULL_VERSION, LAUNCHER, LAUNCHER32, METRICS_ADDRESS,
                    PACKAGE_KIND, PACKAGES, PACKAGES32, PRODUCT_CODE, PRODUCT_DIR,
                    PRODUCT_PACKAGE_ID, PRODUCT_VERSION, RESOURCE_IDS, SCRIPTED_LAUNCHER,
                    SOURCE_DIR, TEMPLATE,
                    TEST_PACKAGES, TOOLS, UPDATE_NUMBER, UPDATER_VERSION, VERIFY_PAGE_URL,
                    VERSION_WITHOUT_UPDATE, WINE, WINE_COMMAND, WINE_DIR, WINESERVER,
                    WORKING_FOLDER, WORKING_FOLDER_X64, WOW64_TEMPLATE, build_constant,
                    product_code, table_text, update_version)
from .certificates import TLS_DIR, test_certificates
from .emulation import BUDGET, MIN_LIMIT, RUN_SHARE, Budget, template_seconds
from .data import (FAMILY_LATEST_VERSION, LATEST_VERSIONS, NEWER_BUILD_NUMBER,
                   NEWER_BUILD_PACKAGE, OLDER_BUILD_NUMBER, OLDER_BUILD_PACKAGE,
                   OLDER_UPDATE_FOLDER, OLDER_UPDATE_FULL_VERSION, OLDER_UPDATE_PACKAGE,
                   OLDER_UPDATE_PRODUCT_CODE, OLDER_UPDATE_VERSION)
from .log import LogRecord, as_logged, parse_log
from .prefix import Prefix, Result, RunTimedOut, screenshot, windows_path
from .registry import (AEDEBUG_KEY, DEPLOY_KEY, LOCAL_APP_DATA_LOW, METRICS_KEY,
                       MSIRUN_RECORD_KEY, POLICY_KEY, POLICY_QUCHECK_KEY, PRODUCT_KEY,
                       PRODUCT_RECORD_KEY, RUNTIME_KEY, RUNTIMES_KEY, SERVICES_KEY,
                       SILENT_INSTALL_KEY, TEST_DOUBLE_KEY, UNINSTALL_KEY, UPDATER_KEY,
                       UPDATER_RECORD_KEY, USER_SHELL_FOLDERS_KEY, WINDOWS_KEY, Key)
from .scenario import ScenarioTest
from .servers import (Answer, LoopbackServer, Request, ScriptedServer, SilentServer, TRICKLE_PAUSE,
                      redirect)
from .services import BANNERS, MakerServices, banner_picture, ping_fields

__all__ = [
    # build
    "BUILD_CONSTANTS", "BUILD_DIR", "BUILD_NUMBER", "EXTRACTED_PACKAGE", "FAMILY", "FAMILY_NUMBER",
    "FULL_VERSION", "LAUNCHER", "LAUNCHER32", "METRICS_ADDRESS", "PACKAGE_KIND", "PACKAGES",
    "PACKAGES32", "PRODUCT_CODE", "PRODUCT_DIR", "PRODUCT_PACKAGE_ID", "PRODUCT_VERSION",
    "RESOURCE_IDS", "SCRIPTED_LAUNCHER", "SOURCE_DIR", "TEMPLATE", "TEST_PACKAGES", "TOOLS", "UPDATE_NUMBER",
    "UPDATER_VERSION", "VERIFY_PAGE_URL", "VERSION_WITHOUT_UPDATE", "WINE", "WINE_COMMAND",
    "WINE_DIR", "WINESERVER", "WORKING_FOLDER", "WORKING_FOLDER_X64", "WOW64_TEMPLATE",
    "build_constant", "product_code", "table_text", "update_version",
    # certificates
    "TLS_DIR", "test_certificates",
    # emulation
    "BUDGET", "MIN_LIMIT", "RUN_SHARE", "Budget", "template_seconds",
    # data
    "FAMILY_LATEST_VERSION", "LATEST_VERSIONS", "NEWER_BUILD_NUMBER", "NEWER_BUILD_PACKAGE",
    "OLDER_BUILD_NUMBER", "OLDER_BUILD_PACKAGE", "OLDER_UPDATE_FOLDER",
    "OLDER_UPDATE_FULL_VERSION", "OLDER_UPDATE_PACKAGE", "OLDER_UPDATE_PRODUCT_CODE",
    "OLDER_UPDATE_VERSION",
    # log
    "LogRecord", "as_logged", "parse_log",
    # prefix
    "Prefix", "Result", "RunTimedOut", "screenshot", "windows_path",
    # registry
    "AEDEBUG_KEY", "DEPLOY_KEY", "LOCAL_APP_DATA_LOW", "METRICS_KEY", "MSIRUN_RECORD_KEY",
    "POLICY_KEY", "POLICY_QUCHECK_KEY", "PRODUCT_KEY", "PRODUCT_RECORD_KEY", "RUNTIME_KEY",
    "RUNTIMES_KEY", "SERVICES_KEY", "SILENT_INSTALL_KEY", "TEST_DOUBLE_KEY", "UNINSTALL_KEY",
    "UPDATER_KEY", "UPDATER_RECORD_KEY", "USER_SHELL_FOLDERS_KEY", "WINDOWS_KEY", "Key",
    # scenario
    "ScenarioTest",
    # servers
    "Answer", "LoopbackServer", "Request", "ScriptedServer", "SilentServer", "TRICKLE_PAUSE",
    "redirect",
    # services
    "BANNERS", "MakerServices", "banner_picture", "ping_fields",
]
