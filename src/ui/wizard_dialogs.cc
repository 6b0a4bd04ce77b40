#include "ui/wizard_dialogs.h"

// Not built yet: the pages cannot be made.
int ShowWelcomeDialog(bool&) { return -1; }
int ShowChangeFolderDialog(bool, std::string&) { return -1; }
