/*
 * Checks the version queries with small hand-made lists. Records carry a short home such as "a" or
 * "b", which tells the tests which record was picked even when versions are equal. The tables give
 * the expected home or text, with nullptr where nothing should be found.
 */
#include "core/version/installed_product.h"

#include <gtest/gtest.h>

namespace {

// The version must be readable, since QuorVersion throws otherwise.
InstalledProduct product(const std::string& version, int arch = 32, const std::string& home = "") {
  InstalledProduct p;
  p.arch = arch;
  p.kind = "qpk";
  p.version = QuorVersion(version);
  p.home = home;
  return p;
}

TEST(InstalledProductTest, FindByVersionIgnoresTheBuildAndTakesTheFirstMatch) {
  const ProductList products = {product("9.2.0_05-b03", 32, "a"), product("9.3.0_17-b21", 32, "b"),
                                product("9.3.0_17-b22", 64, "c")};
  // "9.2.0_5-ea" finds "a" because 05 and 5 are the same number and the qualifier fills no slot.
  // "9.3.0" finds nothing, as its update is 0 and not 17.
  struct Case {
    const char* asked;
    const char* home;  // nullptr: none found
  } cases[] = {
      {"9.3.0_17", "b"},     {"9.3.0_17-b99", "b"}, {"9.2.0_05", "a"},  {"9.2.0_5-ea", "a"},
      {"9.3.0_16", nullptr}, {"9.3.1_17", nullptr}, {"9.3.0", nullptr},
  };
  for (const Case& c : cases) {
    auto found = findByVersion(products, c.asked);
    if (c.home == nullptr) {
      EXPECT_FALSE(found.has_value()) << c.asked;
    } else {
      ASSERT_TRUE(found.has_value()) << c.asked;
      EXPECT_EQ(c.home, found->home) << c.asked;
    }
  }
  EXPECT_FALSE(findByVersion({}, "9.3.0_17").has_value());
  // Text that is no product version finds nothing.
  for (const char* unreadable : {"9.3", "", "x.y.z_w"}) {
    // "9.3" gives two numbers where three are required, the empty text gives none, and "x.y.z_w"
    // is left over unread.
    EXPECT_FALSE(findByVersion(products, unreadable).has_value()) << unreadable;
  }
}

TEST(InstalledProductTest, LatestOfComparesAllFiveNumbersAndPrefersTheSmallerArch) {
  EXPECT_FALSE(latestOf({}).has_value());

  // Slots are compared from the left, so 9.3.0_01 beats 9.2.1_99 on the minor number despite its
  // smaller micro and update.
  struct Case {
    ProductList products;
    const char* home;
  } cases[] = {
      {{product("9.3.0_17-b21", 32, "only")}, "only"},
      {{product("9.2.0_05", 32, "a"), product("9.3.0_01", 32, "b"), product("9.2.1_99", 32, "c")},
       "b"},
      // The build decides between otherwise equal versions.
      {{product("9.3.0_17-b21", 32, "a"), product("9.3.0_17-b22", 64, "b")}, "b"},
      // Equal versions: the smaller arch wins wherever it stands in the list.
      {{product("9.3.0_17-b21", 64, "a"), product("9.3.0_17-b21", 32, "b")}, "b"},
      {{product("9.3.0_17-b21", 32, "a"), product("9.3.0_17-b21", 64, "b")}, "a"},
      {{product("9.3.0_17-b21", 32, "a"), product("9.3.0_17-b21", 32, "b")}, "a"},
      // A qualifier takes no part: equal.
      {{product("9.3.0_17-ea", 64, "a"), product("9.3.0_17", 32, "b")}, "b"},
  };
  for (const Case& c : cases) {
    auto latest = latestOf(c.products);
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(c.home, latest->home);
  }
}

TEST(InstalledProductTest, NewestOtherVersionSkipsThisBuildsVersion) {
  const QuorVersion own("9.3.0_17-b21");
  // The expected text never has a build. It has no update either when that is 0, so "9.4.0-b01"
  // comes back as "9.4.0".
  struct Case {
    ProductList products;
    const char* expected;  // nullptr: none
  } cases[] = {
      {{}, nullptr},
      // This version with any build is not "other".
      {{product("9.3.0_17-b05"), product("9.3.0_17-b30")}, nullptr},
      {{product("9.3.0_17-b21"), product("9.2.0_05-b03")}, "9.2.0_05"},
      {{product("9.1.0_02"), product("9.3.0_17"), product("9.2.0_05-b03")}, "9.2.0_05"},
      // Newer than this build counts as well.
      {{product("9.3.0_17"), product("9.4.0-b01")}, "9.4.0"},
      {{product("6.1.2_03-b01")}, "6.1.2_03"},
  };
  for (const Case& c : cases) {
    auto other = newestOtherVersion(c.products, own);
    if (c.expected == nullptr) {
      // The fallback text keeps the message valid when there is no value to print.
      EXPECT_FALSE(other.has_value()) << other.value_or("");
    } else {
      ASSERT_TRUE(other.has_value());
      EXPECT_EQ(c.expected, *other);
    }
  }
}

}  // namespace
