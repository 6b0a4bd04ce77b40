#include "core/services/allowed_address.h"

#include <gtest/gtest.h>

#include <string>

#include "core/services/reference_url.h"

namespace {

using services::isAllowedUrl;
using namespace std::string_literals;

// With two entries the search has to go past the first: a.b.quor.example matches only the second.
const std::vector<std::string> kHosts = {"quorsoft.example", "quor.example"};

struct Case {
  std::string address;
  bool allowed;
};

TEST(AllowedAddressTest, JudgesTheHostAnHttpClientConnectsTo) {
  const Case cases[] = {
      {"https://metrics.quorsoft.example/b/ss,rs123", true},
      {"https://quorsoft.example/", true},
      {"https://a.b.quor.example/x?y=1", true},
      {"HTTPS://metrics.quorsoft.example/", true},
      // Ports: exactly four digits.
      {"https://metrics.quorsoft.example:8443/b/ss", true},
      {"https://metrics.quorsoft.example:18443/b/ss", false},
      {"https://metrics.quorsoft.example:443/b/ss", false},
      {"https://metrics.quorsoft.example:84a3/b/ss", false},
      {"https://metrics.quorsoft.example:/b/ss", false},
      // Only https, and a path must follow the host.
      {"http://metrics.quorsoft.example/b/ss", false},
      {"ftp://metrics.quorsoft.example/", false},
      {"https://metrics.quorsoft.example", false},
      {"https://metrics.quorsoft.example?x=/", false},
      {"https://metrics.quorsoft.example#/", false},
      {"", false},
      {"https://", false},
      {"https:///", false},
      // Label boundary: a host merely ending in the text is another host.
      {"https://evilquorsoft.example/", false},
      {"https://quorsoft.example.evil.example/", false},
      {"https://.quorsoft.example/", false},
      // An allowed address anywhere but in the host does not count.
      {"https://evil.example/?http://www.quorsoft.example/", false},
      {"https://evil.example?.quorsoft.example/", false},
      {"https://evil.example/.quorsoft.example/", false},
      {"https://evil.example#.quorsoft.example/", false},
      {" https://metrics.quorsoft.example/", false},
      // User information, escapes, backslashes and literals never pass.
      {"https://metrics.quorsoft.example@evil.example/", false},
      {"https://evil.example@metrics.quorsoft.example/", false},
      {"https://user:pw@metrics.quorsoft.example/", false},
      {"https://evil.example%2f.quorsoft.example/", false},
      {"https://evil.example\\.quorsoft.example/", false},
      {"https://metrics.quorsoft.example\\@evil.example/", false},
      {"https://[::1]/", false},
      {"https://127.0.0.1/", false},
      // Host names compare exactly as configured.
      {"https://METRICS.QUORSOFT.EXAMPLE/", false},
      // Any byte, a NUL too: only the host decides.
      {"https://s.quorsoft.example:8443/#\0"s, true},
      {"https://s.quorsoft.example/\0?\0#\xff"s, true},
      {"https://quorsoft.example\0.evil.example/"s, false},
      {"https://evil.example\0@quorsoft.example/"s, false},
      {"https://quorsoft.example:844\0/"s, false},
      {"https\0://quorsoft.example/"s, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.allowed, isAllowedUrl(c.address, kHosts)) << c.address;
    EXPECT_EQ(services::testing::referenceAllows(c.address, kHosts),
              isAllowedUrl(c.address, kHosts))
        << c.address;
  }
}

TEST(AllowedAddressTest, NothingIsAllowedWithoutHosts) {
  EXPECT_FALSE(isAllowedUrl("https://quorsoft.example/", {}));
  // isAllowedUrl skips an empty entry. Its tail would otherwise be a lone ".", which a host such
  // as "a." ends in.
  EXPECT_FALSE(isAllowedUrl("https://quorsoft.example/", {""}));
  EXPECT_TRUE(isAllowedUrl("https://localhost:4443/b/ss", {"localhost"}));
}

TEST(AllowedAddressTest, ReadsHostLists) {
  using V = std::vector<std::string>;
  // The text splits into four pieces, and the last two are empty after trimming. The extra
  // parentheses keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ((V{"quorsoft.example", "quor.example"}),
            services::parseHostList(" quorsoft.example ;quor.example;; "));
  EXPECT_EQ(V{"localhost"}, services::parseHostList("localhost"));
  EXPECT_EQ(V{}, services::parseHostList(" ; "));
}

TEST(AllowedAddressTest, MaskedAddressesKeepSchemeHostAndPathOnly) {
  const struct {
    const char* address;
    const char* masked;
  } cases[] = {
      {"https://metrics.example/b/ss,rs1", "https://metrics.example/b/ss,rs1"},
      {"http://evil.example/c?token=5ecre7", "http://evil.example/cXXXXXXXXXXXXX"},
      {"https://user:pass@evil.example/x#frag", "https://XXXXXXXXX@evil.example/xXXXXX"},
      {"https://evil.example?a@b", "https://evil.exampleXXXX"},
      {"relative/path?q", "relative/pathXX"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.masked, services::maskedAddress(c.address)) << c.address;
}

}  // namespace
