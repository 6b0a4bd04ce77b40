// The settings text format and its parser.
//
// The text is UTF-8, cut into lines at "\r\n", "\n" or "\r". On each line
// the first character that is not a space or tab decides its kind: none, a
// blank line; "#", a comment (the rest of the line, unchanged); otherwise an
// entry: the key runs up to the first "=" or ":", without trailing blanks,
// and the value follows it, without leading and trailing blanks. A line
// without separator is a key without value, which is accepted only when the
// parser allows it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/settings/config.h"
#include "core/settings/file_name.h"

namespace settings_impl {

class ConfigValidator;
class KeyMapper;

class IParserCursor {
 public:
  virtual ~IParserCursor() = default;
};

class IParserErrorListener {
 public:
  virtual ~IParserErrorListener() = default;
  virtual void onError(const IParserCursor& cursor, const std::string& text) = 0;
};

// Counts the errors and passes each on to the next listener, if any.
class ParserErrorCounter : public IParserErrorListener {
 public:
  explicit ParserErrorCounter(IParserErrorListener* next = nullptr) : next_(next) {}
  void onError(const IParserCursor& cursor, const std::string& text) override;
  unsigned count() const { return count_; }

 private:
  unsigned count_ = 0;
  IParserErrorListener* next_;
};

// The receiver of a text's lines.
class IConfigParserCallback {
 public:
  virtual ~IConfigParserCallback() = default;
  // False refuses the comment (the line fails with 305).
  virtual bool onComment(const IParserCursor& cursor, const std::string& comment) = 0;
  // `value` is null for a key without value. 300 accepts the entry; any
  // other code makes the line fail with that code.
  virtual int onEntry(const IParserCursor& cursor, const std::string& key,
                      const std::string* value) = 0;
  virtual void onError(const IParserCursor& cursor, int code) = 0;
};

class IConfigParser {
 public:
  virtual ~IConfigParser() = default;
  virtual void setValidator(const ConfigValidator* validator) = 0;
  virtual void setKeyMapper(const KeyMapper* keyMapper) = 0;
  virtual void setErrorListener(IParserErrorListener* listener) = 0;
  virtual void setStopOnError(bool stop) = 0;
  virtual void setAllowKeyWithoutValue(bool allow) = 0;
  // The entries read, or null when a line failed and stop-on-error is on.
  virtual std::unique_ptr<Config> parse() = 0;
};

// Runs `callback` over the lines of `text`. A line fails when the callback
// refuses it or the parser finds no separator (301, unless keys without
// value are allowed) or an empty key (302); with `stopOnError` the loop
// ends after the first failing line. An exception out of the callback ends
// the loop with `stopOnError` and only fails its line without.
void parseLines(const std::string& text, IConfigParserCallback& callback, bool stopOnError,
                bool allowKeyWithoutValue);

class PlainTextFileConfigParser : public IConfigParser {
 public:
  // Line and character of the first non-blank character, both from 0.
  class Cursor : public IParserCursor {
   public:
    Cursor(unsigned line, unsigned character) : line_(line), character_(character) {}
    unsigned line() const { return line_; }
    unsigned character() const { return character_; }
    // "line 4; char 1": both counted from 1.
    std::string text() const;

   private:
    unsigned line_;
    unsigned character_;
  };

  class IBuffer {
   public:
    virtual ~IBuffer() = default;
    // The whole text; settings::Exception when it cannot be had.
    virtual std::string read() = 0;
  };

  // Files of this size or larger are refused with 315.
  static constexpr std::size_t kMaxFileSize = 1048576;

  // Reads the file on each read: 304 when it cannot be opened, 307 on a
  // read error, 315 when too large, 314 when not valid UTF-8.
  class FileBuffer : public IBuffer {
   public:
    // The name must be canonical (std::logic_error).
    explicit FileBuffer(const FileName& name);
    std::string read() override;

   private:
    FileName name_;
  };

  // 314 when the text is not valid UTF-8.
  class StringBuffer : public IBuffer {
   public:
    explicit StringBuffer(std::string text) : text_(std::move(text)) {}
    std::string read() override;

   private:
    std::string text_;
  };

  explicit PlainTextFileConfigParser(std::unique_ptr<IBuffer> buffer);
  // Over a FileBuffer of a canonical file name.
  explicit PlainTextFileConfigParser(const FileName& canonicalName);
  // Over a StringBuffer.
  explicit PlainTextFileConfigParser(std::string text);

  void setValidator(const ConfigValidator* validator) override { validator_ = validator; }
  void setKeyMapper(const KeyMapper* keyMapper) override { keyMapper_ = keyMapper; }
  void setErrorListener(IParserErrorListener* listener) override { errorListener_ = listener; }
  void setStopOnError(bool stop) override { stopOnError_ = stop; }
  void setAllowKeyWithoutValue(bool allow) override { allowKeyWithoutValue_ = allow; }
  // Exceptions of the buffer, and with stop-on-error those of the error
  // listener, pass through.
  std::unique_ptr<Config> parse() override;

 private:
  const ConfigValidator* validator_ = nullptr;
  const KeyMapper* keyMapper_ = nullptr;
  IParserErrorListener* errorListener_ = nullptr;
  bool stopOnError_ = true;
  bool allowKeyWithoutValue_ = false;
  std::unique_ptr<IBuffer> buffer_;
};

}  // namespace settings_impl
