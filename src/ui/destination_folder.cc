#include "ui/destination_folder.h"

#include <cctype>

namespace ui {
namespace {

bool endsWithElement(const std::string& path, const std::string& element) {
  if (path.size() < element.size() + 1) return false;
  const std::size_t start = path.size() - element.size();
  const char before = path[start - 1];
  if (before != '\\' && before != '/') return false;
  for (std::size_t i = 0; i < element.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(path[start + i])) !=
        std::tolower(static_cast<unsigned char>(element[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string destinationForPickedFolder(const std::string& picked,
                                       const std::string& productVersion) {
  std::string folder = picked;
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  const std::string own = "qpk" + productVersion;
  if (endsWithElement(folder, own)) return folder + "\\";
  if (!endsWithElement(folder, "Quor")) folder += "\\Quor";
  return folder + "\\" + own + "\\";
}

}  // namespace ui
