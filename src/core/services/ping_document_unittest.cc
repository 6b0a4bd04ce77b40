/*
 * Checks the composed document, the rules behind its values and the masked log copy against
 * literal strings. Most document tests start from typicalFields, change the fields in question and
 * search the result for a fragment; one compares the whole text and so fixes the element order.
 * The functions take all their input as arguments, so no fixture is needed and no test depends on
 * another.
 */
#include "core/services/ping_document.h"

#include <gtest/gtest.h>

namespace {

using ping::Fields;

// Describes a 32-bit process on a 64-bit machine, with the install status, the removal report and
// the process's own previous version left at their defaults. WritesEveryFieldInOrder spells out
// the document for exactly these values, and the log test repeats several of them, so a change
// here has to be made there as well.
Fields typicalFields() {
  Fields f;
  f.statusAddress = "https://metrics.quorsoft.example/b/ss,rs123";
  f.visitorId = "1a2b3c4d5-e6f7a8b90";
  // Six characters, which the log test expects back as exactly six "X".
  f.proofToken = "0c0ffe";
  f.deployStatus = "YY";
  f.statusError = 0;
  f.extendedStatusError = 0;
  f.fullVersion = "9.3.0_17-b21";
  f.offeredSponsorCount = -1;
  f.updaterResult = 0;
  f.carriedUpdaterVersion = "2.8.93.21";
  f.updaterVersion = "XX";
  f.process32 = true;
  f.machineAmd64 = true;
  f.osName = "10.0";
  f.method = "qoff";
  f.country = "DE";
  f.installAttempts = "1";
  f.machineCounted = "false";
  f.updateCount = "0";
  f.defaultBrowser = 2;
  f.browserFlags = "B01000";
  f.previousVersionA = "9.2.0_5";
  f.previousVersionB = "9.2.0_5";
  f.adjustedResult = 0;
  return f;
}

// Any element that is added, moved or renamed fails here, while the fragment searches in the other
// tests could miss it. There is no evar34 because the process is 32-bit, and no list1 because no
// removal report is set.
TEST(PingDocumentTest, WritesEveryFieldInOrder) {
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <request> "
      "<sc_xml_ver>1.0</sc_xml_ver><reportsuiteid>rs123</reportsuiteid>"
      "<visitorid>1a2b3c4d5-e6f7a8b90</visitorid><prop21>1a2b3c4d5-e6f7a8b90</prop21>"
      "<prop20>0c0ffe</prop20><pagename>ic</pagename><evar42>YY</evar42>"
      "<evar24>0</evar24><evar25>0</evar25><evar2>9.3.0_17-b21</evar2>"
      "<evar15>9.3.0_17-b21</evar15><evar40>-1</evar40><evar26>0</evar26>"
      "<evar27>2.8.93.21</evar27><evar28>XX</evar28><evar4>i586</evar4><evar5>amd64</evar5>"
      "<evar6>10.0</evar6><evar7>qoff</evar7><evar8>DE</evar8>"
      "<events>event6,event7</events><evar17>1</evar17><evar18>false</evar18>"
      "<evar19>0</evar19><evar29>2</evar29><evar30>-1</evar30><evar31>32bit</evar31>"
      "<evar33>9.2.0_5</evar33><evar50>B01000</evar50><products>;qpk|0~32bit</products>"
      "</request>",
      ping::composeDocument(typicalFields()));
}

TEST(PingDocumentTest, The64BitProcessReportsItsOwnFields) {
  Fields f = typicalFields();
  f.process32 = false;
  f.machineAmd64 = true;
  // Differs from previousVersionA, so the expected evar34 can only have come from this field.
  f.previousVersionB = "9.1.0_2";
  const std::string d = ping::composeDocument(f);
  EXPECT_NE(std::string::npos, d.find("<evar4>amd64</evar4><evar5>amd64</evar5>"));
  EXPECT_NE(std::string::npos,
            d.find("<evar31>64bit</evar31><evar34>9.1.0_2</evar34><evar50>B01000</evar50>"
                   "<products>;qpk|0~64bit</products>"));
  // The 64-bit process must leave evar33 out altogether, not write it empty.
  EXPECT_EQ(std::string::npos, d.find("evar33"));
}

