#include "ui/setup_progress_dialog.h"

// Not built yet: no window is made.
void CSetupProgressDialog::createModeless() {}
void CSetupProgressDialog::showModal() {}
void CSetupProgressDialog::hide() {}
void CSetupProgressDialog::destroy() {}
