"""The build under test: where its programs and packages are, and its
constants."""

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
PACKAGES = os.path.join(BUILD_DIR, "resources", "packages")
# The shipped 32-bit launcher, from the win32 build beside this one, and the
# x86 packages built with it.
LAUNCHER32 = os.environ.get("QUOR_WIN32_LAUNCHER",
                            os.path.join(SOURCE_DIR, "build", "win32", "quor-setup.exe"))
PACKAGES32 = os.path.join(os.path.dirname(LAUNCHER32), "resources", "packages")

WINE = "/usr/lib/wine/wine64"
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
PRODUCT_PACKAGE_ID = RESOURCE_IDS["IDR_PRODUCT_PACKAGE"]


def build_constant(name):
    """A constant of this build (core/base/build_constants.h): text or number."""
    with open(os.path.join(BUILD_DIR, "generated", "core", "base", "build_constants.h")) as f:
        text = f.read()
    m = re.search(r'%s\[\] = "([^"]*)"' % name, text) or re.search(r"%s = (\d+);" % name, text)
    return m.group(1)
