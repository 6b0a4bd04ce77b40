/*
 * Creates a uniquely named folder for a test, removes it at the end, and offers small file helpers
 * whose paths are UTF-8 strings. Each path goes through fromUtf8 before it reaches the file
 * system, and comes back through u8string.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace test_support {
namespace {

// On Windows a path built straight from a std::string would be read in the ANSI code page, which
// breaks non-ASCII names.
fs::path fromUtf8(const std::string& path) { return fs::u8path(path); }

}  // namespace

ScopedTempDir::ScopedTempDir() {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() /
                         ("quor-test-" + std::to_string(stamp) + "-" + std::to_string(++counter));
    std::error_code error;
    // Yields false when the folder already exists, so a name in use is never shared; the next
    // attempt takes a new counter value.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.u8string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // Takes an error code because an exception leaving a destructor would end the program.
  fs::remove_all(fromUtf8(path_), ignored);
}

std::string ScopedTempDir::file(const std::string& name) const {
  return (fromUtf8(path_) / fromUtf8(name)).u8string();
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string readFile(const std::string& path) {
  std::ifstream in(fromUtf8(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(fromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps, since a failed open leaves the stream in a failed state.
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool fileExists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(fromUtf8(path), ignored);
}

std::vector<std::string> recordedArguments(const std::string& program) {
  std::vector<std::string> starts;
  const std::string path = program + ".starts";
  if (!fileExists(path)) return starts;
  const std::string text = readFile(path);
  std::size_t at = 0;
  while ((at = text.find("args=", at)) != std::string::npos) {
    const std::size_t end = text.find("\r\n", at);
    // Skips the 5 characters of "args=": a line ending in "args=--a b" gives "--a b". Without a
    // closing CR LF the entry runs to the end of the text.
    starts.push_back(text.substr(at + 5, end - at - 5));
    // Going on from the line's end keeps an "args=" inside the recorded arguments from counting as
    // another start.
    at = end;
  }
  return starts;
}

}  // namespace test_support
