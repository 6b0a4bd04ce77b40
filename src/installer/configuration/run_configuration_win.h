// The install configuration on Windows: the command line, and the runtime
// configuration file read only when no one but a trusted account can have
// written it. Its messages go through the user interface.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/config/install_config.h"

namespace install_config {

class WindowsConfigPlatform : public ConfigPlatform {
 public:
  bool splitCommandLine(const std::u16string& commandLine,
                        std::vector<std::string>& arguments) override;
  // The file is opened once, without following a reparse point; its owner
  // and access list are checked on that handle and its bytes read through
  // it, so what is checked is what is read.
  int readRuntimeConfigFile(const std::string& path, std::string& bytes) override;
  bool canOpenForReading(const std::string& path) override;
  bool deleteFile(const std::string& path) override;
};

// getStringAt in the system's ANSI code page.
std::string getAnsiStringAt(const InstallConfigData& data, StringKey key);

}  // namespace install_config
