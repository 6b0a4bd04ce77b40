// The welcome and destination folder pages.
#pragma once

#include <string>

// 1 Install, 2 cancel confirmed, -1 the dialog could not be made.
int ShowWelcomeDialog(bool& changeFolder);
// 1 Next (folder chosen), 2 cancel confirmed, 1029 Back, -1.
int ShowChangeFolderDialog(bool hideBack, std::string& folder);
