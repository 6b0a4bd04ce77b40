// The destination folder a user's choice in the folder browser stands for.
#pragma once

#include <string>

namespace ui {

// The product's own folder below the folder the user picked, as installers
// do: "<picked>\Quor\qpk<version>\". A folder that already is the product's
// ("...\qpk<version>", any case) is kept, one that is the maker's folder
// ("...\Quor") gets the version's folder only. Always ends with one
// backslash, as the default folder does.
std::string destinationForPickedFolder(const std::string& picked,
                                       const std::string& productVersion);

}  // namespace ui
