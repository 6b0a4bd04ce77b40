// The install configuration on Windows: the command line, the string tables
// and error boxes of the launcher's module, and the runtime configuration
// file read only when no one but a trusted account can have written it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/config/file_trust.h"
#include "core/config/install_config.h"

namespace install_config {

class WindowsConfigPlatform : public ConfigPlatform, public MessageSink {
 public:
  // `instance` holds the string tables of the messages.
  explicit WindowsConfigPlatform(HINSTANCE instance);

  bool splitCommandLine(const std::u16string& commandLine,
                        std::vector<std::string>& arguments) override;
  std::string loadString(unsigned id) override;
  void showErrorBox(const std::string& text, const std::string& title) override;
  // The file is opened once, without following a reparse point; its owner
  // and access list are checked on that handle and its bytes read through
  // it, so what is checked is what is read.
  int readRuntimeConfigFile(const std::string& path, std::string& bytes) override;
  bool canOpenForReading(const std::string& path) override;
  bool deleteFile(const std::string& path) override;

 private:
  HINSTANCE instance_;
};

// getStringAt in the system's ANSI code page.
std::string getAnsiStringAt(const InstallConfigData& data, StringKey key);

}  // namespace install_config
