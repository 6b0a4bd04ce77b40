#include "core/base/source_location.h"

#include <cstring>

namespace {

// Index of the '(' that matches the ')' at `close`, or npos.
std::string::size_type matchingOpen(const std::string& s, std::string::size_type close) {
  int depth = 0;
  for (std::string::size_type i = close + 1; i-- > 0;) {
    if (s[i] == ')') {
      ++depth;
    } else if (s[i] == '(') {
      if (--depth == 0) return i;
    }
  }
  return std::string::npos;
}

}  // namespace

std::string qualifiedFunctionName(const char* prettyFunction) {
  if (prettyFunction == nullptr) return std::string();
  std::string s(prettyFunction);

  // One spelling for the anonymous namespace, whatever the compiler.
  for (const char* anonymous : {"(anonymous namespace)", "{anonymous}"}) {
    for (auto pos = s.find(anonymous); pos != std::string::npos; pos = s.find(anonymous, pos)) {
      s.replace(pos, std::strlen(anonymous), "`anonymous-namespace'");
    }
  }

  // Drop the template argument list GCC appends: " [with T = ...]".
  if (!s.empty() && s.back() == ']') {
    auto with = s.rfind(" [with ");
    if (with != std::string::npos) s.erase(with);
  }
  // The parameter list is the last balanced "(...)"; anything after it is a
  // qualifier (const, noexcept, &&).
  auto close = s.rfind(')');
  if (close == std::string::npos) return s;
  auto open = matchingOpen(s, close);
  if (open == std::string::npos) return s;
  std::string::size_type end = open;

  // Walk back over the name, skipping balanced template brackets, to the
  // blank that separates it from the return type.
  std::string::size_type begin = end;
  int angle = 0;
  while (begin > 0) {
    char c = s[begin - 1];
    if (c == '>') {
      ++angle;
    } else if (c == '<') {
      if (angle == 0) break;
      --angle;
    } else if (c == ' ' && angle == 0) {
      // "operator new" style names keep their blank.
      if (begin >= 9 && s.compare(begin - 9, 8, "operator") == 0) {
        begin -= 1;
        continue;
      }
      break;
    } else if ((c == '*' || c == '&') && angle == 0) {
      break;
    }
    --begin;
  }
  return s.substr(begin, end - begin);
}
