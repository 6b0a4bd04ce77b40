"""Test data: earlier installations the scenarios make, and the maker's
latest-version document. What is relative to this build (an older or newer
build of its version, an older update of its family) follows the build."""

from .build import (BUILD_NUMBER, UPDATE_NUMBER, VERSION_WITHOUT_UPDATE, product_code,
                    update_version)

# Other builds of this build's version (same product code) in PACKAGES,
# installed with msiexec before a run: build number minus and plus one.
OLDER_BUILD_PACKAGE = "product-older-build.msi"
OLDER_BUILD_NUMBER = BUILD_NUMBER - 1
NEWER_BUILD_PACKAGE = "product-newer-build.msi"
NEWER_BUILD_NUMBER = BUILD_NUMBER + 1

# The old runtime of this build's family one update before it, x64, in
# TEST_PACKAGES (tests/packages/oldruntime.wxs); its own build number is 4.
OLDER_UPDATE_PACKAGE = "oldruntime-family-older-x64.msi"
OLDER_UPDATE_VERSION = update_version(UPDATE_NUMBER - 1)
OLDER_UPDATE_FULL_VERSION = OLDER_UPDATE_VERSION + "-b04"
OLDER_UPDATE_PRODUCT_CODE = product_code(OLDER_UPDATE_VERSION, 64)
OLDER_UPDATE_FOLDER = "C:\\Program Files\\Quor " + OLDER_UPDATE_VERSION

# The latest version of this build's family in LATEST_VERSIONS: newer than
# this build, so that the older update is out of date and this build is not.
FAMILY_LATEST_VERSION = update_version(UPDATE_NUMBER + 3)

# The latest-version document of the families the old runtime packages
# (tests/packages) belong to: each of their versions is out of date.
LATEST_VERSIONS = ("""<?xml version="1.0" encoding="UTF-8"?>
<qpkVersions>
  <family id="1.6.0">
    <latestVersion>1.6.0_45</latestVersion><baselineVersion>1.6.0_45</baselineVersion>
    <ranges><range><minVersion>1.6.0_01</minVersion><maxVersion>1.6.0_45</maxVersion></range></ranges>
  </family>
  <family id="1.7.0">
    <latestVersion>1.7.0_99</latestVersion><baselineVersion>1.7.0_81</baselineVersion>
    <ranges><range><minVersion>1.7.0_01</minVersion><maxVersion>1.7.0_99</maxVersion></range></ranges>
  </family>
  <family id="1.8.0">
    <latestVersion>1.8.0_202</latestVersion><baselineVersion>1.8.0_201</baselineVersion>
    <ranges><range><minVersion>1.8.0_201</minVersion><maxVersion>1.8.0_202</maxVersion></range></ranges>
  </family>
  <family id="%(family)s"><latestVersion>%(latest)s</latestVersion><baselineVersion>%(latest)s</baselineVersion>
    <ranges><range><minVersion>%(first)s</minVersion><maxVersion>%(latest)s</maxVersion></range></ranges>
  </family>
</qpkVersions>
""" % {"family": VERSION_WITHOUT_UPDATE, "latest": FAMILY_LATEST_VERSION,
       "first": update_version(1)}).encode()
