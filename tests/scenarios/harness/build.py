"""The build under test: where its programs and packages are, and what it is.

Everything a test expects of this build's version comes from the constants
the build generated (core/base/build_constants.h, from
cmake/BuildConstants.cmake); the values below are derived from them, never
typed."""

import os
import re

SOURCE_DIR = os.environ.get("QUOR_SOURCE_DIR", os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", "..")))
BUILD_DIR = os.environ.get("QUOR_BUILD_DIR", os.path.join(SOURCE_DIR, "build", "win64"))
WINE_DIR = os.path.join(BUILD_DIR, "wine")
TEMPLATE = os.path.join(WINE_DIR, "template")
# The template of the WOW64 scenarios: it also runs 32-bit programs.
WOW64_TEMPLATE = os.path.join(WINE_DIR, "template-wow64")
TOOLS = os.path.join(BUILD_DIR, "tools")
LAUNCHER = os.path.join(BUILD_DIR, "quor-setup.exe")
# The launcher the scenarios run unless they say otherwise: the same code
# with the seams of tests/helpers/launcher_seams.cc, each inert unless its
# variable is set. Prefixes set QUOR_WINE_OWNERS=1: Wine names one account
# as the owner of every file, and an elevated launcher trusts only what the
# Administrators group owns.
SCRIPTED_LAUNCHER = os.path.join(TOOLS, "quor-setup-scripted.exe")
# The product and updater packages and their variants (resources/packages).
PACKAGES = os.path.join(BUILD_DIR, "resources", "packages")
# The packages the scenarios install before a run (tests/packages).
TEST_PACKAGES = os.path.join(BUILD_DIR, "tests", "packages")
# The shipped 32-bit launcher, from the win32 build beside this one, and the
# x86 packages built with it.
LAUNCHER32 = os.environ.get("QUOR_WIN32_LAUNCHER",
                            os.path.join(SOURCE_DIR, "build", "win32", "quor-setup.exe"))
PACKAGES32 = os.path.join(os.path.dirname(LAUNCHER32), "resources", "packages")

WINE = "/usr/lib/wine/wine64"
# How a program is started: with the address space's randomisation off, as
# tools/lib/wine-env.sh explains (otherwise one start in a few thousand ends
# with 1 before the program runs). WINELOADER stays WINE itself.
WINE_COMMAND = ["setarch", "-R", WINE]
WINESERVER = "/usr/lib/wine/wineserver"


def _resource_ids():
    """The launcher's resource ids, from the one header that names them."""
    ids = {}
    with open(os.path.join(SOURCE_DIR, "resources", "resource_ids.h")) as f:
        for line in f:
            m = re.match(r"#define (\w+) (\d+)\s*$", line)
            if m:
                ids[m.group(1)] = int(m.group(2))
    return ids


RESOURCE_IDS = _resource_ids()


def table_text(language, name):
    """String NAME of a language's string table (resources/strings/strings_<language>.rc)
    as dlgdrive prints a control showing it: its line breaks as the two
    characters \\n, every other escape resolved."""
    path = os.path.join(SOURCE_DIR, "resources", "strings", "strings_%s.rc" % language)
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'\s*%s\s+"((?:[^"\\]|\\.)*)"\s*$' % re.escape(name), line)
            if m:
                return re.sub(r"\\(.)", lambda e: "\\n" if e.group(1) == "n" else e.group(1),
                              m.group(1))
    raise KeyError("%s has no string %s" % (path, name))
PRODUCT_PACKAGE_ID = RESOURCE_IDS["IDR_PRODUCT_PACKAGE"]

BUILD_CONSTANTS = os.path.join(BUILD_DIR, "generated", "core", "base", "build_constants.h")


def build_constant(name):
    """A constant of this build (core/base/build_constants.h): a text as a
    str, a number as an int."""
    try:
        with open(BUILD_CONSTANTS) as f:
            text = f.read()
    except FileNotFoundError:
        raise RuntimeError("no %s: build the win64 preset first" % BUILD_CONSTANTS) from None
    m = re.search(r'\b%s\[\]\s*=\s*"([^"]*)"' % name, text)
    if m:
        return m.group(1)
    m = re.search(r"\b%s\s*=\s*(0x[0-9A-Fa-f]+|\d+)\s*;" % name, text)
    if m:
        return int(m.group(1), 0)
    raise KeyError("%s names no constant in %s" % (name, BUILD_CONSTANTS))


# This build's version, "<major>.<minor>.<micro>_<update>", and its parts.
PRODUCT_VERSION = build_constant("kProductVersion")
VERSION_WITHOUT_UPDATE, _update = PRODUCT_VERSION.split("_")
UPDATE_NUMBER = int(_update)
BUILD_NUMBER = build_constant("kBuildNumber")
# The product version, "-b" and the build number.
FULL_VERSION = build_constant("kFullVersion")
# The family: "<major>.<minor>", and its number, the minor one.
FAMILY = build_constant("kFamily")
FAMILY_NUMBER = build_constant("kFamilyNumber")
PACKAGE_KIND = build_constant("kPackageKind")
# The updater package the launcher carries.
UPDATER_VERSION = build_constant("kUpdaterVersion")
# The maker's page that confirms a working installation.
VERIFY_PAGE_URL = build_constant("kVerifyPageUrl")
# The production metrics service (scheme and host).
METRICS_ADDRESS = build_constant("kMetricsAddress")


def update_version(update):
    """A version of this build's major, minor and micro numbers with another
    update number, written as the build writes its own."""
    return "%s_%02d" % (VERSION_WITHOUT_UPDATE, update)


def product_code(version, bits):
    """The product code of a runtime "<major>.<minor>.<micro>_<update>" of
    one bitness, by the rule the launcher finds installed copies with, as it
    stands for this build's family (an update below 100)."""
    numbers, update = version.split("_")
    assert int(update) < 100, version
    return "{7E3B91C5-62AD-4F08-9B1E-3A8%d%s%02dF0}" % (bits, numbers.replace(".", ""), int(update))


# The 64-bit product package of this build.
PRODUCT_CODE = product_code(PRODUCT_VERSION, 64)

# The launcher's folder below the user's data folder (LocalLow\Mox\Quor\...):
# a 32-bit launcher's, that of a 64-bit process with "_x64"; the package is
# written there under the same name.
WORKING_FOLDER = PACKAGE_KIND + PRODUCT_VERSION
WORKING_FOLDER_X64 = WORKING_FOLDER + "_x64"
EXTRACTED_PACKAGE = WORKING_FOLDER + ".msi"
# Where the product package installs by default (product.wxs), as the 64-bit
# launcher sees it: the folder the destination page shows.
PRODUCT_DIR = "C:\\Program Files\\Quor\\qpk" + PRODUCT_VERSION
