/*
 * Turns a NUL-terminated text into a linked tree of nodes, and searches and frees such trees.
 * Reader works with one token of lookahead: next() sets token_ and tokenText_, and readOne and
 * readLevel act on them, leaving a token they cannot use to their caller. Attributes are the
 * exception, read straight from the cursor between a StartTag token and the following next().
 * Children are read by recursion and siblings in a loop. Nesting that is too deep sets malformed_,
 * which stops every level, and read() then frees the partial tree.
 */
#include "core/xml/minimal_xml.h"

#include <algorithm>
#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// ASCII only. The colon is an ordinary name character, so a prefix stays part of the name.
bool isNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

enum class Token { End, EndTag, StartTag, TagEnd, EmptyTagEnd, Text };

// One document being read: the cursor, the current token and its text.
class Reader {
 public:
  explicit Reader(const char* text) : cursor_(text) {}

  XmlNode* read() {
    next();
    XmlNode* tree = readLevel(0);
    if (malformed_) {
      freeXmlTree(tree);
      return nullptr;
    }
    return tree;
  }

 private:
  bool startsWith(const char* prefix) const {
    // strncmp stops at the text's NUL, so a prefix longer than what remains is no overrun.
    return std::strncmp(cursor_, prefix, std::strlen(prefix)) == 0;
  }

  // Moves past `terminator`, or to the end of the text when there is none.
  void skipPast(const char* terminator) {
    const char* found = std::strstr(cursor_, terminator);
    cursor_ = found != nullptr ? found + std::strlen(terminator) : cursor_ + std::strlen(cursor_);
  }

  // Blanks, comments, processing instructions and declarations, again and
  // again until none is at the cursor.
  void skipIgnorable() {
    for (;;) {
      if (isBlank(*cursor_)) {
        ++cursor_;
      } else if (startsWith("<!--")) {
        // The opener is passed first because its own dashes could otherwise serve as the closing
        // ones: "<!-->" does not close itself.
        cursor_ += 4;
        skipPast("-->");
      } else if (startsWith("<!")) {
        // A declaration ends at its ">", which goes with it.
        skipPast(">");
      } else if (startsWith("<?")) {
        cursor_ += 2;
        skipPast("?>");
      } else {
        return;
      }
    }
  }

  std::string readName() {
    const char* start = cursor_;
    if (isNameStart(*cursor_)) {
      ++cursor_;
      while (isNameChar(*cursor_)) ++cursor_;
    }
    // Empty if no name starts at the cursor; a tag with a blank after "<" thus becomes an element
    // without a name.
    return std::string(start, cursor_);
  }

  static std::string decodeEntities(const char* begin, const char* end) {
    static const struct {
      const char* entity;
      char character;
    } kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quote;", '"'}};
    std::string text;
    text.reserve(static_cast<std::size_t>(end - begin));
    for (const char* p = begin; p < end;) {
      bool decoded = false;
      if (*p == '&') {
        for (const auto& e : kEntities) {
          const std::size_t length = std::strlen(e.entity);
          // The whole entity must lie before `end`; a partial one such as "&amp" is copied as it
          // stands.
          if (static_cast<std::size_t>(end - p) >= length &&
              std::strncmp(p, e.entity, length) == 0) {
            text += e.character;
            p += length;
            decoded = true;
            break;
          }
        }
      }
      // Output is not looked at again, so "&amp;lt;" becomes "&lt;" and not "<".
      if (!decoded) text += *p++;
    }
    return text;
  }

  void next() {
    // Also drops the blanks in front of a text node, so " x y " is kept as "x y ".
    skipIgnorable();
    tokenText_.clear();
    // "</" has to be tested before "<", or end tags would be taken for start tags without a name.
    // A "/" that is not followed by ">" starts a text.
    if (*cursor_ == '\0') {
      token_ = Token::End;
    } else if (startsWith("</")) {
      cursor_ += 2;
      token_ = Token::EndTag;
      tokenText_ = readName();
    } else if (*cursor_ == '<') {
      ++cursor_;
      token_ = Token::StartTag;
      tokenText_ = readName();
    } else if (*cursor_ == '>') {
      ++cursor_;
      token_ = Token::TagEnd;
    } else if (startsWith("/>")) {
      cursor_ += 2;
      token_ = Token::EmptyTagEnd;
    } else {
      const char* start = cursor_;
      const char* stop = std::strchr(cursor_, '<');
      cursor_ = stop != nullptr ? stop : cursor_ + std::strlen(cursor_);
      token_ = Token::Text;
      tokenText_ = decodeEntities(start, cursor_);
    }
  }

