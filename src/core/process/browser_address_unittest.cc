/*
 * Checks that browserAddressArgument yields one quoted argument or an empty string. Each table row
 * runs as a test of its own. The NUL case stands apart because a row holds a plain C string, which
 * would end at that byte.
 */
#include "core/process/browser_address.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
  const char* address;
  const char* argument;  // empty: refused
};

class BrowserAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(BrowserAddressTest, OneQuotedWebAddressOrNothing) {
  EXPECT_EQ(GetParam().argument, browserAddressArgument(GetParam().address));
}

// In the row with \xc3\xa9 each byte becomes its own %XX, and the tab is trimmed before encoding.
// An existing %22 stays as it is, since % is kept. A final backslash is doubled so that the
// closing quote still ends the argument. The last row is refused because its leading quote stands
// before the scheme.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserAddressTest,
    testing::Values(AddressCase{"http://www.quorsoft.example/verify9/?src=install",
                                "\"http://www.quorsoft.example/verify9/?src=install\""},
                    AddressCase{"HTTPS://h.example/a#b", "\"HTTPS://h.example/a#b\""},
                    AddressCase{"  https://h.example/\r\n", "\"https://h.example/\""},
                    // Quotes and blanks stay inside the one argument.
                    AddressCase{"https://h.example/a b\" -private \"c",
                                "\"https://h.example/a%20b%22%20-private%20%22c\""},
                    AddressCase{"https://h.example/\xc3\xa9\t", "\"https://h.example/%C3%A9\""},
                    AddressCase{"https://h.example/%22", "\"https://h.example/%22\""},
                    AddressCase{"https://h.example/a\\", "\"https://h.example/a\\\\\""},
                    AddressCase{"", ""}, AddressCase{"   ", ""}, AddressCase{"http://", ""},
                    AddressCase{"https:///etc", ""}, AddressCase{"http:/h.example", ""},
                    AddressCase{"file:///C:/Windows/system32/calc.exe", ""},
                    AddressCase{"C:\\Windows\\system32\\calc.exe", ""},
                    AddressCase{"javascript:alert(1)", ""}, AddressCase{"-new-window", ""},
                    AddressCase{"res://quor-setup.exe/page.html", ""},
                    AddressCase{"\"https://h.example/\"", ""}));

TEST(BrowserAddress, ANulByteRefusesTheAddress) {
  // 21 counts the NUL and the b after it.
  EXPECT_EQ("", browserAddressArgument(std::string("https://h.example/a\0b", 21)));
}

}  // namespace
