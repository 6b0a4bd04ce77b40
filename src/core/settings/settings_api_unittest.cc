/*
 * Exercises the library through its function table, the way a caller does: contexts are created,
 * loaded, changed and saved through it, and the checks look at result codes and at what can be
 * read back. Small helpers turn calls with out-parameters into values that fit one comparison. The
 * first group of tests works on texts in memory, the second on real files in a temporary folder of
 * each test's own. The last test runs only when an environment variable tells it the file size
 * limit it is under.
 */
#include "core/settings/settings_api.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::ScopedTempDir;
using test_support::writeFile;

// The table is a static inside settingsApi(), so it is ready even though this reference is set up
// before main runs.
const settings::SettingsApi& api = settings::settingsApi();

// Gives the context back through the table, also when a failed ASSERT leaves the test early. A
// plain delete would not do, as Context is only declared here, not defined.
struct ContextDeleter {
  void operator()(settings::Context* context) const { api.destroyContext(context); }
};
using ContextPtr = std::unique_ptr<settings::Context, ContextDeleter>;

ContextPtr newContext() { return ContextPtr(api.createContext()); }

// A failure comes back as text, such as "code 301", so one EXPECT_EQ covers result and content.
// `text` is read only on success, because it is still null otherwise.
std::string stringOf(settings::Context* context, const char* key) {
  const char* text = nullptr;
  const int result = api.getString(context, key, &text);
  return result == 0 ? std::string(text) : "code " + std::to_string(result);
}

std::vector<int> errorLinesOf(settings::Context* context) {
  const int* lines = nullptr;
  // A value the call has to overwrite: if it wrote nothing, lines would be null beside a count of
  // 99 and the check below would fail.
  std::size_t count = 99;
  EXPECT_EQ(0, api.getErrorLines(context, &lines, &count));
  // Null and 0 must come together: neither a pointer without lines nor lines without a pointer.
  EXPECT_EQ(count == 0, lines == nullptr);
  // With null and 0 both ends of the range are null, which gives an empty vector.
  return std::vector<int>(lines, lines + count);
}

std::vector<std::string> keysOf(settings::Context* context) {
  std::vector<std::string> keys;
  // The lambda captures nothing, because only then does it convert to the plain function pointer
  // KeyFunction; the vector travels through `user` instead.
  EXPECT_EQ(0, api.forEachKey(
                   context,
                   [](settings::Context*, std::size_t, std::size_t, const char* key, void* user) {
                     static_cast<std::vector<std::string>*>(user)->push_back(key);
                   },
                   &keys));
  return keys;
}

// directory_iterator promises no order, so the tests compare folders holding one name, or just the
// number of names.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::u8path(folder))) {
    // u8string() gives a std::string up to C++17; from C++20 on it is a std::u8string, which would
    // not fit this vector.
    names.push_back(entry.path().filename().u8string());
  }
  return names;
}

