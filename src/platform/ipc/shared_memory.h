// Named blocks of shared memory backed by the paging file, which other
// processes of the session open by name. No lock guards a block: it suits
// small records written whole, whose readers tolerate an old one.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "core/base/vex_error.h"

namespace ipc {

class SharedMemoryUnsafe {
 public:
  // A fresh GUID in lower case without braces (36 characters).
  static std::string createGuid();
  // Makes the block, or opens the existing block of that name. A null name
  // gives a GUID name.
  static std::unique_ptr<SharedMemoryUnsafe> create(const char* name, std::uint32_t size);
  // Opens the existing block; throws when there is none, which is how
  // callers learn that nobody has made it yet.
  static std::unique_ptr<SharedMemoryUnsafe> open(const char* name, std::uint32_t size);

  // Closes this process's handle; the block goes when the last one closes.
  ~SharedMemoryUnsafe();
  SharedMemoryUnsafe(const SharedMemoryUnsafe&) = delete;
  SharedMemoryUnsafe& operator=(const SharedMemoryUnsafe&) = delete;

  const std::string& getName() const { return name_; }
  std::uint32_t getSize() const { return size_; }

  // The whole block mapped for the snapshot's lifetime.
  class Snapshot {
   public:
    explicit Snapshot(const SharedMemoryUnsafe& block);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    void* data() const { return data_; }
    std::uint32_t size() const { return size_; }
    // Writes the view back.
    void flush();

   private:
    void* base_;
    void* data_;
    std::uint32_t size_;
  };

 private:
  SharedMemoryUnsafe(void* handle, std::uint32_t size, std::string name);

  void* handle_;
  std::uint32_t size_;
  std::string name_;
};

// A block that holds one plain record.
template <class T>
class SharedMemory {
  static_assert(std::is_trivially_copyable<T>::value, "a block holds a plain record");

 public:
  explicit SharedMemory(std::unique_ptr<SharedMemoryUnsafe> impl)
      : block_(checked(std::move(impl))) {}

  static SharedMemory create(const char* name) {
    return SharedMemory(SharedMemoryUnsafe::create(name, sizeof(T)));
  }
  static SharedMemory open(const char* name) {
    return SharedMemory(SharedMemoryUnsafe::open(name, sizeof(T)));
  }

  const SharedMemoryUnsafe& block() const { return *block_; }

  T read() const {
    T buffer;
    read(buffer);
    return buffer;
  }
  void read(T& buffer) const {
    const SharedMemoryUnsafe& impl = *block_;
    SharedMemoryUnsafe::Snapshot snapshot(impl);
    VEX_ASSERT(sizeof(buffer) == impl.getSize());
    std::memcpy(&buffer, snapshot.data(), sizeof(buffer));
  }

  void write(const T* data) {
    VEX_ASSERT(data);
    const SharedMemoryUnsafe& impl = *block_;
    SharedMemoryUnsafe::Snapshot snapshot(impl);
    VEX_ASSERT(sizeof(*data) == impl.getSize());
    std::memcpy(snapshot.data(), data, sizeof(*data));
    snapshot.flush();
  }
  void write(const T& record) { write(&record); }

 private:
  static std::unique_ptr<SharedMemoryUnsafe> checked(std::unique_ptr<SharedMemoryUnsafe> impl) {
    VEX_ASSERT(impl);
    return impl;
  }

  std::unique_ptr<SharedMemoryUnsafe> block_;
};

}  // namespace ipc
