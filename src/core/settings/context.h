// One configuration as the entry points hold it, with the path of the
// machine-wide runtime configuration file and the error lines of the last
// load.
#pragma once

#include <string>
#include <vector>

#include "core/settings/config.h"
#include "core/settings/parser.h"

namespace settings_impl {

class ConfigValidator;
class KeyMapper;

// Below the common application data folder.
constexpr char kRuntimeConfigFileSubpath[] = "\\Varkol\\Quor\\quor.settings.cfg";

class Context : public IParserErrorListener {
 public:
  // Names the runtime configuration file below the common application data
  // folder; settings::Exception 200 when there is none.
  Context();
  explicit Context(std::string configFilePath) : configFilePath_(std::move(configFilePath)) {}

  // Records the line, writes "Error reading config file: <text>" to the
  // standard error stream and throws settings::Exception 313, so that a
  // load with stop-on-error ends at the first bad line.
  void onError(const IParserCursor& cursor, const std::string& text) override;

  Config& config() { return config_; }
  const Config& config() const { return config_; }
  const std::string& configFilePath() const { return configFilePath_; }
  // Line indexes from 0, in report order.
  const std::vector<int>& errorLines() const { return errorLines_; }

  // Parses the file or text and merges what it gives into the
  // configuration, its entries winning. Throws settings::Exception: 313
  // when a line was refused (with stop-on-error nothing is merged; without
  // it the good lines are), or the file and text errors. Either way the
  // error lines are those of this load.
  void loadFile(const std::string& path, const ConfigValidator* validator,
                const KeyMapper* keyMapper, bool stopOnError, bool allowKeyWithoutValue);
  void loadText(const std::string& text, const ConfigValidator* validator,
                const KeyMapper* keyMapper, bool stopOnError, bool allowKeyWithoutValue);

  // Writes the configuration to the file, creating its folders; the old
  // file is replaced whole or not at all (settings_files.h).
  void saveFile(const std::string& path) const;

 private:
  void load(PlainTextFileConfigParser& parser, const ConfigValidator* validator,
            const KeyMapper* keyMapper, bool stopOnError, bool allowKeyWithoutValue);

  Config config_;
  std::string configFilePath_;
  std::vector<int> errorLines_;
};

}  // namespace settings_impl
