"""The registry keys the scenarios read and write, each declared once.

A Key is its reg.exe form ("HKLM\\SOFTWARE\\..."), which the prefix's reg_*
methods take; its .reg file form ("HKEY_LOCAL_MACHINE\\SOFTWARE\\...", in the
32-bit view below Wow6432Node) is for prefix.reg_import()."""

from .build import PRODUCT_VERSION

_ROOTS = {"HKLM": "HKEY_LOCAL_MACHINE", "HKCU": "HKEY_CURRENT_USER"}


class Key(str):
    """A registry key, "<root>\\<path>" with the root as reg.exe names it."""

    def __new__(cls, name):
        root, _, path = name.partition("\\")
        if root not in _ROOTS or not path:
            raise ValueError("not a key of HKLM or HKCU: %r" % name)
        return super().__new__(cls, name)

    @property
    def root(self):
        return self.split("\\", 1)[0]

    @property
    def path(self):
        """The key below its root, as the launcher's code names it."""
        return self.split("\\", 1)[1]

    def subkey(self, *names):
        return Key("\\".join((self,) + names))

    def reg_file(self, view=64):
        """The key as a .reg file names it; in the 32-bit view a key below
        SOFTWARE is below SOFTWARE\\Wow6432Node."""
        path = self.path
        if view == 32:
            software, _, rest = path.partition("\\")
            if software.upper() != "SOFTWARE":
                raise ValueError("only keys below SOFTWARE have a 32-bit view: %r" % self)
            path = software + "\\Wow6432Node\\" + rest
        return _ROOTS[self.root] + "\\" + path


# --- the product's --------------------------------------------------------------
PRODUCT_KEY = Key("HKLM\\SOFTWARE\\QuorSoft")
SILENT_INSTALL_KEY = PRODUCT_KEY.subkey("SilentInstall")
# One subkey per installed runtime version.
RUNTIMES_KEY = PRODUCT_KEY.subkey("Quor Runtime Environment")
# This build's runtime, as its product package registers it.
RUNTIME_KEY = RUNTIMES_KEY.subkey(PRODUCT_VERSION)
# The updater's own key (AUVersion), and its settings.
UPDATER_KEY = PRODUCT_KEY.subkey("Auto Update")
POLICY_KEY = PRODUCT_KEY.subkey("Quor Update", "Policy")
POLICY_QUCHECK_KEY = POLICY_KEY.subkey("qucheck")
# Where the maker's services are configured (32-bit view).
SERVICES_KEY = PRODUCT_KEY.subkey("Quor Setup", "Services")
# The installation counters of the status ping (32-bit view).
METRICS_KEY = Key("HKLM\\Software\\QpkMetrics")

# --- the test doubles' ----------------------------------------------------------
TEST_DOUBLE_KEY = Key("HKLM\\SOFTWARE\\QuorTestDouble")
# What the product package was given (product.wxs).
PRODUCT_RECORD_KEY = TEST_DOUBLE_KEY.subkey("Product")
# What the updater package was given, and how its registration answers
# (updater.wxs, 32-bit view).
UPDATER_RECORD_KEY = TEST_DOUBLE_KEY.subkey("Updater")
# How the product's deploy library answers (resources/util/deploy.cc).
DEPLOY_KEY = TEST_DOUBLE_KEY.subkey("Deploy")
# What the package of tests/packages/msirun.wxs installed.
MSIRUN_RECORD_KEY = TEST_DOUBLE_KEY.subkey("MsiRun")

# --- the system's ----------------------------------------------------------------
WINDOWS_KEY = Key("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion")
UNINSTALL_KEY = WINDOWS_KEY.subkey("Uninstall")
AEDEBUG_KEY = Key("HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug")
USER_SHELL_FOLDERS_KEY = Key(
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders")
# The value of USER_SHELL_FOLDERS_KEY that names the user's low local
# application data folder (FOLDERID_LocalAppDataLow).
LOCAL_APP_DATA_LOW = "{A520A1A4-1780-4FF6-BD18-167343C5AF16}"
