// The one message of every configuration failure: its string table entry,
// the texts it is filled with, the log record and, unless the run is
// silent, the error box.
#pragma once

#include <string>

#include "core/settings/settings_api.h"

namespace install_config {

// Result code of rejected arguments and unsupported keys.
constexpr int kRejectedArguments = 3090;

// Buffer sizes of the texts, in characters (with the terminating NUL).
constexpr std::size_t kTitleBufferSize = 256;
constexpr std::size_t kMessageBufferSize = 1024;

enum class MessageKind {
  None,     // success, nothing to say
  Box,      // logged, and shown unless silent
  LogOnly,  // the raw string table entry, logged
  Unknown,  // "Unknown Error code %d"
};

struct CodeMessage {
  MessageKind kind = MessageKind::Unknown;
  unsigned id = 0;  // the string table entry, for Box and LogOnly
};

// The message of a result code.
CodeMessage messageForCode(int code);

// Where messages come from and go to.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A string table entry in the user's language (UTF-8); empty when missing.
  virtual std::string loadString(unsigned id) = 0;
  // An error box without owner window; returns when the user dismissed it.
  virtual void showErrorBox(const std::string& text, const std::string& title) = 0;
};

// The text cut to at most `maxCharacters` characters (never inside one).
std::string cutToCharacters(const std::string& text, std::size_t maxCharacters);

// Fills the "%s" places of a message, in order, with `first` and `second`
// ("%%" stands for "%"; any other "%" stays as it is), and cuts the result
// to what its buffer holds. The arguments are never read as formats.
std::string fillMessage(const std::string& format, const std::string& first,
                        const std::string& second);

// Logs the message at INFO and, unless silent, shows it under its title.
void showConfigError(MessageSink& sink, unsigned id, bool silent, const std::string& first,
                     const std::string& second);

// Reports a result code: true only for 0; false when an error was reported.
// `context` (may be null) gives the refused line of 313; `text` fills the
// message (a file path, or the list of rejected arguments for 3090).
bool reportConfigError(int code, settings::Context* context, MessageSink& sink,
                       const std::string& text, bool silent);

}  // namespace install_config
