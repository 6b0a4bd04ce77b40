/*
 * Gives the tests run, eval and call on top of standin::ScriptEngine, acting as that engine's
 * owner. Script errors arrive through the onScriptError callback and collect in errors_, where the
 * methods also record failures of their own.
 */
#include "test_engine.h"

#include <stdexcept>

#include "standin.h"

std::string variantText(const VARIANT& value) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return "";
  const std::string text = standin::textOf(value);
  // Empty text from something other than a string is taken to mean that it has no text form, so
  // the type number is shown instead.
  if (text.empty() && value.vt != VT_BSTR) {
    return "(a value of type " + std::to_string(value.vt) + ")";
  }
  return text;
}

ScriptEngine::ScriptEngine() : engine_(standin::ScriptEngine::create(*this, {})), global_(nullptr) {
  if (engine_ == nullptr) throw std::runtime_error("the script engine cannot be made");
  global_ = engine_->global();
}

ScriptEngine::~ScriptEngine() {
  // Gives up the global object before the engine is closed, and the engine's own reference last.
  if (global_ != nullptr) global_->Release();
  engine_->close();
  engine_->Release();
}

void ScriptEngine::onScriptError(const standin::ScriptError& error) {
  errors_.push_back(error.url + ":" + std::to_string(error.line) + ":" +
                    std::to_string(error.character) + ": " +
                    (error.message.empty() ? "(no message)" : error.message));
}

bool ScriptEngine::run(const std::string& code, const std::string& name) {
  const std::size_t before = errors_.size();
  const bool ran = engine_->run(code, name);
  // Adds a general line only if onScriptError recorded nothing during the run, so one failure is
  // not listed twice.
  if (!ran && errors_.size() == before) errors_.push_back(name + ": ParseScriptText failed");
  return ran;
}

std::string ScriptEngine::eval(const std::string& expression) {
  const std::string name = "eval: " + expression.substr(0, 60);
  return variantText(engine_->evaluate(expression, name).get());
}

VARIANT ScriptEngine::callValue(const std::string& name, const std::vector<std::string>& args) {
  std::vector<ScopedVariant> values;
  for (const std::string& arg : args) values.push_back(standin::bstr(arg));
  bool failed = false;
  const std::wstring wideName(name.begin(), name.end());
  const ScopedVariant value = engine_->call(wideName.c_str(), values, &failed);
  if (failed) errors_.push_back("call " + name + ": failed");
  VARIANT result;
  VariantInit(&result);
  // The caller gets a copy of its own to clear, independent of the scoped value that ends with
  // this method.
  VariantCopy(&result, const_cast<VARIANT*>(&value.get()));
  return result;
}

std::string ScriptEngine::call(const std::string& name, const std::vector<std::string>& args) {
  VARIANT result = callValue(name, args);
  // Null counts as a wrong type here: it is recorded as type 1, and the returned text is still "".
  if (result.vt != VT_BSTR && result.vt != VT_EMPTY) {
    errors_.push_back("call " + name + ": gave a value of type " + std::to_string(result.vt) +
                      ", not a string");
  }
  std::string text = variantText(result);
  VariantClear(&result);
  return text;
}
