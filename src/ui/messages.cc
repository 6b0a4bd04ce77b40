/*
 * Turns a message id or a failed step into the text, caption and flags of a message box, without
 * showing anything itself. boxFor finds the id's row in a constant table, drops messages a silent
 * run must not show, then fetches the texts and fills in the arguments. A failed step has no row:
 * its box is built from a format, and showsStepFailure answers the silent question for it.
 */
#include "ui/messages.h"

#include "core/base/tstrings.h"
#include "resource_ids.h"

namespace ui {
namespace {

using roles::MessageId;

struct MessageSpec {
  MessageId id;
  unsigned textId;  // 0: the fixed text
  unsigned captionId;
  const char* fixedText;
  const char* fixedCaption;
  unsigned flags;
  bool shownWhenSilent;
};

// A row with a text or caption id of 0 needs the fixed string beside it: boxFor builds a
// std::string from that pointer, which must not be null.
const MessageSpec kMessages[] = {
    // Before the configuration is read: nobody knows yet whether the run is
    // silent.
    {MessageId::CommonControlsFailed, 0, 0, "Could not initialize common controls!", "Failure",
     kBoxIconError, true},
    {MessageId::InstallationInProgress, IDS_IN_PROGRESS_TEXT, IDS_IN_PROGRESS_CAPTION, nullptr,
     nullptr, kBoxIconInformation, false},
    {MessageId::UnsupportedSystem, IDS_UNSUPPORTED_TEXT, IDS_UNSUPPORTED_CAPTION, nullptr, nullptr,
     kBoxIconInformation | kBoxTaskModal, false},
    {MessageId::NewerBuildInstalled, IDS_NEWER_BUILD_TEXT, IDS_NEWER_BUILD_CAPTION, nullptr,
     nullptr, kBoxIconError, false},
    {MessageId::ReinstallRefused, IDS_REINSTALL_STATIC_TEXT, IDS_REINSTALL_CAPTION, nullptr,
     nullptr, kBoxIconError, false},
    {MessageId::Usage, IDS_USAGE_TEXT, IDS_SETUP_CAPTION, nullptr, nullptr, kBoxIconInformation,
     false},
};

// Each "%s" of `text` in turn takes the next argument; a "%s" without one
// stays.
std::string withArguments(std::string text, const std::vector<std::string>& arguments) {
  std::size_t at = 0;
  for (const std::string& argument : arguments) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, argument);
    // Going on behind the inserted text keeps an argument's own "%s" from being filled: for "Quor
    // %s needs more, %s stays" with "%s" and "x", the first match is at 5, the search resumes at 7
    // and finds the second at 20.
    at += argument.size();
  }
  return text;
}

}  // namespace

std::optional<Box> boxFor(const roles::Message& message, bool silent,
                          const std::function<std::string(unsigned id)>& loadString) {
  for (const MessageSpec& spec : kMessages) {
    if (spec.id != message.id) continue;
    if (silent && !spec.shownWhenSilent) return std::nullopt;
    Box box;
    box.text = withArguments(spec.textId != 0 ? loadString(spec.textId) : spec.fixedText,
                             message.arguments);
    box.caption = spec.captionId != 0 ? loadString(spec.captionId) : spec.fixedCaption;
    box.flags = spec.flags;
    return box;
  }
  // An id without a row gives no box, just as a silenced message does.
  return std::nullopt;
}

Box stepFailureBox(const std::string& step, unsigned code, const std::string& systemText) {
  Box box;
  // The cast matches %d, so a code above 0x7FFFFFFF prints as a negative number: 0x80070005
  // becomes -2147024891.
  box.text = tstrings::format("%s failed with error %d: %s", step.c_str(), static_cast<int>(code),
                              systemText.c_str());
  box.caption = "Error";
  box.flags = kBoxOk;
  return box;
}

bool showsStepFailure(bool silent) { return !silent; }

}  // namespace ui
