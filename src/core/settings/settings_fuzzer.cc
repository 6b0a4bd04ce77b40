// Fuzz target for outside input of the settings library: settings text
// through the parser and builder, value conversions, file names and their
// canonical form. Besides crashes it checks that what the library writes
// reads back equal, and that a canonical name is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/base/fuzz_check.h"
#include "core/settings/config_builder.h"
#include "core/settings/file_name.h"
#include "core/settings/parser.h"
#include "core/settings/serializer.h"
#include "core/settings/settings_error.h"
#include "core/settings/utf8.h"
#include "core/settings/validator.h"
#include "core/settings/value.h"

namespace {

using namespace settings_impl;

class CountingListener : public IParserErrorListener {
 public:
  void onError(const IParserCursor&, const std::string& text) override {
    check(text.size() > 2 && text[0] == '"');
  }
};

void convert(const std::string& text) {
  try {
    textToInt(text);
  } catch (const settings::Exception&) {
  }
  try {
    textToDouble(text);
  } catch (const settings::Exception&) {
  }
  try {
    textToBool(text);
  } catch (const settings::Exception&) {
  }
}

void canonicalise(const std::string& path) {
  try {
    const FileName name(path);
    check(!name.components().empty());
    if (!name.hasDrive()) return;  // the rest depends on the current directory
    const FileName canonical = name.canonical();
    check(canonical.isCanonical());
    check(canonical.components()[0] == name.components()[0]);
    for (const std::string& component : canonical.components()) {
      check(component != ".." && component != "." && !component.empty());
    }
    check(FileName(canonical.path()).canonical().path() == canonical.path());
  } catch (const settings::Exception& e) {
    check(e.code() >= 310 && e.code() <= 312);
  }
}

const ConfigValidator& validator() {
  static const std::unique_ptr<ConfigValidator> built = [] {
    ConfigValidatorBuilder builder;
    builder.addFixedValues("B", {{"Enable", 1, 1}, {"Disable", 0, 1}, {"on", 1, 2}});
    builder.addTypeKey("I", kIntegerValue);
    builder.addTypeKey("D", kRealValue);
    builder.addTypeKey("T", kBooleanValue);
    builder.addDirnameKey("P", false);
    builder.setAcceptUnknownKeys(true);
    return builder.build();
  }();
  return *built;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Longer texts only repeat lines; a line longer than the longest file
  // name and a few entries still fit.
  if (size > 512) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const bool flags = size > 0 && (data[0] & 1);

  // Without validator: everything accepted must survive writing and reading.
  try {
    CountingListener listener;
    PlainTextFileConfigParser parser(input);
    parser.setErrorListener(&listener);
    parser.setStopOnError(flags);
    parser.setAllowKeyWithoutValue(true);
    std::unique_ptr<Config> config = parser.parse();
    if (config != nullptr) {
      PlainTextFileConfigParser again(configFileText(*config));
      again.setAllowKeyWithoutValue(true);
      std::unique_ptr<Config> reread = again.parse();
      check(reread != nullptr && configsEqual(*config, *reread));
      // The first values through the conversions: each costs up to three
      // throws, and more of them only repeat what the first ones reach.
      int converted = 0;
      for (const std::string& key : config->keys()) {
        if (converted == 8) break;
        if (config->hasValue(key)) {
          convert(config->getString(key));
          ++converted;
        }
      }
    }
  } catch (const settings::Exception& e) {
    check(e.code() == settings::kFileContentNotUtf8 &&
          (!isValidUtf8(input) || input.find('\0') != std::string::npos));
  }

  // With validator and stop-on-error as the flag says.
  try {
    PlainTextFileConfigParser parser(input);
    parser.setValidator(&validator());
    parser.setStopOnError(flags);
    parser.parse();
  } catch (const settings::Exception& e) {
    check(e.code() == settings::kFileContentNotUtf8);
  }

  // The first lines as paths; each one costs a name or a throw, and more of
  // them only repeat what the first ones reach.
  std::size_t begin = 0;
  for (int line = 0; line < 4 && begin <= input.size(); ++line) {
    std::size_t end = input.find('\n', begin);
    if (end == std::string::npos) end = input.size();
    canonicalise(input.substr(begin, end - begin));
    begin = end + 1;
  }
  return 0;
}
