/*
 * Pins product codes as whole literal strings, one table row per case, and checks the refusal of
 * versions that are too old. The rows sit at the edges where the prefix rule changes, so moving a
 * bound by one update makes a row fail.
 */
#include "core/removal/product_code.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct CodeCase {
  const char* version;
  int bitness;
  bool ffForm;
  const char* code;
};

class ProductCodeTest : public testing::TestWithParam<CodeCase> {};

TEST_P(ProductCodeTest, FollowsTheFamilysRule) {
  const CodeCase& c = GetParam();
  const std::string code = qscrub::QCleaner::getProductGUID(c.version, c.bitness, c.ffForm);
  EXPECT_EQ(c.code, code);
  // A GUID has 36 characters, and the braces make 38. This catches a prefix that does not fit the
  // digits of its update.
  EXPECT_EQ(38u, code.size());
}

// The two 1.4.2 rows differ in bitness yet share a code. 1.7.0 is tried at 59, 60, 71 and 72, on
// both sides of the range with its own prefix, and at 101 for three digits.
INSTANTIATE_TEST_SUITE_P(
    Table, ProductCodeTest,
    testing::Values(CodeCase{"1.4.2_19", 32, false, "{4D92E6B1-7A05-22C8-B39F-51C7E2142190}"},
                    CodeCase{"1.4.2_19", 64, false, "{4D92E6B1-7A05-22C8-B39F-51C7E2142190}"},
                    CodeCase{"1.5.0_07", 64, false, "{6492E6B1-7A05-22C8-B39F-51C7E2150070}"},
                    CodeCase{"1.6.0_07", 32, false, "{3292E6B1-7A05-22C8-B39F-51C7E2160070}"},
                    CodeCase{"1.6.0_10", 32, false, "{7E3B91C5-62AD-4F08-9B1E-3A83216010F0}"},
                    CodeCase{"1.6.0_45", 32, false, "{7E3B91C5-62AD-4F08-9B1E-3A83216045F0}"},
                    CodeCase{"1.6.0_45", 32, true, "{7E3B91C5-62AD-4F08-9B1E-3A83216045FF}"},
                    CodeCase{"1.7.0_59", 64, false, "{7E3B91C5-62AD-4F08-9B1E-3A86417059F0}"},
                    CodeCase{"1.7.0_60", 32, false, "{7E3B91C5-62AD-4F08-9B1E-3A03217060F0}"},
                    CodeCase{"1.7.0_65", 32, false, "{7E3B91C5-62AD-4F08-9B1E-3A03217065F0}"},
                    CodeCase{"1.7.0_71", 64, false, "{7E3B91C5-62AD-4F08-9B1E-3A06417071F0}"},
                    CodeCase{"1.7.0_72", 64, false, "{7E3B91C5-62AD-4F08-9B1E-3A86417072F0}"},
                    CodeCase{"1.7.0_101", 32, false, "{7E3B91C5-62AD-4F08-9B1E-3A32170101F0}"},
                    CodeCase{"1.8.0_65", 32, false, "{7E3B91C5-62AD-4F08-9B1E-3A83218065F0}"},
                    CodeCase{"1.8.0_123", 64, true, "{7E3B91C5-62AD-4F08-9B1E-3A64180123FF}"}));

TEST(ProductCode, VersionsBefore142HaveNone) {
  EXPECT_THROW(qscrub::QCleaner::getProductGUID("1.4.1_07", 32, false), std::runtime_error);
  try {
    // Called again to read the message, which is searched for the text and not compared whole.
    qscrub::QCleaner::getProductGUID("1.3.0", 32, false);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos,
              std::string(e.what()).find("Quor version less than 1.4.2 is not supported"));
  }
}

}  // namespace
