#include "core/settings/context.h"

#include <climits>
#include <cstdio>

#include "core/settings/file_name.h"
#include "core/settings/serializer.h"
#include "core/settings/settings_error.h"
#include "core/settings/settings_files.h"

namespace settings_impl {

Context::Context() : configFilePath_(files::commonAppDataFolder() + kRuntimeConfigFileSubpath) {}

void Context::onError(const IParserCursor& cursor, const std::string& text) {
  // A cursor of another kind has no line to record, but the error is still printed and thrown.
  const auto* position = dynamic_cast<const PlainTextFileConfigParser::Cursor*>(&cursor);
  if (position != nullptr) {
    errorLines_.push_back(static_cast<int>(std::min<unsigned>(position->line(), INT_MAX)));
  }
  // C stdio: the C++ standard streams would add their start-up and locale
  // machinery to the program for this one line.
  std::fprintf(stderr, "Error reading config file: %s\n", text.c_str());
  SETTINGS_THROW(settings::kTextHadErrors);
}

void Context::loadFile(const std::string& path, const ConfigValidator* validator,
                       const KeyMapper* keyMapper, bool stopOnError, bool allowKeyWithoutValue) {
  // Cleared before the name is checked, so a refused name leaves no lines of an earlier load
  // behind.
  errorLines_.clear();
  PlainTextFileConfigParser parser(FileName(path).canonical());
  load(parser, validator, keyMapper, stopOnError, allowKeyWithoutValue);
}

void Context::loadText(const std::string& text, const ConfigValidator* validator,
                       const KeyMapper* keyMapper, bool stopOnError, bool allowKeyWithoutValue) {
  errorLines_.clear();
  PlainTextFileConfigParser parser(text);
  load(parser, validator, keyMapper, stopOnError, allowKeyWithoutValue);
}

void Context::load(PlainTextFileConfigParser& parser, const ConfigValidator* validator,
                   const KeyMapper* keyMapper, bool stopOnError, bool allowKeyWithoutValue) {
  parser.setErrorListener(this);
  parser.setValidator(validator);
  parser.setKeyMapper(keyMapper);
  parser.setStopOnError(stopOnError);
  parser.setAllowKeyWithoutValue(allowKeyWithoutValue);
  std::unique_ptr<Config> parsed = parser.parse();
  if (parsed != nullptr) config_.merge(*parsed);
  if (parsed == nullptr || !errorLines_.empty()) SETTINGS_THROW(settings::kTextHadErrors);
}

void Context::saveFile(const std::string& path) const {
  const FileName name = FileName(path).canonical();
  // The text is complete before the disk is touched, and the folders must exist before the file is
  // replaced.
  const std::string bytes = configFileText(config_);
  createParentDirectories(name);
  files::replaceFile(name, bytes);
}

}  // namespace settings_impl
