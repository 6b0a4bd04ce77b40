// opmailbox.exe post ID STATE [NAME]   writes the record {ID, STATE}
// opmailbox.exe read [NAME]            prints the current record as "ID STATE"
// opmailbox.exe watch MS [NAME]        prints the record and every change of it
//                                      until it is cleared to "0 0" or MS
//                                      milliseconds have passed
//
// The operation mailbox from outside the launcher, for scenario tests: `post`
// is what the installation's other programs do (a test package runs it from
// a custom action); `read` and `watch` show which operations were posted.
// NAME defaults to the launcher's mailbox. States: 0 Invalid, 1 Started,
// 2 Finished, 3 Aborted.
//
// The block exists only while some process holds it: a post into a mailbox
// that nobody holds is lost when this program ends, as it would be for the
// product's programs. `watch` holds it (making it if need be) while it runs;
// it reads the block without pause, so it sees even records that are replaced
// a moment later.
//
// Exit codes: 0 done, 1 failure (on standard error), 2 usage, 3 (read) no
// mailbox of that name exists.
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "core/ipc/ipc_error.h"
#include "core/progress/operation.h"
#include "platform/progress/operation_mailbox.h"

namespace {

using progress::ClientOperation;
using progress::Operation;
using progress::OperationMailbox;

int usage() {
  std::fputs(
      "usage: opmailbox.exe post ID STATE [NAME]\n"
      "       opmailbox.exe read [NAME]\n"
      "       opmailbox.exe watch MILLISECONDS [NAME]\n",
      stderr);
  return 2;
}

// A decimal number of 32 bits, nothing else.
bool parseNumber(const char* text, std::uint32_t& value) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || parsed > 0xFFFFFFFFull) return false;
  value = static_cast<std::uint32_t>(parsed);
  return true;
}

void print(const Operation& record) {
  std::printf("%lu %lu\n", static_cast<unsigned long>(record.getId()),
              static_cast<unsigned long>(record.getState()));
  std::fflush(stdout);
}

int post(const char* name, std::uint32_t id, std::uint32_t state) {
  ClientOperation(name).write(Operation(id, state));
  return 0;
}

int read(const char* name) {
  std::unique_ptr<ipc::SharedMemoryUnsafe> block;
  try {
    block = ipc::SharedMemoryUnsafe::open(name, sizeof(Operation));
  } catch (const ipc::PlatformError&) {
    std::fprintf(stderr, "opmailbox: no mailbox named %s\n", name);
    return 3;
  }
  print(OperationMailbox(std::move(block)).read());
  return 0;
}

int watch(const char* name, std::uint32_t milliseconds) {
  ClientOperation mailbox(name);  // holds the block while we watch
  // One view for the whole watch, read without pause: a record that the next
  // one replaces within microseconds is still seen.
  HANDLE block = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
  const volatile std::uint32_t* words =
      block ? static_cast<const volatile std::uint32_t*>(
                  MapViewOfFile(block, FILE_MAP_READ, 0, 0, sizeof(Operation)))
            : nullptr;
  if (words == nullptr) {
    std::fprintf(stderr, "opmailbox: cannot map %s\n", name);
    return 1;
  }
  const Operation cleared;
  const DWORD start = GetTickCount();
  Operation last(words[0], words[1]);
  print(last);
  while (GetTickCount() - start < milliseconds) {
    const Operation now(words[0], words[1]);
    if (now == last) {
      SwitchToThread();
      continue;
    }
    print(now);
    last = now;
    if (now == cleared) break;
  }
  UnmapViewOfFile(const_cast<std::uint32_t*>(words));
  CloseHandle(block);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  try {
    if (command == "post" && (argc == 4 || argc == 5)) {
      std::uint32_t id = 0, state = 0;
      if (!parseNumber(argv[2], id) || !parseNumber(argv[3], state)) return usage();
      return post(argc == 5 ? argv[4] : progress::kOperationMailboxName, id, state);
    }
    if (command == "read" && (argc == 2 || argc == 3)) {
      return read(argc == 3 ? argv[2] : progress::kOperationMailboxName);
    }
    if (command == "watch" && (argc == 3 || argc == 4)) {
      std::uint32_t milliseconds = 0;
      if (!parseNumber(argv[2], milliseconds)) return usage();
      return watch(argc == 4 ? argv[3] : progress::kOperationMailboxName, milliseconds);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "opmailbox: %s\n", e.what());
    return 1;
  }
  return usage();
}
