// Running the product package through the Windows Installer, inside this
// process, with the launcher's own message handler.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/msi/action_data.h"

namespace msi {

// What a run changes in the installer's process-wide settings (internal
// user interface, log, external handler); destroying it puts them back.
class State {
 public:
  virtual ~State() = default;
};

// Sets the installer's internal user interface, log and external handler
// for one run of `data`.
std::unique_ptr<State> openState(const ActionData& data);

// A failed installer run; thrown as VexError<msi::Error>.
class Error : public std::runtime_error {
 public:
  Error(const std::string& message, std::uint32_t code)
      : std::runtime_error(message), code_(code) {}
  std::uint32_t code() const { return code_; }

 private:
  std::uint32_t code_;
};

struct install {};

template <class Kind>
struct action;

template <>
struct action<install> {
  // MsiInstallProduct of the package with `commandLine`; any result but 0
  // throws VexError<msi::Error> carrying it.
  static void execute(const ActionData& data, const std::string& commandLine);
};

// The external user-interface handler the Windows Installer calls: it hands
// each message to the msi::Callback in `context` and always answers 0 (not
// handled), so the installer's own silent default applies.
struct CallbackTrigger {
  static INT WINAPI adapter(LPVOID context, UINT messageWord, LPCWSTR text);
};

// "MSI error [code](text of the installer's message table)" joined to `context`.
std::string makeInstallerMessage(const std::string& context, std::uint32_t code);

}  // namespace msi

// Runs the package once; the installer's result code, 0 on success, 1603
// when the run failed without one. Never throws.
[[nodiscard]] int ExecCommand(msi::ActionData& action);
