#include "installer/extraction.h"

// Not built yet: no folders are made and nothing is written. The resource
// lookup is real, so a launcher without its package still ends as one.

std::string PrepareMsiPath(bool) { return std::string(); }

int ExtractResourceToFile(HMODULE module, int resourceId, const std::string&) {
  return FindResourceA(module, MAKEINTRESOURCEA(resourceId), "QUOR_INSTALLER") != nullptr ? 1 : 0;
}

void RemoveBaseImageCache() {}
void RemoveLegacySystemLaunchers() {}
