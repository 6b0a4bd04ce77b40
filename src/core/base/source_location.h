// Where an error was thrown or a log record was written.
#pragma once

#include <string>

struct SourceLocation {
  std::string file;      // path as the build gives it; only its last element is shown
  std::string function;  // qualified name, e.g. "Locale::fromLangId"
  int line = 0;
};

// Reduces a compiler signature such as
//   "static Locale Locale::fromLangId(uint16_t)" or
//   "void msi::action<T>::execute(const msi::ActionData&) [with T = msi::install]"
// to the qualified name "Locale::fromLangId" / "msi::action<T>::execute".
std::string qualifiedFunctionName(const char* prettyFunction);

#define QUOR_FUNCTION ::qualifiedFunctionName(__PRETTY_FUNCTION__)

// The location of the current line, function taken from the signature.
#define VEX_HERE (::SourceLocation{__FILE__, QUOR_FUNCTION, __LINE__})
// The location of the current line with a function name the caller fixes,
// for sites whose name is part of a log line that others read.
#define VEX_HERE_AS(function) (::SourceLocation{__FILE__, (function), __LINE__})
