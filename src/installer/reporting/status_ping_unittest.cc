/*
 * Checks the policy values, the visitor id, the ping, the browser lookup and the online options
 * without a service that answers. SetUp allows localhost as a host and points the options document
 * at a closed port, so that requests get past the address check and then fail. The tests judge by
 * return values, by what the registry holds afterwards and by the captured log, which tells apart
 * cases that return the same number.
 */
#include "installer/reporting/status_ping.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "installer/packages/banner_file.h"
#include "installer/reporting/online_options.h"
#include "installer/shared/policy_key.h"
#include "installer/shared/services_key.h"
#include "platform/file_utils.h"
#include "platform/reg_key.h"
#include "support/log_capture.h"
#include "support/scratch_registry.h"

namespace {

const char* const kPolicy = kPolicyKeyPath;
const char kCounters[] = "Software\\QpkMetrics";
const char* const kServices = services_key::kPath;
// Nothing listens there (port 9, written with the four digits an allowed
// address has): a request fails at once.
const char kClosedAddress[] = "https://localhost:0009/b/ss,rs123";

class StatusPingTest : public testing::Test {
 protected:
  // Without the allowed host, the address check would refuse the loopback addresses and no test
  // would get as far as a failing request.
  void SetUp() override {
    // The test machine's services are on loopback.
    HKLM32.open(kServices, RegKey::Write).setString("AllowedHosts", "localhost");
    HKLM32.open(kServices, RegKey::Write)
        .setString("OptionsDocumentURL", "https://localhost:9/update/options.xml");
  }
  // False for a missing key as well as for a missing value, so the tests can ask before anything
  // has created the key.
  static bool hasValue(const char* key, const char* name) {
    try {
      HKLM32.open(key).queryValue(name);
      return true;
    } catch (const RegError&) {
      return false;
    }
  }
  static std::string policy(const char* name) { return HKLM.open(kPolicy).queryString(name); }

