// What the log needs from the system: the clock and ids of a record, and an
// append that no other writer can interleave with.
#pragma once

#include <string>

#include "core/base/log.h"

class LogBackend {
 public:
  // NotOpened: another writer holds the file (the caller retries);
  // Refused: the file may not be written there at all (no retry).
  enum class AppendResult { Written, NotOpened, Refused };

  virtual ~LogBackend() = default;

  // Local time, process and thread ids; the module name is filled by the caller.
  virtual LogRecordStamp stamp() = 0;
  // Opens `path` for appending (created when missing) with other writers
  // denied, writes `record` (line feeds become CR LF) in one write, closes it.
  virtual AppendResult appendRecord(const std::string& path, const std::string& record) = 0;
  virtual void sleepMilliseconds(unsigned milliseconds) = 0;
};

// The backend records are written through. A build starts with its own
// default (`defaultLogBackend`); the platform's start-up installs the one of
// the system it runs on before any other thread exists.
LogBackend* logBackend();
void setLogBackend(LogBackend* backend);

// The native build's file access; null in Windows builds, whose platform
// layer brings its own. Without a backend nothing is written.
LogBackend* defaultLogBackend();
