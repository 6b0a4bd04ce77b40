#include "ui/completion_dialogs.h"

// Not built yet: no page is shown.
void FinishUIInstallationWithSecurityPrompts(const std::string&, bool, bool, const std::string&) {}
void ShowIncompleteDialog(int) {}
void ShowCompletionDialogAlone(bool) {}
