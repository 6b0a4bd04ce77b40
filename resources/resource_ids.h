// Identifiers of the launcher's resources, shared by the resource script and
// the code.
#pragma once

#define IDR_PRODUCT_PACKAGE 103
#define IDR_UPDATER_PACKAGE 105
#define IDR_UTILITY_PROGRAM 12342

// Driver messages.
#define IDS_UNSUPPORTED_CAPTION 115
#define IDS_IN_PROGRESS_CAPTION 116
#define IDS_IN_PROGRESS_TEXT 117
#define IDS_UNSUPPORTED_TEXT 120
