/*
 * Checks how compiler signatures are reduced to qualified names. A table of fixed strings covers
 * more than one compiler's spelling, whichever compiler builds the test, and the last test runs
 * the macro on a real signature.
 */
#include "core/base/source_location.h"

#include <gtest/gtest.h>

namespace {

// In the operator() row the last ')' closes "(int)", so the "()" before it stays part of the name.
// "main" has no parenthesis and comes back whole.
TEST(QualifiedFunctionNameTest, Table) {
  struct Case {
    const char* signature;
    const char* expected;
  } cases[] = {
      {"static Locale Locale::fromLangId(uint16_t)", "Locale::fromLangId"},
      {"int WinMain(HINSTANCE, HINSTANCE, LPSTR, int)", "WinMain"},
      {"void msi::action<T>::execute(const msi::ActionData&, const string&) [with T = "
       "msi::install; std::string = std::basic_string<char>]",
       "msi::action<T>::execute"},
      {"std::string tstrings::format(const char*, ...)", "tstrings::format"},
      {"virtual void ipc::Thread::run() const", "ipc::Thread::run"},
      {"const std::vector<int>& settings::Config::values() const noexcept",
       "settings::Config::values"},
      {"void FileUtils::deleteFile(const std::string&)", "FileUtils::deleteFile"},
      {"void {anonymous}::detectQuor(int, std::vector<InstalledProduct>&, int)",
       "`anonymous-namespace'::detectQuor"},
      {"void msi::(anonymous namespace)::makeMessage(int)",
       "msi::`anonymous-namespace'::makeMessage"},
      {"void Foo::operator()(int)", "Foo::operator()"},
      {"main", "main"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, qualifiedFunctionName(c.signature)) << c.signature;
}

TEST(QualifiedFunctionNameTest, NullGivesEmpty) { EXPECT_EQ("", qualifiedFunctionName(nullptr)); }

TEST(QualifiedFunctionNameTest, MacroNamesTheEnclosingFunction) {
  struct Local {
    static std::string name() { return QUOR_FUNCTION; }
  };
  // A search instead of a comparison, because the text in front of "Local::name" names the
  // enclosing test body and its spelling is up to the compiler.
  EXPECT_NE(std::string::npos, Local::name().find("Local::name")) << Local::name();
}

}  // namespace
