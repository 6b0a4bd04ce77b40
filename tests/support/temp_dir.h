// A fresh folder that is removed with everything in it when the test ends.
#pragma once

#include <string>
#include <vector>

namespace test_support {

class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // UTF-8, with the platform's separators, no trailing separator.
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// What a recording stand-in (recordargs.exe and its kind) at `program` was
// started with, one entry per start, from "<program>.starts".
std::vector<std::string> recordedArguments(const std::string& program);

}  // namespace test_support