// Each row sets both optional versions, and the expected text shows which source was used. The
// rows with "9" and "91" fix the two-character minimum of the 32-bit process. The first 64-bit row
// offers only the first version, which that process ignores and reports "XX".
TEST(PingDocumentTest, PreviousVersions) {
  struct Case {
    bool process32;
    std::optional<std::string> a, b;
    const char* expected;
  } cases[] = {
      {true, std::string("9.2.0_5"), std::nullopt, "<evar33>9.2.0_5</evar33>"},
      {true, std::nullopt, std::nullopt, "<evar33>8.0.0_1</evar33>"},
      {true, std::string("NA"), std::nullopt, "<evar33>8.0.0_1</evar33>"},
      {true, std::string("9"), std::nullopt, "<evar33>8.0.0_1</evar33>"},
      {true, std::string("91"), std::nullopt, "<evar33>91</evar33>"},
      {false, std::string("9.2.0_5"), std::nullopt, "<evar34>XX</evar34>"},
      {false, std::nullopt, std::string(""), "<evar34>XX</evar34>"},
      {false, std::nullopt, std::string("9.2.0_5"), "<evar34>9.2.0_5</evar34>"},
  };
  for (const Case& c : cases) {
    Fields f = typicalFields();
    f.process32 = c.process32;
    f.previousVersionA = c.a;
    f.previousVersionB = c.b;
    // Not the default "XX", so that a fallback to this field can be told from the fixed "XX" of
    // the 64-bit branch.
    f.processPreviousVersion = "8.0.0_1";
    EXPECT_NE(std::string::npos, ping::composeDocument(f).find(c.expected)) << c.expected;
  }
}

// Each row is used twice: for adjustResult and for the product text made from the adjusted number.
// The rows with 1638 show that it needs no particular status, the one with 1618 that "exists"
// alone changes nothing.
TEST(PingDocumentTest, ResultsAndInstallStatus) {
  struct Case {
    int result;
    const char* status;
    int adjusted;
    const char* product;
  } cases[] = {
      {0, "", 0, ";qpk|0~32bit"},
      {1603, "", 1603, ";qpk|1603~32bit"},
      {1603, "exists", -128, ";qpk|-128~32bit"},
      {1602, "exists", -128, ";qpk|-128~32bit"},
      {1638, "", -128, ";qpk|-128~32bit"},
      {1638, "upgrade", -128, ";qpk|-128~32bitupgrade"},
      {1618, "exists", 1618, ";qpk|1618~32bit"},
      {-20, "", -20, ";qpk|-20~32bit"},
      {0, "upgrade", 0, ";qpk|0~32bitupgrade"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.adjusted, ping::adjustResult(c.result, c.status)) << c.result << c.status;
    Fields f = typicalFields();
    // composeDocument prints this number as it stands, so the row's adjusted value goes in, not
    // the raw result. For 1603 with "exists" the product is ";qpk|-128~32bit", with the status
    // left out.
    f.adjustedResult = c.adjusted;
    f.installStatus = c.status;
    EXPECT_NE(std::string::npos,
              ping::composeDocument(f).find(std::string("<products>") + c.product + "</products>"))
        << c.product;
  }
}

TEST(PingDocumentTest, StatusErrorsAreSignedAndTheRemovalReportIsLast) {
  Fields f = typicalFields();
  // All 32 bits set must come out as -1, while 1603 below has the top bit clear and stays as it
  // is.
  f.statusError = 0xFFFFFFFFu;
  f.extendedStatusError = 1603;
  f.deployStatus.reset();
  f.removalReport = "qscrub|1|0";
  const std::string d = ping::composeDocument(f);
  EXPECT_NE(std::string::npos,
            d.find("<evar42>XX</evar42><evar24>-1</evar24><evar25>1603</evar25>"));
  EXPECT_NE(std::string::npos, d.find("</products><list1>qscrub|1|0</list1></request>"));
  // A report that is present but empty must drop the element just as an absent one does.
  f.removalReport = std::string();
  EXPECT_EQ(std::string::npos, ping::composeDocument(f).find("list1"));
}

TEST(PingDocumentTest, ValuesAreEscaped) {
  Fields f = typicalFields();
  f.country = "<x>";
  // The value tries to close its own element and open another one. Once escaped, it stays plain
  // text inside evar42.
  f.deployStatus = "a&b</evar42><evil>";
  const std::string d = ping::composeDocument(f);
  EXPECT_NE(std::string::npos, d.find("<evar8>&lt;x&gt;</evar8>"));
  EXPECT_NE(std::string::npos, d.find("<evar42>a&amp;b&lt;/evar42&gt;&lt;evil&gt;</evar42>"));
}