  // A member, so it is set up before SetUp writes to the registry and torn down after the test has
  // ended.
  test_support::ScopedScratchMachine machine_;
};

TEST_F(StatusPingTest, PolicyValuesAreWrittenReadAndDeleted) {
  const std::string de = "DE";
  EXPECT_TRUE(SetPolicyValue(&de, "Country"));
  // A marker text: it shows below whether a failed read leaves the variable alone.
  std::string value = "before";
  EXPECT_TRUE(GetPolicyValue(value, "Country", 3));
  EXPECT_EQ("DE", value);

  test_support::ScopedLogCapture log;
  // Four characters do not fit the size of 3 that reads "DE". The read fails with 234,
  // ERROR_MORE_DATA, and does not hand back a shortened "DEU".
  const std::string tooLong = "DEUT";
  EXPECT_TRUE(SetPolicyValue(&tooLong, "Country"));
  value = "before";
  EXPECT_FALSE(GetPolicyValue(value, "Country", 3));
  EXPECT_EQ("before", value);
  EXPECT_NE(std::string::npos, log.text().find("RegQueryValueEx(Country): Error:234, ErrorCode:"));

  EXPECT_TRUE(SetPolicyValue(nullptr, "Country"));
  EXPECT_FALSE(GetPolicyValue(value, "Country", 3));
  // A missing value is no error.
  const std::string text = log.text();
  // The first and the last match are the same place, so the log holds exactly one such line: the
  // one for the long value, none for the missing one.
  EXPECT_EQ(text.find("RegQueryValueEx("), text.rfind("RegQueryValueEx("));
  // Deleting from a missing key fails quietly.
  HKLM.deleteSubkey(kPolicy);
  // With the key itself gone, the deletion reports false and does not throw.
  EXPECT_FALSE(SetPolicyValue(nullptr, "Method"));
}

TEST_F(StatusPingTest, VisitorIdsAreKeptWhenLongEnough) {
  const std::string made = EnsureVisitorId();
  EXPECT_EQ(made, policy("VisitorId"));
  EXPECT_GE(made.size(), 16u);
  EXPECT_NE(std::string::npos, made.find('-'));
  // The second call finds the stored id and returns it instead of making another.
  EXPECT_EQ(made, EnsureVisitorId());

  const std::string kept = "0123456789abcdef0";  // 17 characters
  SetPolicyValue(&kept, "VisitorId");
  EXPECT_EQ(kept, EnsureVisitorId());

  // At 10 characters this id is replaced, while the one of 17 above was kept; the new id must also
  // be the one stored.
  const std::string tooShort = "0123456789";
  SetPolicyValue(&tooShort, "VisitorId");
  const std::string replaced = EnsureVisitorId();
  EXPECT_NE(tooShort, replaced);
  EXPECT_EQ(replaced, policy("VisitorId"));
}

TEST_F(StatusPingTest, NoPingWithoutAnAllowedAddressOrWhenDisabled) {
  RunTexts texts;
  PingArguments arguments;
  // A declined run returns 1 as well, so the return value could not show which check stopped the
  // ping. The log lines and the untouched counters do.
  arguments.installStatus = "decline";
  {
    test_support::ScopedLogCapture log;
    arguments.pingsEnabled = false;
    texts.statusAddress = kClosedAddress;
    EXPECT_EQ(1, SendHeadRequest(texts, arguments, 10000));
    EXPECT_TRUE(log.contains("Pings disabled."));
  }
  arguments.pingsEnabled = true;
  // In turn: no address, a foreign host, plain http to the allowed host, and a foreign host that
  // names localhost only in its query.
  for (const char* address : {"", "https://evil.example/b/ss", "http://localhost:9/b/ss",
                              "https://evil.example/?https://localhost:9/"}) {
    test_support::ScopedLogCapture log;
    texts.statusAddress = address;
    EXPECT_EQ(1, SendHeadRequest(texts, arguments, 10000)) << address;
    EXPECT_TRUE(log.contains("Pings enabled")) << address;
    EXPECT_TRUE(log.contains(std::string("No pings: unallowed url: ") + address)) << address;
  }
  // Nothing was touched.
  EXPECT_FALSE(HKLM32.exists("Software\\QpkMetrics"));
}

TEST_F(StatusPingTest, ReinstallAndDeclineSendNothing) {
  RunTexts texts;
  texts.statusAddress = kClosedAddress;
  PingArguments arguments;
  {
    test_support::ScopedLogCapture log;
    arguments.installStatus = "reinstall";
    EXPECT_EQ(1, SendHeadRequest(texts, arguments, 10000));
    EXPECT_TRUE(log.contains("No pings: reinstall"));
    // The counters separate the two cases: a reinstall returns before they are updated, a decline
    // after.
    EXPECT_FALSE(hasValue(kCounters, "QpkVersion"));
    EXPECT_FALSE(log.contains("Ping Values: "));
  }
  {
    test_support::ScopedLogCapture log;
    // Stored first, so that its absence afterwards proves a deletion and not merely that it was
    // never there.
    const std::string method = "qoff";
    SetPolicyValue(&method, "Method");
    arguments.installStatus = "decline";
    EXPECT_EQ(1, SendHeadRequest(texts, arguments, 10000));
    EXPECT_TRUE(log.contains("No pings: decline"));
    EXPECT_FALSE(hasValue(kPolicy, "VisitorId"));
    EXPECT_FALSE(hasValue(kPolicy, "Method"));
    // The counters still count the run.
    EXPECT_TRUE(hasValue(kCounters, "QpkVersion"));
    EXPECT_FALSE(log.contains("Ping Values: "));
  }
}

TEST_F(StatusPingTest, AFailedSendIsLoggedWithTheTokenMasked) {
  RunTexts texts;
  texts.statusAddress = kClosedAddress;
  PingArguments arguments;
  arguments.result = 1638;
  test_support::ScopedLogCapture log;
  // Here a ping is due and its document is composed, so 0 can only come from the failed post to
  // the closed port.
  EXPECT_EQ(0, SendHeadRequest(texts, arguments, 10000));
  bool failure = false;
  std::string values;
  for (const auto& record : log.records()) {
    // The handler logs the exception under this function name, which sets it apart from the line
    // with the values.
    if (record.function == "SendHeadRequest") failure = true;
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    if (record.message.rfind("Ping Values: ", 0) == 0) values = record.message;
  }
  EXPECT_TRUE(failure) << log.text();
  // Position 0 means that the line begins with this text. The rs123 in it is the last path segment
  // of kClosedAddress.
  EXPECT_EQ(0u, values.find("Ping Values: $sc_xml_ver#1.0$reportsuiteid#rs123$visitorid#"));
  EXPECT_NE(std::string::npos, values.find("$prop20#XXXXXX$pagename#ic"));
  // Pointers of 8 bytes mean a 64-bit test process, so the expected text follows the build that
  // runs.
  EXPECT_NE(std::string::npos, values.find(sizeof(void*) == 8 ? "$products#;qpk|-128~64bit"
                                                              : "$products#;qpk|-128~32bit"));
  // 1638 counts as a run that changed nothing: the visitor is forgotten.
  EXPECT_FALSE(hasValue(kPolicy, "VisitorId"));
}

TEST_F(StatusPingTest, DefaultBrowserFromTheUsersChoice) {
  const char kChoice[] =
      "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice";
  struct Case {
    const char* progId;
    int expected;
  } cases[] = {{"FirefoxURL", 2}, {"IE.HTTP", 1}, {"ChromeHTML", 3}, {"", 3}};
  // An empty Progid matches neither known name and so gives 3, like any other browser.
  for (const Case& c : cases) {
    HKCU.open(kChoice, RegKey::Write).setString("Progid", c.progId);
    EXPECT_EQ(c.expected, GetDefaultBrowserId()) << c.progId;
  }
  // A DWORD cannot be read as a string, so the choice is unknown and gives 0, not 3.
  HKCU.open(kChoice, RegKey::Write).setDword("Progid", 2);
  EXPECT_EQ(0, GetDefaultBrowserId());
  // Without the key the lookup falls back to the classes, which this test does not fill, so only
  // the range of 0 to 3 can be checked.
  test_support::deleteRegistryTree(HKEY_CURRENT_USER, kChoice, 0);
  const int fromClasses = GetDefaultBrowserId();
  EXPECT_TRUE(fromClasses >= 0 && fromClasses <= 3);

  const std::string flags = GetBrowserFlags(false);
  // One letter, three flags and two zeros; which flags are set depends on the machine and is left
  // open.
  ASSERT_EQ(6u, flags.size());
  EXPECT_EQ('B', flags[0]);
  EXPECT_EQ("00", flags.substr(4));
}

TEST_F(StatusPingTest, OfflineOptionsLeaveTheDefaults) {
  RunTexts texts;
  // Left-over texts show that both outputs are cleared even though the request fails.
  texts.statusAddress = "left over";
  texts.country = "YY";
  std::string offline = "left over";
  test_support::ScopedLogCapture log;
  EXPECT_EQ(0, GetOptionsFromXmlIfOnline(texts, offline));
  EXPECT_EQ("", texts.statusAddress);
  EXPECT_EQ("", offline);
  // A result of 0 skips the country lookup, so the country is still the one set above.
  EXPECT_EQ("YY", texts.country);
  bool logged = false;
  for (const auto& record : log.records()) logged |= record.function == "GetOptionsFromXmlIfOnline";
  EXPECT_TRUE(logged) << log.text();
  // A failed banner request must leave no file behind.
  EXPECT_FALSE(FileUtils::exists(GetBannerPath()));
}

TEST_F(StatusPingTest, CountryFromThePolicyOrNotAtAll) {
  RunTexts texts;
  // A country other than the default, so that the "YY" below is seen to come from GetCountry even
  // when it returns early.
  texts.country = "FR";
  EXPECT_EQ(0, GetCountry("", texts));
  EXPECT_EQ("YY", texts.country);
  EXPECT_EQ(0, GetCountry("https://evil.example/country", texts));
  EXPECT_EQ("YY", texts.country);
  // A stored country is taken without asking the service.
  const std::string stored = "SE";
  SetPolicyValue(&stored, "Country");
  // Nothing listens at this address, so the 1 shows that the stored country was taken without a
  // request.
  EXPECT_EQ(1, GetCountry("https://localhost:0009/country", texts));
  EXPECT_EQ("SE", texts.country);
  // With the stored value gone, the same address leads to a real request, which fails, is logged
  // and resets "SE" to "YY".
  SetPolicyValue(nullptr, "Country");
  test_support::ScopedLogCapture log;
  EXPECT_EQ(0, GetCountry("https://localhost:0009/country", texts));
  EXPECT_EQ("YY", texts.country);
  bool logged = false;
  for (const auto& record : log.records()) logged |= record.function == "GetCountry";
  EXPECT_TRUE(logged) << log.text();
}

}  // namespace
