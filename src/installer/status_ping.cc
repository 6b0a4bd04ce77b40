#include "installer/status_ping.h"

// Not built yet: no status address is ever known, so no ping is due, and the
// policy key is left alone.
int SendHeadRequest(const RunTexts&, const PingArguments&) { return 1; }
bool SetPolicyValue(const std::string*, const std::string&) { return false; }
