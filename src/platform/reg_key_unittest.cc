/*
 * Runs RegKey against the real registry. Tests that open keys first build a ScratchRegistryKey and
 * work beneath its path. Values go in through the setters, or through setRaw for types and sizes
 * the setters do not write, and come back through the queries. Failures are compared as text by
 * errorOf, which cuts off the throw site so that a table can state just operation, name and code.
 * The test of the views works under HKEY_LOCAL_MACHINE and so needs a process that may write
 * there.
 */
#include "platform/reg_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/tstrings_win.h"
#include "support/scratch_registry.h"

namespace {

using test_support::ScratchRegistryKey;
using Bytes = std::vector<unsigned char>;

// Writes a value with the raw call, for types and sizes RegKey never writes.
void setRaw(const RegKey& key, const char* name, DWORD type, const void* data, DWORD size) {
  // A failed ASSERT returns from this helper alone and the calling test runs on. `size` counts
  // bytes, not characters, so callers pass sizeof.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.handle(), tstrings::toUtf16(name).c_str(), 0, type,
                                          static_cast<const BYTE*>(data), size));
}

// The error's own text, without the throw site before it.
std::string errorOf(const std::function<void()>& call) {
  // Catches RegError alone; any other exception reaches gtest and fails the test. A call that does
  // not throw yields "no error", which matches no expected message.
  try {
    call();
  } catch (const RegError& e) {
    const std::string text = e.what();
    // In "... at RegKey::queryValue(): query value (Nothing) error: 2" the text after the four
    // characters "(): " is kept.
    const std::size_t site = text.find("(): ");
    return site == std::string::npos ? "no throw site: " + text : text.substr(site + 4);
  }
  return "no error";
}

TEST(RegKeyTest, PredefinedRootsAndTheirViews) {
  // The three forms of a root share one predefined handle. The view is kept beside it and matters
  // when a key is opened.
  EXPECT_EQ(HKEY_LOCAL_MACHINE, HKLM.handle());
  EXPECT_EQ(HKEY_LOCAL_MACHINE, HKLM32.handle());
  EXPECT_EQ(HKEY_LOCAL_MACHINE, HKLM64.handle());
  EXPECT_EQ(HKEY_CURRENT_USER, HKCU.handle());
  EXPECT_EQ(HKEY_CURRENT_USER, HKCU32.handle());
  EXPECT_EQ(HKEY_CURRENT_USER, HKCU64.handle());
  // No flag means the view that is native to the process.
  EXPECT_EQ(0u, HKLM.view());
  EXPECT_EQ(static_cast<REGSAM>(KEY_WOW64_32KEY), HKLM32.view());
  EXPECT_EQ(static_cast<REGSAM>(KEY_WOW64_64KEY), HKLM64.view());
  EXPECT_EQ(0u, HKCU.view());
  EXPECT_EQ(static_cast<REGSAM>(KEY_WOW64_32KEY), HKCU32.view());
  EXPECT_EQ(static_cast<REGSAM>(KEY_WOW64_64KEY), HKCU64.view());
  // A predefined root is not owned, so RegKey has no handle of its own to close here.
  EXPECT_FALSE(HKLM.owned());
}

TEST(RegKeyTest, WritesAndReadsTypedValues) {
  ScratchRegistryKey scratch;
  RegKey key = HKCU.open(scratch.path() + "\\a\\b", RegKey::Write);  // created with its parent
  EXPECT_TRUE(key.owned());
  // Above the largest signed 32-bit number, so a signed conversion on the way would show.
  key.setDword("Count", 0xFFFFFFFEu);
  key.setString("Name", "value");
  key.setString("Empty", "");
  key.setString("Text", u8"Gr\u00fc\u00dfe \u4e2d");
  key.setBinary("Blob", Bytes{0, 1, 2, 0xFF});
  key.setBinary("None", Bytes{});

  // Opened separately and with the default access, so the values are read back through another
  // handle than the one that wrote them.
  RegKey reader = HKCU.open(scratch.path() + "\\a\\b");
  EXPECT_EQ(0xFFFFFFFEu, reader.queryDword("Count"));
  EXPECT_EQ("value", reader.queryString("Name"));
  EXPECT_EQ("", reader.queryString("Empty"));
  EXPECT_EQ(u8"Gr\u00fc\u00dfe \u4e2d", reader.queryString("Text"));
  EXPECT_EQ((Bytes{0, 1, 2, 0xFF}), reader.queryBinary("Blob"));
  EXPECT_EQ(Bytes{}, reader.queryBinary("None"));

  // Strings are stored as the system keeps them, with their terminating NUL.
  RegKey::Value name = reader.queryValue("Name");
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), name.type);
  // Five characters and the NUL are 6 UTF-16 units of 2 bytes, 12 in all.
  EXPECT_EQ(12u, name.data.size());
  RegKey::Value none = reader.queryValue("None");
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), none.type);
  EXPECT_TRUE(none.data.empty());

  // A value larger than any first guess.
  const std::string big(5000, 'q');
  // Stored as 5001 units, 10002 bytes with the NUL. The reader was opened before this write and
  // still sees it, because a handle refers to the live key.
  key.setString("Big", big);
  EXPECT_EQ(big, reader.queryString("Big"));
}

