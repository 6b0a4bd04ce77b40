// The status ping: one document of the run's outcome and the machine's
// properties, posted to the status address of the online options. Best
// effort: every failure is logged and the run goes on; no retry, no queue.
#pragma once

#include <windows.h>

#include <string>

#include "core/report/ping_arguments.h"
#include "installer/reporting/run_texts.h"

// Builds and posts the ping of a run within `timeoutMs`: 1 when no ping was
// due (disabled, no allowed status address, a reinstall still to come, a
// declined install) or it was sent; 0 when sending failed.
int SendHeadRequest(const RunTexts& texts, const PingArguments& arguments, DWORD timeoutMs);

// Posts `document` to `address` within `timeoutMs`, following only
// redirects to allowed addresses: 1 when the service answered 200, else 0
// (logged). The document is logged with its token masked.
int SendHeadRequest(const std::string& address, const std::string& document, DWORD timeoutMs);

// Logs "Ping Values: ..." at INFO.
void LogHeadRequestBuffer(const std::string& document);

// 0 unknown, 1 Internet Explorer, 2 Firefox, 3 Chrome or another browser.
int GetDefaultBrowserId();
// "B" + installed flags of Internet Explorer, Firefox and Chrome + "00",
// looked up in the registry view of the process's bitness.
std::string GetBrowserFlags(bool process32);