TEST(SettingsApiTest, NullArgumentsGive300) {
  ContextPtr context = newContext();
  settings::Context* c = context.get();
  // A real builder and a real list, so that a 300 below comes from the other argument being null.
  settings::ValidatorBuilder* builder = api.createValidatorBuilder();
  settings::KeyMapList* list = api.createKeyMapList();
  const char* text = nullptr;
  const int* lines = nullptr;
  std::size_t count = 0;
  bool flag = false;
  int number = 0;
  double real = 0;
  // Goes in with a count of 0 beside a null key, and with a count of 1 to reach the check of the
  // elements' own texts.
  const settings::FixedValue nullText[] = {{nullptr, 1, 1}};
  // The calls run while the array is filled. Each has a required pointer missing and is turned
  // away before its work starts, so the shared objects stay unchanged from one call to the next.
  const int results[] = {
      api.getConfigFilePath(nullptr, &text),
      api.getConfigFilePath(c, nullptr),
      api.loadFile(nullptr, "x", nullptr, nullptr, true, false),
      api.loadFile(c, nullptr, nullptr, nullptr, true, false),
      api.loadText(nullptr, "x=1", nullptr, nullptr, true, false),
      api.loadText(c, nullptr, nullptr, nullptr, true, false),
      api.mergeContext(nullptr, c),
      api.mergeContext(c, nullptr),
      api.getErrorLines(nullptr, &lines, &count),
      api.getErrorLines(c, nullptr, &count),
      api.getErrorLines(c, &lines, nullptr),
      api.saveFile(nullptr, "x"),
      api.saveFile(c, nullptr),
      api.isEmpty(nullptr, &flag),
      api.isEmpty(c, nullptr),
      api.equals(nullptr, c, &flag),
      api.equals(c, nullptr, &flag),
      api.equals(c, c, nullptr),
      api.forEachKey(
          nullptr, [](settings::Context*, std::size_t, std::size_t, const char*, void*) {},
          nullptr),
      api.forEachKey(c, nullptr, nullptr),
      api.getString(nullptr, "k", &text),
      api.getString(c, nullptr, &text),
      api.getString(c, "k", nullptr),
      api.getBool(c, nullptr, &flag),
      api.getBool(c, "k", nullptr),
      api.getInt(c, nullptr, &number),
      api.getInt(c, "k", nullptr),
      api.getDouble(c, nullptr, &real),
      api.getDouble(c, "k", nullptr),
      api.removeKey(nullptr, "k"),
      api.removeKey(c, nullptr),
      api.destroyValidator(nullptr),
      api.destroyValidatorBuilder(nullptr),
      api.buildValidator(nullptr, nullptr),
      api.buildValidator(builder, nullptr),
      api.addStringKey(builder, nullptr),
      api.addIntKey(nullptr, "k"),
      api.addBoolKey(builder, nullptr),
      api.addDoubleKey(builder, nullptr),
      api.setAcceptUnknownKeys(nullptr, true),
      api.addFixedValues(builder, "k", nullptr, 0),
      api.addFixedValues(builder, nullptr, nullText, 0),
      api.addFixedValues(builder, "k", nullText, 1),
      api.addDirnameKey(builder, nullptr, false),
      api.destroyKeyMapper(nullptr),
      api.destroyKeyMapList(nullptr),
      api.buildKeyMapper(list, nullptr),
      api.addKeyMapping(list, nullptr, "b", false),
      api.addKeyMapping(list, "a", nullptr, false),
  };
  for (std::size_t i = 0; i < sizeof results / sizeof results[0]; ++i) {
    // The number in the message is the place in the list above, from 0: "call 6" is mergeContext
    // without a target.
    EXPECT_EQ(300, results[i]) << "call " << i;
  }
  // The exception among the destroy functions: null is a success here.
  EXPECT_EQ(0, api.destroyContext(nullptr));
  // No smart pointer holds these two. The checks above are EXPECTs, which do not leave the test,
  // so this point is reached even after a failure.
  api.destroyValidatorBuilder(builder);
  api.destroyKeyMapList(list);
}

TEST(SettingsApiTest, RuntimeConfigFilePath) {
  ContextPtr context = newContext();
  const char* path = nullptr;
  ASSERT_EQ(0, api.getConfigFilePath(context.get(), &path));
  const std::string text = path;
  // The folder in front of this depends on the machine, so only the end of the path is compared.
  const std::string tail = "\\Varkol\\Quor\\quor.settings.cfg";
  // The sizes are unsigned: with a path shorter than the tail, the subtraction below would wrap
  // around and substr would throw.
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
}