TEST(RegKeyTest, StringValuesAsOthersWroteThem) {
  ScratchRegistryKey scratch;
  RegKey key = HKCU.open(scratch.path(), RegKey::Write);
  const wchar_t twoNuls[] = L"ab\0";  // a, b and two NULs
  // sizeof counts the NUL in the literal and the one the compiler adds: 4 units, 8 bytes.
  setRaw(key, "TwoNuls", REG_SZ, twoNuls, sizeof twoNuls);
  const wchar_t noNul[] = {L'a', L'b'};
  // Exactly 4 bytes. The registry accepts a REG_SZ without a terminator, so a reader cannot count
  // on one.
  setRaw(key, "NoNul", REG_SZ, noNul, sizeof noNul);
  const wchar_t expand[] = L"%SystemRoot%\\x";
  setRaw(key, "Expand", REG_EXPAND_SZ, expand, sizeof expand);

  // One terminating NUL is removed and no more: of a, b, NUL, NUL three characters remain. The
  // explicit length keeps the NUL inside the expected string.
  EXPECT_EQ(std::string("ab\0", 3), key.queryString("TwoNuls"));
  EXPECT_EQ("ab", key.queryString("NoNul"));
  // REG_EXPAND_SZ is accepted as a string, but its variables are returned unexpanded.
  EXPECT_EQ("%SystemRoot%\\x", key.queryString("Expand"));
}

