// Wine's own JScript engine (jscript.dll) hosted as the stand-in browser
// hosts it: the engine's ES5 mode with the HTML flag, safe for untrusted data,
// with a security manager that lets the pages make ActiveX objects
// (Msxml2.DOMDocument). One engine per object, used on the thread that made
// it (the thread must have COM initialised as a single-threaded apartment).
#pragma once

#include <ole2.h>
#include <windows.h>

#include <string>
#include <vector>

class ScriptEngine {
 public:
  // Throws std::runtime_error when the engine cannot be made.
  ScriptEngine();
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // Runs `code` (UTF-8) at global scope, as the stand-in runs a page's
  // script; `name` names it in error reports. False when it failed.
  bool run(const std::string& code, const std::string& name);

  // The value of `expression`, evaluated at global scope, as text ("" for
  // undefined and null).
  std::string eval(const std::string& expression);

  // Calls the global function `name` through the engine's global object,
  // as the stand-in's DLL does, with string arguments; the result as text.
  std::string call(const std::string& name, const std::vector<std::string>& args = {});
  // The same, the result as it comes (the caller clears it).
  VARIANT callValue(const std::string& name, const std::vector<std::string>& args = {});

  // The engine's global object (not AddRef'ed).
  IDispatch* global() const { return global_; }

  // Every script error so far, "<script name>:<line>:<column>: <message>".
  const std::vector<std::string>& errors() const;

  struct Site;

 private:
  void close();

  Site* site_;
  IUnknown* engine_;
  IDispatch* global_;
};

// Text of a VARIANT ("" for empty and null).
std::string variantText(const VARIANT& value);