TEST(SettingsApiTest, LoadsMergeLaterEntriesWin) {
  ContextPtr context = newContext();
  bool empty = false;
  EXPECT_EQ(0, api.isEmpty(context.get(), &empty));
  EXPECT_TRUE(empty);
  EXPECT_EQ(0, api.loadText(context.get(), "a=1\nb=2", nullptr, nullptr, true, false));
  // "b" is there already and changes from 2 to 20, while "a" is not mentioned and stays. The last
  // flag is true because "/s" has no value.
  EXPECT_EQ(0, api.loadText(context.get(), "b=20\n/s", nullptr, nullptr, true, true));
  // Keys come out in key order, not in the order they were loaded, so "/s" stands before "a".
  EXPECT_EQ((std::vector<std::string>{"/s", "a", "b"}), keysOf(context.get()));
  EXPECT_EQ("1", stringOf(context.get(), "a"));
  EXPECT_EQ("20", stringOf(context.get(), "b"));
  EXPECT_EQ(0, api.isEmpty(context.get(), &empty));
  EXPECT_FALSE(empty);
}

TEST(SettingsApiTest, RefusedLinesAndStopOnError) {
  ContextPtr context = newContext();
  // An entry from before, to show that the failed load below neither removes it nor adds to it.
  ASSERT_EQ(0, api.loadText(context.get(), "keep=1", nullptr, nullptr, true, false));

  // With stop-on-error the load ends at the first bad line and changes nothing.
  EXPECT_EQ(313,
            api.loadText(context.get(), "a=1\n\nword\n=x\nb=2", nullptr, nullptr, true, false));
  EXPECT_EQ((std::vector<int>{2}), errorLinesOf(context.get()));
  EXPECT_EQ((std::vector<std::string>{"keep"}), keysOf(context.get()));

  // Without it every bad line is recorded and the good ones are merged.
  EXPECT_EQ(313,
            api.loadText(context.get(), "a=1\n\nword\n=x\nb=2", nullptr, nullptr, false, false));
  EXPECT_EQ((std::vector<int>{2, 3}), errorLinesOf(context.get()));
  // The result is 313 all the same, so that code alone does not tell whether entries were merged;
  // that depends on stopOnError.
  EXPECT_EQ((std::vector<std::string>{"a", "b", "keep"}), keysOf(context.get()));

  // The next load starts a new list, also when it fails otherwise.
  EXPECT_EQ(0, api.loadText(context.get(), "c=3", nullptr, nullptr, true, false));
  EXPECT_TRUE(errorLinesOf(context.get()).empty());
  // Leaves a refused line in the list. The load after it fails with 314 for the text as a whole,
  // and the list must then be empty, not still hold this line.
  EXPECT_EQ(313, api.loadText(context.get(), "x", nullptr, nullptr, true, false));
  EXPECT_EQ(314, api.loadText(context.get(), "k=\xC3", nullptr, nullptr, true, false));
  EXPECT_TRUE(errorLinesOf(context.get()).empty());
}