TEST(RegKeyTest, FailuresNameTheOperationAndTheValue) {
  ScratchRegistryKey scratch;
  RegKey key = HKCU.open(scratch.path(), RegKey::Write);
  const uint32_t four = 4;
  // Four bytes would fit a DWORD, so the type alone must cause the refusal; the next value has the
  // right type and the wrong size.
  setRaw(key, "BinaryOfFour", REG_BINARY, &four, 4);
  const uint64_t eight = 8;
  setRaw(key, "DwordOfEight", REG_DWORD, &eight, 8);
  key.setDword("Number", 1);
  key.setString("Text", "t");
  // Opened without an access argument, which gives read access; the writes below must end in error
  // 5, access denied.
  RegKey readOnly = HKCU.open(scratch.path());
  // Holds no key at all, so a call through it ends in error 6, invalid handle.
  RegKey unbound;

  const std::string missing = scratch.path() + "\\Missing";
  struct Case {
    std::function<void()> call;
    std::string error;
  };
  // The numbers are Windows error codes: 2 not found, 5 access denied, 6 invalid handle, 87
  // invalid parameter, 1113 no mapping to Unicode. A missing value reads "query value" even from
  // queryDword, because the failure arises in queryValue; a wrong type or size is reported by the
  // typed query itself. The lambdas capture by reference, so the keys above must outlive the
  // table.
  const Case cases[] = {
      {[&] { HKCU.open(missing); }, "open key (" + missing + ") error: 2"},
      {[&] { key.queryValue("Nothing"); }, "query value (Nothing) error: 2"},
      {[&] { key.queryDword("Nothing"); }, "query value (Nothing) error: 2"},
      {[&] { key.queryDword("BinaryOfFour"); },
       "query dword value (BinaryOfFour) error: wrong type"},
      {[&] { key.queryDword("DwordOfEight"); },
       "query dword value (DwordOfEight) error: wrong size"},
      {[&] { key.queryString("Number"); }, "query string value (Number) error: wrong type"},
      {[&] { key.queryBinary("Text"); }, "query binary value (Text) error: wrong type"},
      {[&] { readOnly.setDword("X", 1); }, "set dword value (X) error: 5"},
      {[&] { readOnly.setString("X", "x"); }, "set string value (X) error: 5"},
      {[&] { readOnly.setBinary("X", {}); }, "set binary value (X) error: 5"},
      {[&] { unbound.enumSubkeys(); }, "enum subkeys (1) error: 6"},
      {[&] { key.deleteValue("Nothing"); }, "delete value (Nothing) error: 2"},
      {[&] { key.deleteSubkey("Missing"); }, "delete key (Missing) error: 2"},
      {[&] { key.deleteSubkey(""); }, "delete key () error: 87"},
      {[&] { key.setString("Bad", "\xff\xfe"); }, "set string value (Bad) error: 1113"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, errorOf(c.call));

  // The throw site is the operation that failed; the code is the system's,
  // 0 for a value of the wrong kind.
  try {
    key.queryDword("Nothing");
    // ADD_FAILURE, unlike FAIL, does not leave the test, so the checks further down still run.
    ADD_FAILURE() << "no error";
  } catch (const RegError& e) {
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, e.code());
    EXPECT_NE(std::string::npos, std::string(e.what()).find(" at RegKey::queryValue(): "))
        << e.what();
  }
  try {
    key.queryString("Number");
    ADD_FAILURE() << "no error";
  } catch (const RegError& e) {
    EXPECT_EQ(0, e.code());
  }

  // The forgiving forms.
  EXPECT_EQ("fallback", key.queryString("Number", "fallback"));
  EXPECT_EQ("fallback", key.queryString("Nothing", "fallback"));
  EXPECT_EQ("t", key.queryString("Text", "fallback"));
  EXPECT_TRUE(HKCU.exists(scratch.path()));
  EXPECT_FALSE(HKCU.exists(missing));
  // Without a key to look under, the answer is false and not an exception.
  EXPECT_FALSE(unbound.exists("Software"));
}

TEST(RegKeyTest, ModifyOpensOnlyWhatExists) {
  ScratchRegistryKey scratch;
  // Modify needs an existing key, where Write would create it.
  EXPECT_EQ("open key (" + scratch.path() + "\\new) error: 2",
            errorOf([&] { HKCU.open(scratch.path() + "\\new", RegKey::Modify); }));
  // The failed open must not have left the key behind.
  EXPECT_FALSE(HKCU.exists(scratch.path() + "\\new"));
  RegKey key = HKCU.open(scratch.path(), RegKey::Modify);
  key.setString("Written", "yes");
  EXPECT_EQ("yes", HKCU.open(scratch.path()).queryString("Written"));
}

TEST(RegKeyTest, EnumeratesSubkeysAndTellsEmptiness) {
  ScratchRegistryKey scratch;
  RegKey key = HKCU.open(scratch.path(), RegKey::Write);
  // A key counts as empty when it has neither values nor subkeys: here a value alone ends that,
  // and at the end of the test subkeys alone do.
  EXPECT_TRUE(key.isEmpty());
  key.setDword("Value", 1);
  EXPECT_FALSE(key.isEmpty());
  key.deleteValue("Value");
  EXPECT_TRUE(key.enumSubkeys().empty());
  // Each temporary RegKey closes its handle at once; the created subkey stays in the registry.
  for (const char* name : {"one", "two", "three"}) key.open(name, RegKey::Write);
  std::vector<std::string> names = key.enumSubkeys();
  // The order of enumeration is not part of what is tested, so the names are sorted first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"one", "three", "two"}), names);
  EXPECT_FALSE(key.isEmpty());
}

