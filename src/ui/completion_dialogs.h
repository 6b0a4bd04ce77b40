// The pages after the installer run.
#pragma once

#include <string>

void FinishUIInstallationWithSecurityPrompts(const std::string& installDir, bool verifyWish,
                                             bool showSecurityText, const std::string& browserId);
void ShowIncompleteDialog(int resultCode);
void ShowCompletionDialogAlone(bool verifyWish);