TEST(PingDocumentTest, ReportSuiteAndProofOfOrigin) {
  EXPECT_EQ("rs123", ping::reportSuite("https://metrics.quorsoft.example/b/ss,rs123"));
  EXPECT_EQ("a,b", ping::reportSuite("https://m/x,a,b"));
  EXPECT_EQ("moxinstallstat", ping::reportSuite("https://metrics.quorsoft.example/b/ss"));
  EXPECT_EQ("moxinstallstat", ping::reportSuite(""));

  // The number starts with a zero digit, so the first expectation below also checks the padding to
  // six digits.
  const ping::ProofOfOrigin proof{"https://metrics.quorsoft.example", 0x0a1b2c, "qstage", "qdev"};
  EXPECT_EQ("0a1b2c", ping::proofOfOriginToken("https://metrics.quorsoft.example/b/ss", proof));
  EXPECT_EQ("qstage", ping::proofOfOriginToken("https://localhost:4443/b/ss", proof));
  // The production address counts only at the start. Inside the query of another https address it
  // gives the word for https.
  EXPECT_EQ("qstage",
            ping::proofOfOriginToken("https://x/?https://metrics.quorsoft.example", proof));
  EXPECT_EQ("qdev", ping::proofOfOriginToken("http://metrics.quorsoft.example/b/ss", proof));
  EXPECT_EQ("qdev", ping::proofOfOriginToken("", proof));
}

TEST(PingDocumentTest, TheLogShowsNamesAndValuesWithTheTokenMasked) {
  Fields f = typicalFields();
  // A hyphen does not separate tokens, so the name must come out in one piece.
  f.osName = "win7-sp1";
  const std::string logged = ping::loggedValues(ping::composeDocument(f));
  EXPECT_EQ(0u, logged.find("$sc_xml_ver#1.0$reportsuiteid#rs123$visitorid#1a2b3c4d5-e6f7a8b90"
                            "$prop21#1a2b3c4d5-e6f7a8b90$prop20#XXXXXX$pagename#ic$evar42#YY"));
  EXPECT_NE(std::string::npos, logged.find("$evar6#win7-sp1$evar7#qoff"));
  EXPECT_NE(std::string::npos, logged.find("$products#;qpk|0~32bit"));
  EXPECT_EQ(std::string::npos, logged.find("0c0ffe"));
  // Neither request tag may show: the opening one only starts the output, and the closing one
  // holds a slash while no pair is open.
  EXPECT_EQ(std::string::npos, logged.find("request"));

  // An empty value writes its name and a lone "#"; a value holding a slash
  // is read as a closing tag.
  EXPECT_EQ("$a#$b#1$c#",
            ping::loggedValues("<?xml?> <REQUEST> <a></a><b>1</b><c>x/y</c></REQUEST>"));
  // Only the exact tags are masked: a value containing the name is not
  // where the token is.
  f.country = "prop20";
  f.proofToken = "0c0ffe";
  const std::string masked = ping::loggedValues(ping::composeDocument(f));
  EXPECT_EQ(std::string::npos, masked.find("0c0ffe"));
  EXPECT_NE(std::string::npos, masked.find("$evar8#prop20"));
  // Nothing before the request element is shown.
  EXPECT_EQ("", ping::loggedValues("<a>1</a>"));
}

TEST(PingDocumentTest, VisitorIds) {
  // Eight digits each: 17 characters ending in 0, split 8 + 9.
  EXPECT_EQ("1234abcd-65f1a2b30", ping::makeVisitorId(0x1234abcd, 0x65f1a2b3ull));
  // Seventeen characters and the hyphen: a text that is already longer than 16 is neither padded
  // nor cut.
  EXPECT_EQ(18u, ping::makeVisitorId(0x1234abcd, 0x65f1a2b3ull).size());
  // Short texts get up to eight "f".
  EXPECT_EQ("500ff-ffffff", ping::makeVisitorId(5, 0));
  // Three digits, eight digits and the "0" of the high half make twelve characters, so four "f"
  // reach 16 and the split is even.
  EXPECT_EQ("abc65f1a-2b30ffff", ping::makeVisitorId(0xabc, 0x65f1a2b3ull));
  // The digits follow the order of the arguments, and the last two are always 0.
  EXPECT_EQ("B10100", ping::browserFlags(true, false, true));
  EXPECT_EQ("B00000", ping::browserFlags(false, false, false));
}

}  // namespace
