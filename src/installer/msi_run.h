// Running the product package through the Windows Installer.
#pragma once

#include "core/msi/action_data.h"

// The installer's result code, 0 on success.
int ExecCommand(msi::ActionData& action);
