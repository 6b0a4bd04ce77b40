// The boxes of a run: which string table entries make each, its icon, and
// whether a silent run shows it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/roles/user_interface.h"

namespace ui {

// Message box flags (the values of the Windows API).
constexpr unsigned kBoxOk = 0x0;
constexpr unsigned kBoxIconError = 0x10;
constexpr unsigned kBoxIconInformation = 0x40;
constexpr unsigned kBoxTaskModal = 0x2000;

struct Box {
  std::string text;
  std::string caption;
  unsigned flags = kBoxOk;
};

// The box of `message` with its texts from the string table (`loadString`),
// each "%s" of its text replaced by the message's arguments in order, or
// none when a silent run does not show it.
std::optional<Box> boxFor(const roles::Message& message, bool silent,
                          const std::function<std::string(unsigned id)>& loadString);

// "<step> failed with error <code>: <system text>", the box of a step that
// ends the run (caption "Error", OK only).
Box stepFailureBox(const std::string& step, unsigned code, const std::string& systemText);

// Whether a step failure is shown as a box: never in a silent run, which
// nobody may be there to answer; it is logged in every run.
bool showsStepFailure(bool silent);

}  // namespace ui
