// The operation record that the installation's processes post into the
// operation mailbox, a named 8-byte shared-memory block.
#pragma once

#include <cstdint>
#include <type_traits>

namespace progress {

// The name under which every process of the installation opens the mailbox.
constexpr char kOperationMailboxName[] = "VexOperationSequenceSharedMemory";

// Two unsigned 32-bit words in the machine's (little-endian) order: the
// operation id, then its state. The record comes from other processes and is
// untrusted: any pair of values can turn up.
class Operation {
 public:
  enum State : std::uint32_t {
    Invalid = 0,  // nothing posted, or the mailbox was cleared
    Started = 1,
    Finished = 2,
    Aborted = 3,
  };

  Operation() = default;
  Operation(std::uint32_t id, std::uint32_t state) : id_(id), state_(state) {}

  std::uint32_t getId() const { return id_; }
  // May hold a value outside the enumeration.
  State getState() const { return static_cast<State>(state_); }

  bool operator==(const Operation& other) const {
    return id_ == other.id_ && state_ == other.state_;
  }
  bool operator!=(const Operation& other) const { return !(*this == other); }

 private:
  std::uint32_t id_ = 0;
  std::uint32_t state_ = Invalid;
};

static_assert(sizeof(Operation) == 8, "the mailbox holds exactly 8 bytes");
static_assert(std::is_trivially_copyable<Operation>::value &&
                  std::is_standard_layout<Operation>::value,
              "the record is copied byte for byte");

}  // namespace progress
