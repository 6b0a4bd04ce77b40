/*
 * Turns a message or a failed step into a Box, the text, caption and flags of a message box,
 * without showing anything. Messages are looked up in one constant table, and their texts come
 * through the caller's loadString, which lets the choice be tested without resources. Step
 * failures bypass the table, and their silent rule is a separate question the caller has to ask.
 */
#include "ui/messages.h"

#include "core/base/build_constants.h"
#include "core/base/tstrings.h"
#include "resource_ids.h"

namespace ui {
namespace {

// Where an id is 0 the matching fixed pointer must be set, since it is then converted to a string.
// Where the id is not 0 the pointer is never read and may be null.
struct MessageSpec {
  Message message;
  unsigned textId;  // 0: the fixed text
  unsigned captionId;
  const char* fixedText;
  const char* fixedCaption;
  unsigned flags;
  bool shownWhenSilent;
};

const MessageSpec kMessages[] = {
    // Before the configuration is read: nobody knows yet whether the run is
    // silent.
    {Message::CommonControlsFailed, 0, 0, "Could not initialize common controls!", "Failure",
     kBoxIconError, true},
    {Message::InstallationInProgress, IDS_IN_PROGRESS_TEXT, IDS_IN_PROGRESS_CAPTION, nullptr,
     nullptr, kBoxIconInformation, false},
    {Message::UnsupportedSystem, IDS_UNSUPPORTED_TEXT, IDS_UNSUPPORTED_CAPTION, nullptr, nullptr,
     kBoxIconInformation | kBoxTaskModal, false},
    {Message::NewerBuildInstalled, IDS_NEWER_BUILD_TEXT, IDS_NEWER_BUILD_CAPTION, nullptr, nullptr,
     kBoxIconError, false},
    {Message::ReinstallRefused, IDS_REINSTALL_STATIC_TEXT, IDS_REINSTALL_CAPTION, nullptr, nullptr,
     kBoxIconError, false},
};

// Replaces one occurrence only and returns the text unchanged when there is none, so a translation
// without the placeholder still gives a box.
std::string replaceFirst(std::string text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

std::optional<Box> boxFor(Message message, bool silent,
                          const std::function<std::string(unsigned id)>& loadString) {
  for (const MessageSpec& spec : kMessages) {
    if (spec.message != message) continue;
    if (silent && !spec.shownWhenSilent) return std::nullopt;
    Box box;
    box.text = spec.textId != 0 ? loadString(spec.textId) : spec.fixedText;
    box.caption = spec.captionId != 0 ? loadString(spec.captionId) : spec.fixedCaption;
    box.flags = spec.flags;
    if (message == Message::UnsupportedSystem) {
      // The entry names the product family as its one "%s".
      box.text = replaceFirst(box.text, "%s", std::to_string(build_constants::kFamilyNumber));
    }
    return box;
  }
  // Reached only by a message that has no row in the table; the caller sees the same result as for
  // a box suppressed by silence.
  return std::nullopt;
}

Box stepFailureBox(const std::string& step, unsigned code, const std::string& systemText) {
  Box box;
  // The code is printed signed: 5 stays 5, but 0x80070005 appears as -2147024891.
  box.text = tstrings::format("%s failed with error %d: %s", step.c_str(), static_cast<int>(code),
                              systemText.c_str());
  box.caption = "Error";
  box.flags = kBoxOk;
  return box;
}

bool showsStepFailure(bool silent) { return !silent; }

}  // namespace ui