TEST(SettingsApiTest, ValidatorAndKeyMapperThroughTheTable) {
  settings::ValidatorBuilder* builder = api.createValidatorBuilder();
  ASSERT_NE(nullptr, builder);
  // Flags of 1 set bit 0, the exact match, so "Enable" is accepted and "enable" is refused further
  // down. Bit 1 is not set, so the entry keeps the text that was read.
  const settings::FixedValue onOff[] = {
      {"Enable", 1, 1}, {"Disable", 0, 1}, {"1", 1, 1}, {"0", 0, 1}};
  ASSERT_EQ(0, api.addFixedValues(builder, "INSTALL_SILENT", onOff, 4));
  ASSERT_EQ(0, api.addIntKey(builder, "/lang"));
  ASSERT_EQ(0, api.addBoolKey(builder, "FLAG"));
  ASSERT_EQ(0, api.addDoubleKey(builder, "RATE"));
  ASSERT_EQ(0, api.addStringKey(builder, "INSTALLDIR"));
  // The same key as in the call before. The refusal of "relative\\path" below shows that the
  // folder rule applies to it.
  ASSERT_EQ(0, api.addDirnameKey(builder, "INSTALLDIR", false));
  // Without this, the line "unknown=1" below would not be sure to be refused.
  ASSERT_EQ(0, api.setAcceptUnknownKeys(builder, false));
  settings::Validator* validator = nullptr;
  ASSERT_EQ(0, api.buildValidator(builder, &validator));
  // Destroyed before the validator is first used: what was built does not need its builder any
  // more. The list and the mapper below are treated the same way.
  ASSERT_EQ(0, api.destroyValidatorBuilder(builder));

  settings::KeyMapList* list = api.createKeyMapList();
  ASSERT_NE(nullptr, list);
  for (const char* key : {"INSTALL_SILENT", "/lang", "FLAG", "RATE", "INSTALLDIR"}) {
    // Mapped to itself with letter case ignored, so that "/LANG" and "rate" in the text are stored
    // as "/lang" and "RATE".
    ASSERT_EQ(0, api.addKeyMapping(list, key, key, false));
  }
  settings::KeyMapper* mapper = nullptr;
  ASSERT_EQ(0, api.buildKeyMapper(list, &mapper));
  ASSERT_EQ(0, api.destroyKeyMapList(list));

  ContextPtr context = newContext();
  settings::Context* c = context.get();
  EXPECT_EQ(0, api.loadText(c,
                            "install_silent=Enable\n/LANG=0x409\nflag=yes\nrate=2.5\n"
                            "installdir=C:\\x\n",
                            validator, mapper, true, false));
  int number = 0;
  bool flag = false;
  double real = 0;
  // A fixed value is read as its number: "Enable" gives the 1 from the array above.
  EXPECT_EQ(0, api.getInt(c, "INSTALL_SILENT", &number));
  EXPECT_EQ(1, number);
  EXPECT_EQ(0, api.getInt(c, "/lang", &number));
  // The text "0x409" was read as hexadecimal, which makes 1033.
  EXPECT_EQ(0x409, number);
  // "yes" counts as true for a key added with addBoolKey.
  EXPECT_EQ(0, api.getBool(c, "FLAG", &flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(0, api.getDouble(c, "RATE", &real));
  EXPECT_DOUBLE_EQ(2.5, real);
  EXPECT_EQ("C:\\x", stringOf(c, "INSTALLDIR"));
  // Getters of another type, and refused lines.
  EXPECT_EQ(301, api.getBool(c, "INSTALL_SILENT", &flag));
  // The validator fixed the type when the line was loaded, and the getter does not turn an integer
  // into a double. This 301 is the getter's own result; a line the parser refuses makes the load
  // return 313.
  EXPECT_EQ(301, api.getDouble(c, "/lang", &real));
  EXPECT_EQ(313, api.loadText(c, "INSTALL_SILENT=enable", validator, mapper, true, false));
  EXPECT_EQ(313, api.loadText(c, "unknown=1", validator, mapper, true, false));
  EXPECT_EQ(313, api.loadText(c, "INSTALLDIR=relative\\path", validator, mapper, true, false));
  // `number` still holds 0x409 from above, so a 1 proves that it was read anew and that the three
  // refused loads left the entry alone.
  EXPECT_EQ(1, [&] {
    api.getInt(c, "INSTALL_SILENT", &number);
    return number;
  }());

  // The context lives until the end of the test, after these two are gone. Loading just borrowed
  // them, and they were the test's to destroy.
  EXPECT_EQ(0, api.destroyValidator(validator));
  EXPECT_EQ(0, api.destroyKeyMapper(mapper));
}

TEST(SettingsApiTest, KeysWithoutValueAndRemoval) {
  ContextPtr context = newContext();
  settings::Context* c = context.get();
  ASSERT_EQ(0, api.loadText(c, "/s\nk=0\n", nullptr, nullptr, true, true));
  bool flag = false;
  // A key without value answers differently by type: true as a bool, but 301 as text or as a
  // number.
  EXPECT_EQ(0, api.getBool(c, "/s", &flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ("code 301", stringOf(c, "/s"));
  // A mark that shows whether a failed call writes to its out-parameter.
  int number = 5;
  EXPECT_EQ(301, api.getInt(c, "/s", &number));
  EXPECT_EQ(5, number);  // untouched on failure
  // 303 says that the key is not there, while 301 above says that it is there without a usable
  // value.
  EXPECT_EQ(303, api.getBool(c, "missing", &flag));
  // No validator was given, so "0" has no type of its own and is read as a bool on request.
  EXPECT_EQ(0, api.getBool(c, "k", &flag));
  EXPECT_FALSE(flag);

  EXPECT_EQ(303, api.removeKey(c, "missing"));
  // A failed removal must not take anything else with it.
  EXPECT_EQ((std::vector<std::string>{"/s", "k"}), keysOf(c));
  EXPECT_EQ(0, api.removeKey(c, "/s"));
  EXPECT_EQ((std::vector<std::string>{"k"}), keysOf(c));
}

TEST(SettingsApiTest, ForEachKeyGivesCountAndIndex) {
  ContextPtr context = newContext();
  // Loaded as b, a, c but expected below as a, b, c, so the order of the calls cannot come from
  // the text.
  ASSERT_EQ(0, api.loadText(context.get(), "b=2\na=1\nc", nullptr, nullptr, true, true));
  // Collects what the function sees. It is reached through the `user` pointer, since a lambda
  // turned into a function pointer cannot capture locals.
  struct Seen {
    settings::Context* context = nullptr;
    std::string calls;
  } seen;
  ASSERT_EQ(0, api.forEachKey(
                   context.get(),
                   [](settings::Context* c, std::size_t count, std::size_t index, const char* key,
                      void* user) {
                     auto* s = static_cast<Seen*>(user);
                     s->context = c;
                     s->calls +=
                         std::to_string(index) + "/" + std::to_string(count) + " " + key + ";";
                     // The function may change the context.
                     api.removeKey(c, key);
                   },
                   &seen));
  EXPECT_EQ(context.get(), seen.context);
  // The function removes its key in each call, and still the count stays 3 and no key is skipped:
  // the walk goes over a copy made at the start. That copy also keeps `key` readable after its
  // entry is gone.
  EXPECT_EQ("0/3 a;1/3 b;2/3 c;", seen.calls);
  EXPECT_TRUE(keysOf(context.get()).empty());
}

TEST(SettingsApiTest, MergeAndEquals) {
  ContextPtr first = newContext();
  ContextPtr second = newContext();
  ASSERT_EQ(0, api.loadText(first.get(), "a=1\nb=2\nk", nullptr, nullptr, true, true));
  // The same keys in another order and with another "b", so "b" alone makes the two differ before
  // the merge.
  ASSERT_EQ(0, api.loadText(second.get(), "b=3\nk\na=1", nullptr, nullptr, true, true));
  // Starts as the opposite of the expected answer, so a call that writes nothing is noticed.
  bool equal = true;
  EXPECT_EQ(0, api.equals(first.get(), second.get(), &equal));
  EXPECT_FALSE(equal);
  EXPECT_EQ(0, api.equals(first.get(), first.get(), &equal));
  EXPECT_TRUE(equal);
  // The source's "b=3" replaces "b=2" in the first context, after which both hold the same
  // entries.
  EXPECT_EQ(0, api.mergeContext(first.get(), second.get()));
  EXPECT_EQ("3", stringOf(first.get(), "b"));
  EXPECT_EQ(0, api.equals(first.get(), second.get(), &equal));
  EXPECT_TRUE(equal);
  // A key without value never equals an empty value.
  ASSERT_EQ(0, api.loadText(second.get(), "k=", nullptr, nullptr, true, false));
  // The load above gave the bare "k" of the second context an empty value, while the first still
  // has it without one.
  EXPECT_EQ(0, api.equals(first.get(), second.get(), &equal));
  EXPECT_FALSE(equal);
}

// Files, through the system's file calls.

TEST(SettingsApiFileTest, SizeLimitIsOneMebibyte) {
  ScopedTempDir dir;
  // Two characters for "k=", 1021 for the value and one for the break.
  const std::string line = "k=" + std::string(1021, 'v') + "\n";  // 1024 bytes
  std::string text;
  for (int i = 0; i < 1024; ++i) text += line;  // 1,048,576 bytes
  ASSERT_EQ(1048576u, text.size());
  writeFile(dir.file("limit.cfg"), text);
  // One byte less takes away just the last line break. The last line still counts, as the end of
  // the text ends it too.
  writeFile(dir.file("below.cfg"), text.substr(0, text.size() - 1));

  ContextPtr context = newContext();
  // A file of exactly 1,048,576 bytes is already refused, so the limit is the first size that does
  // not load.
  EXPECT_EQ(315, api.loadFile(context.get(), dir.file("limit.cfg").c_str(), nullptr, nullptr, true,
                              false));
  EXPECT_TRUE(keysOf(context.get()).empty());
  EXPECT_EQ(
      0, api.loadFile(context.get(), dir.file("below.cfg").c_str(), nullptr, nullptr, true, false));
  // All 1024 lines have the same key, so a single entry remains, and its value has the full
  // length.
  EXPECT_EQ(std::string(1021, 'v'), stringOf(context.get(), "k"));
}

// Separate codes tell the causes apart: 310 to 312 for the path itself, 304 for a file that cannot
// be opened, 314 for its bytes and 313 for its lines.
TEST(SettingsApiFileTest, ReadFailures) {
  ScopedTempDir dir;
  writeFile(dir.file("bad.cfg"), "a=1\nb=\xC3\n");
  writeFile(dir.file("lines.cfg"), "a=1\n# comment\nbad line\n");
  ContextPtr context = newContext();
  settings::Context* c = context.get();
  EXPECT_EQ(314, api.loadFile(c, dir.file("bad.cfg").c_str(), nullptr, nullptr, true, false));
  EXPECT_EQ(304, api.loadFile(c, dir.file("missing.cfg").c_str(), nullptr, nullptr, true, false));
  // A folder in place of a file gives the same code as a file that is not there.
  EXPECT_EQ(304, api.loadFile(c, dir.path().c_str(), nullptr, nullptr, true, false));
  // The file does not exist either, but the length of the path decides: 310 and not 304.
  EXPECT_EQ(310, api.loadFile(c, (dir.path() + "/" + std::string(260, 'x')).c_str(), nullptr,
                              nullptr, true, false));
  EXPECT_EQ(311, api.loadFile(c, "C:\\..\\x.cfg", nullptr, nullptr, true, false));
  EXPECT_EQ(311, api.loadFile(c, "", nullptr, nullptr, true, false));
  // The path is invalid UTF-8 here, not the content, hence 312 where bad.cfg gave 314.
  EXPECT_EQ(312, api.loadFile(c, "\xC3", nullptr, nullptr, true, false));
  EXPECT_EQ(313, api.loadFile(c, dir.file("lines.cfg").c_str(), nullptr, nullptr, true, false));
  EXPECT_EQ((std::vector<int>{2}), errorLinesOf(c));
  // One context took all these failures, and not even the good "a=1" of two of the files was kept.
  EXPECT_TRUE(keysOf(c).empty());
}

TEST(SettingsApiFileTest, ByteOrderMarkIsSkippedAndNulIsRefused) {
  ScopedTempDir dir;
  writeFile(dir.file("bom.cfg"),
            "\xEF\xBB\xBF"
            "INSTALL_SILENT=Enable\r\nk=1\r\n");
  writeFile(dir.file("bom-only.cfg"), "\xEF\xBB\xBF");
  // A NUL would cut the value short at it, and ends no line.
  static const char kNul[] = "a=1\nINSTALLDIR=C:\\Quor\0\\x\n";
  // The size keeps the NUL inside the text and leaves out the one that ends the literal. Without a
  // size, the string would stop at the inner NUL and the file would hold nothing to refuse.
  writeFile(dir.file("zero-byte.cfg"), std::string(kNul, sizeof kNul - 1));
  writeFile(dir.file("mark-later.cfg"), "k=\xEF\xBB\xBFv\n");

  ContextPtr context = newContext();
  settings::Context* c = context.get();
  ASSERT_EQ(0, api.loadFile(c, dir.file("bom.cfg").c_str(), nullptr, nullptr, true, false));
  // The first key comes without the mark. The line parser by itself would make the mark part of
  // the key, so it has to be skipped when the file is loaded.
  EXPECT_EQ((std::vector<std::string>{"INSTALL_SILENT", "k"}), keysOf(c));
  EXPECT_EQ("Enable", stringOf(c, "INSTALL_SILENT"));

  ContextPtr empty = newContext();
  // Nothing is left after the mark, which counts as a file without entries and not as an error.
  EXPECT_EQ(0, api.loadFile(empty.get(), dir.file("bom-only.cfg").c_str(), nullptr, nullptr, true,
                            false));
  EXPECT_TRUE(keysOf(empty.get()).empty());

  ContextPtr refused = newContext();
  EXPECT_EQ(
      314, api.loadFile(refused.get(), dir.file("zero-byte.cfg").c_str(), nullptr, nullptr, true, false));
  // The good "a=1" before the NUL is not merged either: the file is refused as a whole.
  EXPECT_TRUE(keysOf(refused.get()).empty());

  // Only a mark before the first line is skipped.
  ContextPtr later = newContext();
  ASSERT_EQ(0, api.loadFile(later.get(), dir.file("mark-later.cfg").c_str(), nullptr, nullptr, true,
                            false));
  EXPECT_EQ("\xEF\xBB\xBFv", stringOf(later.get(), "k"));
}

TEST(SettingsApiFileTest, SaveCreatesFoldersAndWritesLinesWithCrLf) {
  ScopedTempDir dir;
  // Neither of the two folders exists yet, so saving has to create both levels.
  const std::string path = dir.path() + "/Varkol/Quor/quor.settings.cfg";
  ContextPtr context = newContext();
  ASSERT_EQ(0, api.loadText(context.get(), "b=2\n/s\na = x = y", nullptr, nullptr, true, true));
  ASSERT_EQ(0, api.saveFile(context.get(), path.c_str()));
  // Written in key order. The blanks around the first "=" were dropped on loading, those inside
  // the value were kept: "a = x = y" becomes "a=x = y".
  EXPECT_EQ("/s\r\na=x = y\r\nb=2\r\n", readFile(path));
  // The target's name alone: saving leaves no helper file behind in the folder.
  EXPECT_EQ((std::vector<std::string>{"quor.settings.cfg"}), filesIn(dir.path() + "/Varkol/Quor"));

  // What was written reads back equal.
  ContextPtr again = newContext();
  // The last flag has to be true, or the bare "/s" line would be refused and the load would give
  // 313.
  ASSERT_EQ(0, api.loadFile(again.get(), path.c_str(), nullptr, nullptr, true, true));
  bool equal = false;
  EXPECT_EQ(0, api.equals(context.get(), again.get(), &equal));
  EXPECT_TRUE(equal);
}

TEST(SettingsApiFileTest, SaveReplacesAnExistingFileWhole) {
  ScopedTempDir dir;
  const std::string path = dir.file("quor.settings.cfg");
  // Far longer than what is written next, so that writing over the start without cutting the rest
  // would leave a tail of "o" characters.
  writeFile(path, "OLD=" + std::string(5000, 'o') + "\r\n");
  ContextPtr context = newContext();
  ASSERT_EQ(0, api.loadText(context.get(), "AUTO_UPDATE=Disable", nullptr, nullptr, true, false));
  ASSERT_EQ(0, api.saveFile(context.get(), path.c_str()));
  EXPECT_EQ("AUTO_UPDATE=Disable\r\n", readFile(path));
  // An empty configuration is written as one space.
  ContextPtr empty = newContext();
  ASSERT_EQ(0, api.saveFile(empty.get(), path.c_str()));
  EXPECT_EQ(" ", readFile(path));
  // Holds after two saves over the same name: no second file has gathered beside it.
  EXPECT_EQ((std::vector<std::string>{"quor.settings.cfg"}), filesIn(dir.path()));
}

TEST(SettingsApiFileTest, SaveFailuresKeepTheOldFile) {
  ScopedTempDir dir;
  // Takes the name that the paths below use as a folder.
  writeFile(dir.file("plain"), "a file where a folder should be");
  ContextPtr context = newContext();
  ASSERT_EQ(0, api.loadText(context.get(), "k=v", nullptr, nullptr, true, false));
  // A file where the file's own folder should be is in the way of the file
  // itself; deeper down it is in the way of a folder that cannot be made.
  EXPECT_EQ(304, api.saveFile(context.get(), (dir.path() + "/plain/x.cfg").c_str()));
  EXPECT_EQ(311, api.saveFile(context.get(), (dir.path() + "/plain/sub/x.cfg").c_str()));
  // Saving has the same limit on the path's length as loading, and the same code for it.
  EXPECT_EQ(310, api.saveFile(context.get(), (dir.path() + "/" + std::string(260, 'x')).c_str()));
  EXPECT_EQ(311, api.saveFile(context.get(), "C:\\..\\x.cfg"));
  // The target is a folder: nothing is written, nothing is left behind.
  fs::create_directory(fs::u8path(dir.file("folder.cfg")));
  // Just failure is asked for, not a certain code; what matters is that the folder and its
  // surroundings stay as they were.
  EXPECT_NE(0, api.saveFile(context.get(), dir.file("folder.cfg").c_str()));
  EXPECT_TRUE(fs::is_directory(fs::u8path(dir.file("folder.cfg"))));
  // The two are "plain" and "folder.cfg", so the failed saves left no file of their own.
  EXPECT_EQ(2u, filesIn(dir.path()).size());
}

// Run by the test "settings_unittests.write_failure", which limits the size
// of the files this process may write to QUOR_TEST_FILE_SIZE_LIMIT bytes, so
// that writing a larger file fails part way, as on a full disk.
TEST(SettingsApiFileTest, FailedWriteLeavesTheOldFileAsItWas) {
  const char* limitText = std::getenv("QUOR_TEST_FILE_SIZE_LIMIT");
  // GTEST_SKIP leaves the test here, so an ordinary run reports it as skipped and not as passed.
  if (limitText == nullptr) GTEST_SKIP() << "runs under a file size limit only";
  const std::size_t limit = std::strtoul(limitText, nullptr, 10);

  ScopedTempDir dir;
  const std::string path = dir.file("quor.settings.cfg");
  // writeFile runs in the same process and under the same limit, so this text must fit below it.
  const std::string old = "AUTO_UPDATE=Enable\r\nINSTALL_SILENT=Disable\r\n";
  writeFile(path, old);
  ContextPtr context = newContext();
  // At least 1004 bytes over the limit, counting "BIG=" but not the line break, so the write
  // cannot finish.
  const std::string big = "BIG=" + std::string(limit + 1000, 'b');
  ASSERT_EQ(0, api.loadText(context.get(), big.c_str(), nullptr, nullptr, true, false));

  EXPECT_EQ(306, api.saveFile(context.get(), path.c_str()));
  // The old text must be whole: a save that emptied or overwrote the file in place would already
  // have lost it by the time the write fails.
  EXPECT_EQ(old, readFile(path));
  // The part that did get written must not stay behind under another name.
  EXPECT_EQ((std::vector<std::string>{"quor.settings.cfg"}), filesIn(dir.path()));

  // A new file that cannot be written whole is not left behind either.
  EXPECT_EQ(306, api.saveFile(context.get(), dir.file("new.cfg").c_str()));
  EXPECT_EQ((std::vector<std::string>{"quor.settings.cfg"}), filesIn(dir.path()));
}

}  // namespace
