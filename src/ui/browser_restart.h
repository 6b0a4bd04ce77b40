// The browser restart the product's package asks for: the browsers it
// names are closed and started again on the verification page, so that
// they load the newly installed product.
#pragma once

#include "core/roles/install_state.h"

// For each request: a launcher running as a 32-bit process closes the
// browser's processes of this session and starts it again on the
// verification page (Firefox first, Internet Explorer last); a 64-bit
// process closes nothing. True when a browser was closed for a restart.
// The requests themselves stay; their owner deletes them.
bool BrowserRestart(const roles::RestartRequests& requests);
