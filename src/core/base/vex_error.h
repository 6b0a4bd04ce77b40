// The program's one way to fail: any exception type, decorated with the
// source position of its throw.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/base/source_location.h"

// Last element of a path: what follows the last '\\' or '/'.
std::string fileNameOf(const std::string& path);

// Joins a context text and a detail text into one sentence: "a. b", or
// "a: b" when the first text already ends in punctuation.
std::string joinMessages(const std::string& first, const std::string& second);

// "F(255) at Locale::fromLangId(): message".
std::string decorateMessage(const SourceLocation& where, const char* message);

template <class T>
class VexError : public T {
 public:
  VexError(const T& base, const SourceLocation& where)
      : T(base), decorated_(decorateMessage(where, base.what())) {}

  template <class U = T,
            class = std::enable_if_t<std::is_constructible<U, const std::string&>::value>>
  VexError(const std::string& message, const SourceLocation& where) : VexError(T(message), where) {}

  ~VexError() override = default;

  const char* what() const noexcept override { return decorated_.what(); }

 private:
  // A runtime_error holds its text in shared storage, so copying the
  // exception (which the runtime may do while unwinding) cannot throw.
  std::runtime_error decorated_;
};

#define VEX_THROW(Type, message) throw ::VexError<Type>((message), VEX_HERE)
#define VEX_THROW_AS(Type, message, function) \
  throw ::VexError<Type>((message), VEX_HERE_AS(function))

// A programming invariant. The text of the error is the checked expression;
// no outside input may ever reach one of these.
#define VEX_ASSERT(expression)                                   \
  do {                                                           \
    if (!(expression)) VEX_THROW(std::logic_error, #expression); \
  } while (0)
