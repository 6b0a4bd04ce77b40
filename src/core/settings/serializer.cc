#include "core/settings/serializer.h"

namespace settings_impl {

void PlainTextEntrySerializer::writeKey(const std::string& key) {
  out_ += key;
  out_ += '\n';
}

void PlainTextEntrySerializer::writeEntry(const std::string& key, const std::string& value) {
  out_ += key;
  out_ += '=';
  out_ += value;
  out_ += '\n';
}

void serializeConfig(const Config& config, IConfigEntrySerializer& serializer) {
  for (const std::string& key : config.keys()) {
    const Value* value = config.find(key);
    if (value != nullptr) {
      serializer.writeEntry(key, value->text());
    } else {
      serializer.writeKey(key);
    }
  }
}

std::string configFileText(const Config& config) {
  std::string text;
  PlainTextEntrySerializer serializer(text);
  serializeConfig(config, serializer);
  if (text.empty()) return " ";
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 8 + 3);
  // The reader skips one byte-order mark before the first line: a first key
  // that starts with that character keeps it behind a mark of its own.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes += "\xEF\xBB\xBF";
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

}  // namespace settings_impl
