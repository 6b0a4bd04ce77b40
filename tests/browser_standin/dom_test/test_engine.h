// The stand-in's own script engine host (../script_engine.h) as the
// document model's tests use it: the page's engine with no named items (the
// tests define "__standin" in script), its script errors collected.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "script_engine.h"

// Owned by the test and deleted as itself, never through its owner role.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ScriptEngine final : private standin::ScriptOwner {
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
  // as the stand-in does, with string arguments; the result as text.
  std::string call(const std::string& name, const std::vector<std::string>& args = {});
  // The same, the result as it comes (the caller clears it).
  VARIANT callValue(const std::string& name, const std::vector<std::string>& args = {});

  // The engine's global object (not AddRef'ed).
  IDispatch* global() const { return global_; }

  // Every script error so far, "<script name>:<line>:<column>: <message>".
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  IUnknown* namedItem(const std::wstring&) override { return nullptr; }
  void onScriptError(const standin::ScriptError& error) override;
  HWND ownerWindow() override { return nullptr; }

  standin::ScriptEngine* engine_;
  IDispatch* global_;
  std::vector<std::string> errors_;
};
#pragma GCC diagnostic pop

// Text of a VARIANT ("" for empty and null).
std::string variantText(const VARIANT& value);
