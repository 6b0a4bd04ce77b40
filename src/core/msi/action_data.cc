/*
 * Turns the stored base text and properties into one installer command line, quoting values as it
 * goes.
 */
#include "core/msi/action_data.h"

#include "core/base/tstrings.h"

namespace msi {

void ActionData::setProperty(const std::string& name, const std::string& value) {
  properties[name] = value;
}

std::string quotePropertyValue(const std::string& value) {
  std::string quoted;
  quoted.reserve(value.size() + 2);
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  // An empty value still needs a visible pair of quotes after the equals sign.
  if (quoted.empty()) return "\"\"";
  if (quoted.find_first_of(" \t") != std::string::npos) quoted = "\"" + quoted + "\"";
  return quoted;
}

std::string ActionData::commandLine() const {
  std::string base = tstrings::trim(baseCommandLine);
  std::string props;
  for (const auto& property : properties) {
    props += " " + property.first + "=" + quotePropertyValue(property.second);
  }
  props = tstrings::trim(props);
  // Trimming took the blank before the first property; one returns only between two non-empty
  // parts.
  if (!base.empty() && !props.empty()) base += " ";
  return base + props;
}

}  // namespace msi
