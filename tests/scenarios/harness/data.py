"""Test data: the maker's latest-version document."""

# The latest-version document of the families the old runtime packages
# (tests/packages) belong to: each of their versions is out of date.
LATEST_VERSIONS = b"""<?xml version="1.0" encoding="UTF-8"?>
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
  <family id="9.3.0"><latestVersion>9.3.0_20</latestVersion><baselineVersion>9.3.0_20</baselineVersion>
    <ranges><range><minVersion>9.3.0_01</minVersion><maxVersion>9.3.0_20</maxVersion></range></ranges>
  </family>
</qpkVersions>
"""
