/*
 * Both functions walk the text one sequence at a time: the lead byte gives the number of follow
 * bytes, which must be present and start with the bits 10. isValidUtf8 stops there, while
 * utf8ToUtf16 also computes the character and checks its range. A text such as C0 80 therefore
 * passes the first and fails the second; empty text passes both.
 */
#include "core/settings/utf8.h"

namespace settings_impl {

bool isValidUtf8(const std::string& text) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t follow;
    if (lead < 0x80) {
      follow = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      follow = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      follow = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      follow = 3;
    } else if ((lead & 0xFC) == 0xF8) {
      follow = 4;
    } else if ((lead & 0xFE) == 0xFC) {
      follow = 5;
    } else {
      return false;
    }
    ++i;
    // Checked before the loop so that text[i] stays in range there; i is at most size here, so the
    // subtraction cannot wrap.
    if (size - i < follow) return false;
    for (std::size_t k = 0; k < follow; ++k, ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

bool utf8ToUtf16(const std::string& text, std::u16string& out) {
  out.clear();
  // No sequence yields more units than it has bytes.
  out.reserve(text.size());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    char32_t c;
    std::size_t follow;
    char32_t minimum;
    if (lead < 0x80) {
      c = lead;
      follow = 0;
      minimum = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      c = lead & 0x1F;
      follow = 1;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      c = lead & 0x0F;
      follow = 2;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      c = lead & 0x07;
      follow = 3;
      minimum = 0x10000;
    } else {
      return false;
    }
    ++i;
    if (size - i < follow) return false;
    for (std::size_t k = 0; k < follow; ++k, ++i) {
      const unsigned char next = static_cast<unsigned char>(text[i]);
      if ((next & 0xC0) != 0x80) return false;
      // E2 82 AC goes through 0x2 and 0x82 to 0x20AC.
      c = (c << 6) | (next & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, which gives the pair D83D DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return true;
}

}  // namespace settings_impl
