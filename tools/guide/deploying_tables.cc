// Writes the tables of the administrator's guide (docs/deploying.md) from
// the launcher's own tables: the switches and keys from the key table
// (core/config/install_config_keys.cc), the exit codes from the exit-code
// table (core/base/exit_codes.h). Each table sits in the guide between
//   <!-- generated: NAME -->
// and
//   <!-- end generated -->
// and is replaced there whole.
//
//   deploying_tables GUIDE           the guide as it should be, on stdout
//   deploying_tables --write GUIDE   the same, written to GUIDE
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "core/base/exit_codes.h"
#include "core/config/install_config_keys.h"

namespace {

using install_config::KeyDescriptor;
using install_config::KeyKind;

// A table cell: the text with the characters Markdown reads in a table
// escaped.
std::string cell(const std::string& text) {
  // An unescaped bar would end the cell early and shift the rest of the row, so "a|b" becomes
  // "a\|b".
  std::string out;
  for (char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

std::string code(const std::string& text) { return "`" + text + "`"; }

// Maps each key to its default by cutting every line at its first '=': "A=b=c" gives "b=c" for A.
// Lines without '=' are skipped, and when a key occurs twice the later line wins.
std::map<std::string, std::string> defaults() {
  std::map<std::string, std::string> values;
  std::istringstream lines(install_config::defaultsText());
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

// The result goes into the row without passing through cell(), so the texts here must hold no bar.
std::string valueForm(const KeyDescriptor& d) {
  switch (d.kind) {
    case KeyKind::Bool:
      return "`Enable`, `Disable`, `1`, `0`";
    case KeyKind::Int:
      return "number";
    case KeyKind::String:
      return d.has(install_config::kAbsolutePath) ? "absolute path (`C:\\...`)" : "text";
    case KeyKind::Switch:
      return "";
  }
  return "";
}

std::string switchesTable() {
  std::string out = "| Switch | What it does |\n|---|---|\n";
  for (const KeyDescriptor& d : install_config::keyDescriptors()) {
    if (d.kind != KeyKind::Switch) continue;
    out += "| " + code(d.name) + " | " + cell(d.meaning) + " |\n";
  }
  return out;
}

std::string keysTable() {
  const std::map<std::string, std::string> values = defaults();
  std::string out =
      "| Key | Value | Default | Kept | To the installer | What it does |\n"
      "|---|---|---|---|---|---|\n";
  for (const KeyDescriptor& d : install_config::keyDescriptors()) {
    if (d.kind == KeyKind::Switch) continue;
    // The key table and the defaults text are joined by name alone. A key that the defaults text
    // does not list gets an empty cell.
    const auto value = values.find(d.name);
    const std::string byDefault = value != values.end() ? code(value->second) : "";
    const char* kept = d.has(install_config::kPersisted) ? "yes" : "";
    // The order matters for a key that has both flags: it is shown as a property.
    const char* installer = d.has(install_config::kInstallerProperty) ? "property"
                            : d.has(install_config::kInstallerSwitch)
                                ? "first, from the command line"
                                : "";
    out += "| " + code(d.name) + " | " + valueForm(d) + " | " + byDefault + " | " + kept + " | " +
           installer + " | " + cell(d.meaning) + " |\n";
  }
  return out;
}

const char* verdictText(exit_code::Verdict verdict) {
  switch (verdict) {
    case exit_code::Verdict::Success:
      return "**success**";
    case exit_code::Verdict::SuccessWithRestart:
      return "**success, restart needed**";
    case exit_code::Verdict::RetryLater:
      return "**retry later**";
    case exit_code::Verdict::Failure:
      return "**failure**";
  }
  return "";
}

const char* originText(exit_code::Origin origin) {
  switch (origin) {
    case exit_code::Origin::Launcher:
      return "launcher";
    case exit_code::Origin::Installer:
      return "Windows Installer";
    case exit_code::Origin::System:
      return "system (writing the package)";
  }
  return "";
}

// A negative code as a deployment tool that reads the code unsigned shows it.
std::string codeCell(int value) {
  std::string text = code(std::to_string(value));
  if (value < 0) {
    // The conversion is modulo 2^32, so -80 becomes 4294967216 and the cell reads `-80`
    // (`0xFFFFFFB0`, `4294967216`). The hex form takes 10 characters and a terminator, which fits
    // the buffer.
    const uint32_t unsigned_value = static_cast<uint32_t>(value);
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08X", unsigned_value);
    text += " (" + code(hex) + ", " + code(std::to_string(unsigned_value)) + ")";
  }
  return text;
}

std::string exitCodesTable() {
  std::string out =
      "| Code | Name | From | Outcome | What happened | What to do |\n"
      "|---|---|---|---|---|---|\n";
  for (const exit_code::ExitCodeEntry& e : exit_code::kExitCodeTable) {
    out += "| " + codeCell(e.code) + " | " + cell(e.name) + " | " + originText(e.origin) + " | " +
           verdictText(e.verdict) + " | " + cell(e.meaning) + " | " + cell(e.action) + " |\n";
  }
  return out;
}

// Section names as the guide's markers spell them, each with the function that makes its table.
// regenerate() looks names up here and then requires every entry to occur in the guide, so a new
// entry needs its pair of markers in the guide too.
const std::map<std::string, std::string (*)()> kSections = {
    {"switches", switchesTable},
    {"keys", keysTable},
    {"exit-codes", exitCodesTable},
};

constexpr char kOpen[] = "<!-- generated: ";
// The line feed is part of the marker, so the table starts on a line of its own. Since main()
// reads the guide in binary mode, a marker line ending in CR LF does not match.
constexpr char kOpenEnd[] = " -->\n";
constexpr char kClose[] = "<!-- end generated -->";

// The guide with every generated section replaced; false (said on stderr)
// when a section is unknown, unclosed or missing.
bool regenerate(const std::string& guide, std::string& out) {
  // Before each search, out holds the new form of everything in the guide before `at`. Text is
  // appended to out, so the caller passes it empty, and after a false return it may hold only part
  // of the guide.
  std::map<std::string, bool> seen;
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = guide.find(kOpen, at);
    if (open == std::string::npos) break;
    const std::size_t nameStart = open + sizeof(kOpen) - 1;
    const std::size_t nameEnd = guide.find(kOpenEnd, nameStart);
    if (nameEnd == std::string::npos) {
      std::cerr << "a generated section's opening line is not closed\n";
      return false;
    }
    const std::string name = guide.substr(nameStart, nameEnd - nameStart);
    const auto section = kSections.find(name);
    if (section == kSections.end()) {
      std::cerr << "unknown generated section: " << name << "\n";
      return false;
    }
    // sizeof counts the terminating zero, hence the - 1 here and at nameStart. For "A<!--
    // generated: keys -->\nold<!-- end generated -->", open is 1, nameStart 17, nameEnd 21, body
    // 26 and close 29: the first 26 characters are kept, the table follows, and "old" is dropped.
    const std::size_t body = nameEnd + sizeof(kOpenEnd) - 1;
    const std::size_t close = guide.find(kClose, body);
    if (close == std::string::npos) {
      std::cerr << "generated section " << name << " has no \"" << kClose << "\"\n";
      return false;
    }
    out += guide.substr(at, body - at);
    out += section->second();
    // Resumes at the closing marker, not after it, so the next copy carries the marker into the
    // output and the guide can be regenerated again.
    at = close;
    seen[name] = true;
  }
  out += guide.substr(at);
  // A name that never occurred is created here as false by operator[], which is what reports it as
  // missing.
  for (const auto& [name, make] : kSections) {
    if (!seen[name]) {
      std::cerr << "the guide has no generated section " << name << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool write = argc == 3 && std::string(argv[1]) == "--write";
  if (argc != 2 && !write) {
    std::cerr << "usage: deploying_tables [--write] GUIDE\n";
    return 2;
  }
  // The guide is the last argument in both accepted forms.
  const char* path = argv[argc - 1];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << path << "\n";
    return 2;
  }
  std::ostringstream guide;
  guide << in.rdbuf();
  std::string out;
  // The whole result is built before the guide is opened for writing, so a guide with bad sections
  // is left as it was. That case exits with 1; wrong usage or an unreadable file exits with 2.
  if (!regenerate(guide.str(), out)) return 1;
  if (!write) {
    std::cout << out;
    return 0;
  }
  // The same path is truncated next; its old content is already held in memory.
  in.close();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << out;
  return file ? 0 : 2;
}
