/*
 * Turns a configuration result code into a log record and, unless the run is silent, an error box.
 * reportConfigError() has messageForCode() choose the kind and the string table entry. Box
 * messages go on to showConfigError(), which loads, fills, logs and shows them, while log-only
 * entries are written as they are loaded. Texts from the string table are cut to their buffer size
 * on the way.
 */
#include "core/config/config_messages.h"

#include "core/base/log.h"
#include "resource_ids.h"

namespace install_config {

CodeMessage messageForCode(int code) {
  switch (code) {
    case 0:
      return {MessageKind::None, 0};
    case 200:
      return {MessageKind::Box, IDS_CONFIG_INTERNAL_ERROR};
    case 300:
      return {MessageKind::LogOnly, IDS_ERROR_INVALID_PARAMETER};
    case 304:
      return {MessageKind::Box, IDS_CONFIG_CANNOT_OPEN};
    case 305:
      return {MessageKind::Box, IDS_CONFIG_PERMISSIONS};
    case 306:
      return {MessageKind::Box, IDS_CONFIG_WRITE_FAILED};
    case 307:
      return {MessageKind::Box, IDS_CONFIG_READ_ERROR};
    case 308:
      return {MessageKind::LogOnly, IDS_ERROR_RENAME_MESSAGE};
    case 309:
      return {MessageKind::LogOnly, IDS_ERROR_REMOVE_MESSAGE};
    case 310:
      return {MessageKind::Box, IDS_CONFIG_PATH_TOO_LONG};
    case 311:
      return {MessageKind::Box, IDS_CONFIG_INVALID_PATH};
    case 312:
      return {MessageKind::Box, IDS_CONFIG_PATH_NOT_PLAIN_TEXT};
    case 313:
      return {MessageKind::Box, IDS_CONFIG_MALFORMED};
    case 314:
      return {MessageKind::Box, IDS_CONFIG_NOT_PLAIN_TEXT};
    case 315:
      return {MessageKind::Box, IDS_CONFIG_TOO_LONG};
    case kRejectedArguments:
      return {MessageKind::Box, IDS_CONFIG_SWITCH_ERRORS};
    default:
      // Codes without a case of their own end here, 301 to 303 and negative ones included; the
      // caller then logs the bare number.
      return {MessageKind::Unknown, 0};
  }
}

std::string cutToCharacters(const std::string& text, std::size_t maxCharacters) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that is not a UTF-8 continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // The cut falls at the first byte of the character that would be one too many. With "ab"
      // plus a three-byte character, a limit of 2 returns 2 bytes and a limit of 3 all 5.
      if (characters == maxCharacters) return text.substr(0, i);
      ++characters;
    }
  }
  return text;
}

std::string fillMessage(const std::string& format, const std::string& first,
                        const std::string& second) {
  const std::string* arguments[] = {&first, &second};
  std::size_t next = 0;
  std::string text;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A '%' at the very end has no partner and is copied like any other character.
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 's') {
        // Only the format is scanned, so a "%s" inside an argument comes out unchanged. A third
        // "%s" finds no argument left and becomes nothing.
        if (next < 2) text += *arguments[next++];
        ++i;
        continue;
      }
      if (format[i + 1] == '%') {
        text += '%';
        ++i;
        continue;
      }
    }
    text += format[i];
  }
  // One character is kept back for the NUL, which leaves 1023.
  return cutToCharacters(text, kMessageBufferSize - 1);
}

void showConfigError(MessageSink& sink, unsigned id, bool silent, const std::string& first,
                     const std::string& second) {
  const std::string title =
      cutToCharacters(sink.loadString(IDS_CONFIG_ERROR_TITLE), kTitleBufferSize - 1);
  // The format is cut before filling and the message once more after it, so a "%s" beyond
  // character 1023 of the format is lost together with its argument.
  const std::string format = cutToCharacters(sink.loadString(id), kMessageBufferSize - 1);
  const std::string message = fillMessage(format, first, second);
  // Logged before the box opens, because showErrorBox() returns only when the user has dismissed
  // it.
  QLOG(Info) << message;
  if (!silent) sink.showErrorBox(message, title);
}

bool reportConfigError(int code, settings::Context* context, MessageSink& sink,
                       const std::string& text, bool silent) {
  const CodeMessage message = messageForCode(code);
  switch (message.kind) {
    case MessageKind::None:
      return true;
    case MessageKind::LogOnly:
      // Not filled, so a "%s" in the entry reaches the log as it stands and `text` is not used.
      QLOG(Info) << cutToCharacters(sink.loadString(message.id), kMessageBufferSize - 1);
      return false;
    case MessageKind::Box:
      // The one code whose message takes a second argument, the line number.
      if (code == 313) {
        std::string line = "<line number>";
        const int* lines = nullptr;
        std::size_t count = 0;
        // The order matters: the context is tested before it is used, and lines[0] is read only
        // after the call succeeded with a count above 0. Otherwise the placeholder stays.
        if (context != nullptr &&
            settings::settingsApi().getErrorLines(context, &lines, &count) == 0 && count > 0) {
          // Line indexes start at 0, so index 2 is shown as 3. Widening before the addition keeps
          // the largest int from overflowing.
          line = std::to_string(static_cast<long long>(lines[0]) + 1);
        }
        showConfigError(sink, message.id, silent, text, line);
      } else {
        showConfigError(sink, message.id, silent, text, std::string());
      }
      return false;
    case MessageKind::Unknown:
      QLOGF(Info, "Unknown Error code %d", code);
      return false;
  }
  return false;
}

}  // namespace install_config
