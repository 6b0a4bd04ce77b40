// The status ping: one document of the run's outcome and the machine's
// properties, posted to the status address of the online options. Best
// effort: every failure is logged and the run goes on; no retry, no queue.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "core/report/ping_arguments.h"
#include "installer/reporting/run_texts.h"

// The ping's document of a run, with what the run keeps for it written: the
// install counters, the policy values a failed or declined run deletes, the
// offered sponsors' count taken. None when no ping is due (disabled, no
// allowed status address, a reinstall still to come, a declined install).
std::optional<std::string> PrepareHeadRequest(const RunTexts& texts,
                                              const PingArguments& arguments);

// PrepareHeadRequest, then the document posted within `timeoutMs`: 1 when no
// ping was due or it was sent; 0 when sending failed.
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
