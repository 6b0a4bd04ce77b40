// One run of the product package: its properties, command line and paths.
#pragma once

#include <map>
#include <string>

namespace msi {

// Receiver of the installer's messages.
class Callback {
 public:
  virtual ~Callback() = default;
  // type: the high 8 bits of the message word (e.g. 0x08000000); flags: the
  // low 24 bits; text: the formatted message in UTF-8.
  virtual void onMessage(unsigned type, unsigned flags, const std::string& text) = 0;
};

// The installer's internal user-interface level "none".
constexpr int kUiLevelNone = 2;

struct ActionData {
  // Ordered byte-wise by name ("B" before "a"); a name occurs once.
  std::map<std::string, std::string> properties;
  std::string baseCommandLine;
  int uiLevel = kUiLevelNone;
  Callback* callback = nullptr;  // not owned
  std::string logFilePath;       // empty: no installer log
  std::string packagePath;

  // Adds the property or replaces its value.
  void setProperty(const std::string& name, const std::string& value);
  // The base command line followed by the quoted properties.
  std::string commandLine() const;
};

// A property value as the installer's command line needs it: quotes
// doubled; empty becomes ""; enclosed in quotes when it holds a blank or tab.
std::string quotePropertyValue(const std::string& value);

}  // namespace msi