TEST(RegKeyTest, EachRootKeepsItsView) {
  // The 32-bit view of the machine's software is Wow6432Node to this 64-bit
  // process; keys opened below a root inherit its view.
  ScratchRegistryKey scratch32(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
  ScratchRegistryKey scratch64(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
  // Cuts the leading "Software\" so that the rest can be put below "Software\Wow6432Node\", where
  // the 64-bit view shows the 32-bit keys.
  const std::string tail32 = scratch32.path().substr(std::string("Software\\").size());
  const std::string tail64 = scratch64.path().substr(std::string("Software\\").size());

  RegKey parent = HKLM32.open(scratch32.path(), RegKey::Write);
  // No view is given here; the child has to take it from its parent.
  RegKey child = parent.open("child", RegKey::Write);
  EXPECT_EQ(static_cast<REGSAM>(KEY_WOW64_32KEY), child.view());
  child.setString("Where", "32");
  // Reads the same key by its Wow6432Node path, which proves where the write landed without
  // relying on the 32-bit view again.
  EXPECT_EQ("32", HKLM64.open("Software\\Wow6432Node\\" + tail32 + "\\child").queryString("Where"));
  EXPECT_FALSE(HKLM64.exists(scratch32.path()));
  EXPECT_FALSE(HKLM.exists(scratch32.path()));  // a 64-bit process's own view is 64-bit

  HKLM64.open(scratch64.path() + "\\child", RegKey::Write).setString("Where", "64");
  EXPECT_EQ("64", HKLM.open(scratch64.path() + "\\child").queryString("Where"));
  EXPECT_FALSE(HKLM32.exists(scratch64.path()));
  EXPECT_FALSE(HKLM64.exists("Software\\Wow6432Node\\" + tail64));

  // Deleting honours the view too.
  parent.deleteSubkey("child");
  EXPECT_FALSE(HKLM64.exists("Software\\Wow6432Node\\" + tail32 + "\\child"));
  // The child in the 64-bit view must survive the deletion made through the 32-bit parent.
  EXPECT_TRUE(HKLM64.exists(scratch64.path() + "\\child"));
}

TEST(RegKeyTest, UserRootsOpenInTheirViews) {
  ScratchRegistryKey scratch;
  // Pointers let the loop use the root objects themselves.
  for (const RegKey* root : {&HKCU32, &HKCU64}) {
    RegKey key = root->open(scratch.path() + "\\view", RegKey::Write);
    EXPECT_EQ(root->view(), key.view());
    key.setDword("Seen", 1);
    // Opens the key again through the same root, so the value must be found in the view it was
    // written to.
    EXPECT_EQ(1u, root->open(scratch.path() + "\\view").queryDword("Seen"));
  }
}

TEST(RegKeyTest, DeletesValuesAndKeys) {
  ScratchRegistryKey scratch;
  RegKey key = HKCU.open(scratch.path(), RegKey::Write);
  key.setDword("Gone", 1);
  key.open("sub", RegKey::Write);
  key.deleteValue("Gone");
  key.deleteSubkey("sub");
  // "query value" again, since queryDword fails in the queryValue it calls.
  EXPECT_EQ("query value (Gone) error: 2", errorOf([&] { key.queryDword("Gone"); }));
  EXPECT_FALSE(key.exists("sub"));
}

TEST(RegKeyTest, OwnedHandlesAreClosedOnce) {
  ScratchRegistryKey scratch;
  RegKey key = HKCU.open(scratch.path());
  // Keeps the raw handle, so that its fate can be followed after the objects change.
  const HKEY first = key.handle();
  RegKey moved(std::move(key));
  EXPECT_EQ(first, moved.handle());
  // The moved-from object gives up both handle and ownership; otherwise two destructors would
  // close the same handle.
  EXPECT_FALSE(key.owned());
  EXPECT_EQ(nullptr, key.handle());

  // Opening another key into the object closes the one it held.
  moved = HKCU.open(scratch.path());
  DWORD values = 0;
  // A query on the old handle must fail now. The new key was opened while the old handle was still
  // open, so the two cannot have the same number and the check cannot hit the new key by chance.
  EXPECT_NE(ERROR_SUCCESS, RegQueryInfoKeyW(first, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, &values, nullptr, nullptr, nullptr, nullptr));
  moved.close();
  EXPECT_FALSE(moved.owned());
  moved.close();  // nothing left to close

  RegKey root = HKCU.open("");  // the root itself, owned through a new handle
  EXPECT_TRUE(root.owned());
  root.close();
  // Closing the owned handle to the root must leave the predefined HKCU usable.
  EXPECT_TRUE(HKCU.exists(scratch.path()));
}

}  // namespace
