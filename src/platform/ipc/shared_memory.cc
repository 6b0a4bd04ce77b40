/*
 * Creates or opens a named file mapping and gives access to its bytes through mapped views. The
 * block object owns just the handle; each Snapshot maps the memory anew and unmaps it at its end.
 * Failed system calls throw PlatformError with the step's name, except in the snapshot's
 * destructor, which logs the error because it must not throw.
 */
#include "platform/ipc/shared_memory.h"

#include <objbase.h>
#include <rpc.h>
#include <windows.h>

#include "core/base/log.h"
#include "core/ipc/ipc_error.h"
#include "platform/win_handles.h"

namespace ipc {

std::string SharedMemoryUnsafe::createGuid() {
  GUID guid;
  if (FAILED(CoCreateGuid(&guid)))
    IPC_THROW_AS(PlatformError, "ipc::SharedMemoryUnsafe::createGuid");
  RPC_CSTR text = nullptr;
  if (UuidToStringA(&guid, &text) != RPC_S_OK || text == nullptr)
    IPC_THROW_AS(PlatformError, "ipc::SharedMemoryUnsafe::createGuid");
  std::string result(reinterpret_cast<const char*>(text));
  // The RPC runtime allocated the text, so it is copied first and then given back here.
  RpcStringFreeA(&text);
  return result;
}

SharedMemoryUnsafe::SharedMemoryUnsafe(void* handle, std::uint32_t size, std::string name)
    : handle_(handle), size_(size), name_(std::move(name)) {}

SharedMemoryUnsafe::~SharedMemoryUnsafe() { closeHANDLE(handle_); }

std::unique_ptr<SharedMemoryUnsafe> SharedMemoryUnsafe::create(const char* name,
                                                               std::uint32_t size) {
  const std::string blockName = name != nullptr ? std::string(name) : createGuid();
  // An existing block of that name is opened instead, which counts as made.
  HANDLE handle =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, blockName.c_str());
  if (handle == nullptr) IPC_THROW_AS(PlatformError, "ipc::SharedMemoryUnsafe::create");
  // The constructor is private, which rules out std::make_unique. The size kept is the one asked
  // for, also when an existing block was opened.
  return std::unique_ptr<SharedMemoryUnsafe>(new SharedMemoryUnsafe(handle, size, blockName));
}

std::unique_ptr<SharedMemoryUnsafe> SharedMemoryUnsafe::open(const char* name, std::uint32_t size) {
  VEX_ASSERT(name);
  HANDLE handle = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name);
  if (handle == nullptr) IPC_THROW_AS(PlatformError, "ipc::SharedMemoryUnsafe::create");
  return std::unique_ptr<SharedMemoryUnsafe>(new SharedMemoryUnsafe(handle, size, name));
}

// The snapshot keeps no reference to the block, and a mapped view stays valid after the handle is
// closed. MapViewOfFile takes FILE_MAP_ALL_ACCESS as write access, so a handle from open() is
// enough.
SharedMemoryUnsafe::Snapshot::Snapshot(const SharedMemoryUnsafe& block)
    : base_(MapViewOfFile(block.handle_, FILE_MAP_ALL_ACCESS, 0, 0, block.size_)),
      data_(base_),
      size_(block.size_) {
  // A throw here skips the destructor, so a null view is never unmapped.
  if (base_ == nullptr) IPC_THROW_AS(PlatformError, "ipc::SharedMemoryUnsafe::Snapshot::Snapshot");
}

SharedMemoryUnsafe::Snapshot::~Snapshot() {
  try {
    if (!UnmapViewOfFile(base_))
      IPC_THROW_AS(PlatformError, "ipc::SharedMemoryUnsafe::Snapshot::~Snapshot");
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("ipc::SharedMemoryUnsafe::Snapshot::~Snapshot");
  }
}

void SharedMemoryUnsafe::Snapshot::flush() {
  if (!FlushViewOfFile(base_, size_))
    IPC_THROW_AS(PlatformError, "ipc::SharedMemoryUnsafe::Snapshot::flush");
}

}  // namespace ipc