  // Read in the tag's order, kept with the last one first.
  void readAttributes(XmlNode& element) {
    readAttributesInOrder(element);
    // getXmlAttribute returns the first match, so this order makes the last of several equal names
    // win: id="2" id="3" gives "3".
    std::reverse(element.attributes.begin(), element.attributes.end());
  }

  void readAttributesInOrder(XmlNode& element) {
    for (;;) {
      skipIgnorable();
      // The end of the tag stays at the cursor, since readOne needs it as a token to tell an empty
      // element from one with content.
      if (*cursor_ == '\0' || *cursor_ == '>' || startsWith("/>")) return;
      const char* nameStart = cursor_;
      while (*cursor_ != '\0' && !isBlank(*cursor_) && *cursor_ != '=') ++cursor_;
      std::string name(nameStart, cursor_);
      skipIgnorable();
      if (*cursor_ != '=') continue;  // a name without value is dropped
      ++cursor_;
      const char* valueStart = cursor_;
      std::string value;
      if (*cursor_ == '"') {
        ++valueStart;
        const char* close = std::strchr(valueStart, '"');
        const char* valueEnd = close != nullptr ? close : valueStart + std::strlen(valueStart);
        value.assign(valueStart, valueEnd);
        cursor_ = close != nullptr ? close + 1 : valueEnd;
      } else {
        while (*cursor_ != '\0' && !isBlank(*cursor_)) ++cursor_;
        // If the value took the tag's ">", the loop runs on behind the tag and reads what follows
        // as further attributes.
        value.assign(valueStart, cursor_);
      }
      element.attributes.emplace_back(std::move(name), std::move(value));
    }
  }

  // The node at the current token (an element with its children, or a text
  // node), or null for any other token.
  XmlNode* readOne(std::size_t depth) {
    if (token_ == Token::Text) {
      auto* node = new XmlNode;
      node->isText = true;
      node->name = std::move(tokenText_);
      next();
      return node;
    }
    if (token_ != Token::StartTag) return nullptr;
    // Top-level elements have depth 0, so 64 may nest (0 to 63) and the 65th is refused. Text is
    // handled before this test and may therefore sit inside the 64th.
    if (depth >= kMaxXmlDepth) {
      malformed_ = true;
      return nullptr;
    }
    auto* element = new XmlNode;
    element->name = std::move(tokenText_);
    readAttributes(*element);
    next();
    if (token_ == Token::EmptyTagEnd) {
      next();
    } else if (token_ == Token::TagEnd) {
      next();
      element->firstChild = readLevel(depth + 1);
      // Only an end tag is consumed, up to its ">". After a text node the current token may be a
      // start tag instead; it stays for the parent's level, which reads it as the next sibling of
      // this element.
      if (token_ == Token::EndTag) {
        while (token_ != Token::TagEnd && token_ != Token::End) next();
        if (token_ == Token::TagEnd) next();
      }
    }
    return element;
  }

  // The nodes of one level, read one after the other.
  XmlNode* readLevel(std::size_t depth) {
    XmlNode* first = nullptr;
    // Points at the pointer to fill next, so the first node needs no case of its own.
    XmlNode** link = &first;
    while (!malformed_) {
      XmlNode* node = readOne(depth);
      if (node == nullptr) break;
      *link = node;
      link = &node->nextSibling;
      if (node->isText) break;  // a text node ends its level
    }
    return first;
  }

  const char* cursor_;
  Token token_ = Token::End;
  std::string tokenText_;
  bool malformed_ = false;
};

}  // namespace

XmlNode* parseXmlText(const char* text) {
  if (text == nullptr) return nullptr;
  return Reader(text).read();
}

const XmlNode* findXmlElement(const XmlNode* node, const std::string& name) {
  for (; node != nullptr; node = node->nextSibling) {
    if (!node->isText && node->name == name) return node;
  }
  return nullptr;
}

const std::string* getXmlAttribute(const XmlNode* element, const std::string& name) {
  if (element == nullptr) return nullptr;
  for (const auto& attribute : element->attributes) {
    if (attribute.first == name) return &attribute.second;
  }
  return nullptr;
}

void freeXmlTree(XmlNode* node) {
  // An explicit stack instead of recursion, as a level may hold hundreds of thousands of siblings.
  // Both links of a node are saved before it is deleted.
  std::vector<XmlNode*> pending;
  if (node != nullptr) pending.push_back(node);
  while (!pending.empty()) {
    XmlNode* current = pending.back();
    pending.pop_back();
    if (current->nextSibling != nullptr) pending.push_back(current->nextSibling);
    if (current->firstChild != nullptr) pending.push_back(current->firstChild);
    delete current;
  }
}
