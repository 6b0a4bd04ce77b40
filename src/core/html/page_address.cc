/*
 * Builds the base address of the program's pages from a module path, and decides whether an
 * address a browser reports lies directly under it. Both sides of that comparison go through
 * canonical, which decodes escapes and turns backslashes into slashes first and folds letters
 * last, so that letters written as escapes are folded too. The functions work on bytes and keep no
 * state.
 */
#include "core/html/page_address.h"

#include "core/base/tstrings.h"

namespace page_address {

std::string resBaseUrl(const std::string& modulePath) {
  std::string url = "res://";
  for (char c : modulePath) {
    switch (c) {
      // The percent sign needs its own escape, or a folder named "a%20b" would later be decoded as
      // "a b".
      case '%':
        url += "%25";
        break;
      case '\\':
        url += "%5C";
        break;
      case ' ':
        url += "%20";
        break;
      case '#':
        url += "%23";
        break;
      case '?':
        url += "%3F";
        break;
      default:
        url += c;
    }
  }
  // The closing slash ends the module's name, so that a prefix comparison cannot accept
  // "setup.exe.x/" for "setup.exe/".
  return url + "/";
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // No digit has the value -1, so callers test for >= 0 before they use the result.
  return -1;
}

// The lower-case letter of a code point (the simple folds of the Latin,
// Greek and Cyrillic letters); any other code point unchanged.
char32_t folded(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  // In these ranges the capital is even and its small letter the next odd number: 0x100 gives
  // 0x101, and 0x101 stays.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  // Here the capital is odd instead: 0x141 gives 0x142, and 0x142 stays.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  return c;
}

// Writes at most three bytes, so `c` must not exceed 0xFFFF; foldCase decodes nothing larger.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The bytes with their letters folded; what is not UTF-8 of two or three
// bytes stays as it is.
std::string foldCase(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    auto continuation = [&](std::size_t at) {
      return at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
    };
    if (b < 0x80) {
      appendUtf8(out, folded(b));
      // Lead bytes 0xC0 and 0xC1 would only encode ASCII in two bytes, so they are left to the
      // last branch, which copies them unchanged.
      ++i;
    } else if ((b & 0xE0) == 0xC0 && b >= 0xC2 && continuation(i + 1)) {
      appendUtf8(out, folded(((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F)));
      i += 2;
    } else if ((b & 0xF0) == 0xE0 && continuation(i + 1) && continuation(i + 2)) {
      const char32_t c = ((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F);
      // Overlong forms and surrogates are copied as they stand, since encoding them anew could
      // make different bytes equal.
      if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
        appendUtf8(out, folded(c));
      } else {
        out.append(bytes, i, 3);
      }
      i += 3;
    } else {
      out += bytes[i];
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string canonical(const std::string& url) {
  std::string decoded;
  for (std::size_t i = 0; i < url.size(); ++i) {
    char c = url[i];
    // An incomplete or malformed escape such as "%4" or "%zz" keeps its percent sign as ordinary
    // text.
    if (c == '%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 && hexValue(url[i + 2]) >= 0) {
      c = static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
      i += 2;
      // "%2541" stays "%2541"; decoding its "%25" to a bare "%" would leave "%41", which reads as
      // an escape for "A".
      if (c == '%' || c == '#' || c == '?') {
        decoded += c == '%' ? "%25" : c == '#' ? "%23" : "%3f";
        continue;
      }
    }
    // A decoded "%5C" passes here as well, so "%5C", "\" and "/" all end as "/".
    decoded += c == '\\' ? '/' : c;
  }
  return foldCase(decoded);
}

bool isUnder(const std::string& url, const std::string& base) {
  // An empty base is a prefix of every address and would accept a name like "anything".
  if (base.empty()) return false;
  const std::string canonicalUrl = canonical(url);
  const std::string canonicalBase = canonical(base);
  if (canonicalUrl.compare(0, canonicalBase.size(), canonicalBase) != 0) return false;
  // The name of one file, then perhaps a query or a fragment.
  std::string name = canonicalUrl.substr(canonicalBase.size());
  // Escaped "?" and "#" are still escapes here, so this cuts only at real syntax. A slash inside a
  // query therefore does not count as a path.
  name = name.substr(0, name.find_first_of("?#"));
  return name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace page_address
