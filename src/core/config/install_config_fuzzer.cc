// Fuzzes the command-line import and the runtime configuration file: the
// input is the file's content, then the arguments, split at NUL bytes. Each
// accepted configuration must give a CMDLINE that the installer reads back
// as exactly one property per value passed, and an MSI_CMDLINE of exactly one
// switch or property per installer-switch argument.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "core/base/log.h"
#include "core/config/install_config.h"
#include "core/config/install_config_keys.h"

namespace {

class FuzzPlatform : public install_config::ConfigPlatform, public install_config::MessageSink {
 public:
  explicit FuzzPlatform(std::string runtime) : runtime_(std::move(runtime)) {}
  bool splitCommandLine(const std::u16string&, std::vector<std::string>&) override { return false; }
  std::string loadString(unsigned) override { return "%s %s"; }
  void showErrorBox(const std::string&, const std::string&) override {}
  int readRuntimeConfigFile(const std::string&, std::string& bytes) override {
    bytes = runtime_;
    return 0;
  }
  bool canOpenForReading(const std::string&) override { return false; }
  bool deleteFile(const std::string&) override { return true; }

 private:
  std::string runtime_;
};

// The properties of an installer command line as the installer reads them:
// blank-separated, double quotes enclose blanks, and a doubled quote inside
// them is one quote.
std::vector<std::string> splitProperties(const std::string& text) {
  std::vector<std::string> tokens;
  bool inToken = false;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      inToken = false;
      continue;
    }
    if (!inToken) {
      inToken = true;
      tokens.emplace_back();
    }
    if (c == '"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        tokens.back() += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      continue;
    }
    tokens.back() += c;
  }
  return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::cerr.rdbuf(nullptr);  // the settings library reports refused lines there
  // The dumps of the configurations are INFO records, four per input; the
  // records of refused input (WARNING and ERROR) are still built.
  processLogSink().threshold = static_cast<int>(LogLevel::Warning);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Each argument is loaded up to three times over: a dozen of them, and
  // room for one path at the file-name limit (260 bytes), reach every rule.
  constexpr std::size_t kMaxArguments = 12;
  if (size > 384) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = input.find('\0', start);
    pieces.push_back(input.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (pieces.size() > 1 + kMaxArguments) return 0;
  FuzzPlatform platform(pieces[0]);
  pieces[0] = "quor-setup.exe";
  install_config::InstallConfigData config(platform, platform, "C:\\fuzz\\quor.settings.cfg");
  if (config.loadArguments(pieces) != 0) return 0;

  config.isSilent();
  // The table a dump shows, once.
  (void)install_config::configTableText("fuzz", config.workingConfig().lookup());
  // An administrator may set CMDLINE and MSI_CMDLINE themselves, as raw
  // installer text: only what the launcher builds is checked.
  std::string lower = input;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("cmdline") != std::string::npos) return 0;
  if (config.isPresent("CMDLINE")) {
    // Every property read back names an installer property, in descriptor
    // order, with exactly the value the configuration holds: no value can
    // add a property or cut another short.
    const std::string cmdline = config.getStringAt(install_config::kCmdLine);
    const auto& descriptors = install_config::keyDescriptors();
    std::size_t next = 0;
    for (const std::string& token : splitProperties(cmdline)) {
      const std::size_t equals = token.find('=');
      const std::string name = token.substr(0, equals);
      while (next < descriptors.size() && name != descriptors[next].name) ++next;
      if (equals == std::string::npos || next == descriptors.size() ||
          !descriptors[next].has(install_config::kInstallerProperty) ||
          config.getString(name) != token.substr(equals + 1)) {
        std::fprintf(stderr, "CMDLINE reads back wrongly: %s\n", cmdline.c_str());
        std::abort();
      }
      ++next;
    }
  }
  if (config.isPresent("MSI_CMDLINE")) {
    // One token per installer-switch argument: a quiet switch, or a property
    // of an installer-switch key; none can smuggle in another property.
    std::size_t expected = 0;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      const install_config::KeyDescriptor* d = install_config::matchArgument(pieces[i]);
      if (d == nullptr || !d->has(install_config::kInstallerSwitch)) continue;
      if (std::string(d->name) == "/l") {
        ++i;
      } else {
        ++expected;
      }
    }
    const std::vector<std::string> tokens =
        splitProperties(config.getStringAt(install_config::kMsiCmdLine));
    bool wrong = tokens.size() != expected;
    for (const std::string& token : tokens) {
      const std::string name = token.substr(0, token.find('='));
      if (token.compare(0, 2, "/q") != 0 && token.compare(0, 2, "/Q") != 0 && name != "ADDLOCAL" &&
          name != "REBOOT") {
        wrong = true;
      }
    }
    if (wrong) {
      std::fprintf(stderr, "MSI_CMDLINE reads back wrongly: %s\n",
                   config.getStringAt(install_config::kMsiCmdLine).c_str());
      std::abort();
    }
  }
  return 0;
}
