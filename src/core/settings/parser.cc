/*
 * Turns settings text into a configuration, line by line. A buffer supplies the whole checked
 * text, parseLines cuts it up, and parseLine reports each comment, entry or error to a callback.
 * In parse() that callback is a ConfigBuilder, which holds the validator, the key mapper and an
 * error counter in front of the caller's listener. Stop-on-error decides whether the first failure
 * discards the result or just costs its line.
 */
#include "core/settings/parser.h"

#include "core/base/tstrings.h"
#include "core/settings/config_builder.h"
#include "core/settings/settings_error.h"
#include "core/settings/settings_files.h"
#include "core/settings/utf8.h"

namespace settings_impl {
namespace {

constexpr char kBlanks[] = " \t";

// Hands one line to the callback; false when the line fails.
bool parseLine(const std::string& line, unsigned index, IConfigParserCallback& callback,
               bool allowKeyWithoutValue) {
  const std::size_t first = line.find_first_not_of(kBlanks);
  // A blank line succeeds without reaching the callback.
  if (first == std::string::npos) return true;
  const PlainTextFileConfigParser::Cursor cursor(index, static_cast<unsigned>(first));

  if (line[first] == '#') {
    if (callback.onComment(cursor, line.substr(first))) return true;
    callback.onError(cursor, parse_result::kInvalidComment);
    return false;
  }

  // The first of either separator wins: "u=x:y=z" gives the key u and the value "x:y=z".
  const std::size_t separator = line.find_first_of("=:", first);
  if (separator == std::string::npos) {
    if (!allowKeyWithoutValue) {
      callback.onError(cursor, parse_result::kKeyWithoutValue);
      return false;
    }
    callback.onEntry(cursor, tstrings::trim(line.substr(first), kBlanks), nullptr);
    return true;
  }

  const std::string key = tstrings::trim(line.substr(first, separator - first), kBlanks);
  // Reached when the separator is the first non-blank character, as in "=2".
  if (key.empty()) {
    callback.onError(cursor, parse_result::kEmptyKey);
    return false;
  }
  const std::string value = tstrings::trim(line.substr(separator + 1), kBlanks);
  const int result = callback.onEntry(cursor, key, &value);
  if (result == parse_result::kAccepted) return true;
  callback.onError(cursor, result);
  return false;
}

// What a buffer hands to the parser: well-formed UTF-8 without NUL bytes (a
// value would be cut short at one), without the byte-order mark that many
// editors put before the first line.
std::string settingsText(std::string text) {
  // The whole text is checked before the first line is parsed, so a bad byte near the end means no
  // entry is reported at all.
  if (!isValidUtf8(text) || text.find('\0') != std::string::npos) {
    SETTINGS_THROW(settings::kFileContentNotUtf8);
  }
  static const char kByteOrderMark[] = "\xEF\xBB\xBF";
  // Only one mark is removed; a second one stays as part of the first key.
  if (text.compare(0, 3, kByteOrderMark) == 0) text.erase(0, 3);
  return text;
}

}  // namespace

void ParserErrorCounter::onError(const IParserCursor& cursor, const std::string& text) {
  // Counted before passing on, because the next listener may throw and the error must still show
  // in the count.
  ++count_;
  if (next_ != nullptr) next_->onError(cursor, text);
}

void parseLines(const std::string& text, IConfigParserCallback& callback, bool stopOnError,
                bool allowKeyWithoutValue) {
  std::size_t begin = 0;
  // The index advances for blank and comment lines too, so cursors give positions in the text
  // itself. Text ending in a line break has one more, empty line, which does no harm.
  for (unsigned index = 0;; ++index) {
    const std::size_t end = text.find_first_of("\r\n", begin);
    const std::string line =
        text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    bool succeeded = false;
    try {
      succeeded = parseLine(line, index, callback, allowKeyWithoutValue);
    } catch (...) {
      // Without stop-on-error the exception is swallowed and the loop goes on with the next line,
      // so a throwing listener does not end the parse.
      if (stopOnError) throw;
    }
    if (!succeeded && stopOnError) return;
    if (end == std::string::npos) return;
    begin = end + 1;
    // Takes "\r\n" as one break; otherwise each such pair would add an empty line and shift the
    // later line numbers.
    if (text[end] == '\r' && begin < text.size() && text[begin] == '\n') ++begin;
  }
}

std::string PlainTextFileConfigParser::Cursor::text() const {
  return "line " + std::to_string(static_cast<unsigned long>(line_) + 1) + "; char " +
         std::to_string(static_cast<unsigned long>(character_) + 1);
}

PlainTextFileConfigParser::FileBuffer::FileBuffer(const FileName& name) : name_(name) {
  if (!name.isCanonical()) VEX_THROW(std::logic_error, "canonicalized file name expected");
}

std::string PlainTextFileConfigParser::FileBuffer::read() {
  std::string text = files::readFile(name_, kMaxFileSize);
  // A text that reaches the limit is refused, so 1048575 bytes is the largest file accepted.
  if (text.size() >= kMaxFileSize) SETTINGS_THROW(settings::kFileTooLarge);
  return settingsText(std::move(text));
}

// Passes a copy, so the buffer can be read again.
std::string PlainTextFileConfigParser::StringBuffer::read() { return settingsText(text_); }

PlainTextFileConfigParser::PlainTextFileConfigParser(std::unique_ptr<IBuffer> buffer)
    : buffer_(std::move(buffer)) {
  // The other two constructors delegate to this one, so the check covers them as well.
  VEX_ASSERT(buffer_ != nullptr);
}

PlainTextFileConfigParser::PlainTextFileConfigParser(const FileName& canonicalName)
    : PlainTextFileConfigParser(std::make_unique<FileBuffer>(canonicalName)) {}

PlainTextFileConfigParser::PlainTextFileConfigParser(std::string text)
    : PlainTextFileConfigParser(std::make_unique<StringBuffer>(std::move(text))) {}

std::unique_ptr<Config> PlainTextFileConfigParser::parse() {
  const std::string text = buffer_->read();
  // Declared before the builder, which keeps a pointer to it, so that it is destroyed after the
  // builder.
  ParserErrorCounter counter(errorListener_);
  ConfigBuilder builder(
      [](const IParserCursor& cursor) {
        const auto* position = dynamic_cast<const Cursor*>(&cursor);
        return position != nullptr ? position->text() : std::string();
      },
      validator_, keyMapper_, &counter);
  parseLines(text, builder, stopOnError_, allowKeyWithoutValue_);
  // With errors but no stop-on-error the good entries are still returned, so a caller learns of
  // the failures only through its listener.
  if (counter.count() == 0 || !stopOnError_) return builder.takeConfig();
  return nullptr;
}

}  // namespace settings_impl
