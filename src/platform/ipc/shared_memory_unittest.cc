/*
 * Tests the named blocks within one process and between two. Most tests hold several handles to
 * one name and check that what one writes another reads. The last test starts this same program
 * again as a child that plays the role defined below, so the result travels back both as an exit
 * code and through the shared record. Names contain a fresh GUID, which keeps parallel or repeated
 * runs from meeting in one block.
 */
#include "platform/ipc/shared_memory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/ipc/ipc_error.h"
#include "support/child_process.h"
#include "support/child_roles.h"

namespace ipc {
namespace {

// Two 32-bit fields make 8 bytes, the size that the tests also pass as a plain number.
struct Pair {
  std::uint32_t a;
  std::uint32_t b;
};

// Child role: opens the block NAME, checks that it holds {A, B}, then writes
// {A + 1, B + 1}. Exit code 0 when it found what it expected.
QUOR_CHILD_ROLE(sharedmemory_bump) {
  // The exit code tells the parent which step failed: 2 for a wrong argument count, 3 for
  // unexpected contents, 4 for an exception, such as a block that could not be opened.
  if (args.size() != 3) return 2;
  try {
    auto block = SharedMemory<Pair>::open(args[0].c_str());
    Pair seen = block.read();
    if (seen.a != std::stoul(args[1]) || seen.b != std::stoul(args[2])) return 3;
    Pair next{seen.a + 1, seen.b + 1};
    block.write(&next);
    return 0;
  } catch (const std::exception&) {
    return 4;
  }
}

std::string uniqueName() { return "QuorTest-" + SharedMemoryUnsafe::createGuid(); }

TEST(SharedMemoryTest, GuidNames) {
  const std::string guid = SharedMemoryUnsafe::createGuid();
  ASSERT_EQ(36u, guid.size());
  for (std::size_t i = 0; i < guid.size(); ++i) {
    // The groups have 8, 4, 4, 4 and 12 digits, so the dashes stand at 8, 13, 18 and 23, and 32
    // digits plus 4 dashes give 36.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ('-', guid[i]);
    } else {
      EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(guid[i])) &&
                  !std::isupper(static_cast<unsigned char>(guid[i])))
          << guid;
    }
  }
  auto first = SharedMemoryUnsafe::create(nullptr, 8);
  auto second = SharedMemoryUnsafe::create(nullptr, 8);
  EXPECT_EQ(36u, first->getName().size());
  EXPECT_NE(first->getName(), second->getName());
  EXPECT_EQ(8u, first->getSize());
}

TEST(SharedMemoryTest, OpenFindsOnlyABlockThatExists) {
  const std::string name = uniqueName();
  try {
    SharedMemoryUnsafe::open(name.c_str(), 8);
    FAIL() << "opened a block nobody made";
  } catch (const VexError<PlatformError>& e) {
    EXPECT_NE(std::string::npos,
              std::string(e.what()).find("at ipc::SharedMemoryUnsafe::create(): ipc error"))
        << e.what();
  }
  auto made = SharedMemory<Pair>(SharedMemoryUnsafe::create(name.c_str(), sizeof(Pair)));
  auto opened = SharedMemory<Pair>::open(name.c_str());
  EXPECT_EQ(0u, opened.read().a);  // a new block is zeroed
  Pair record{7, 9};
  made.write(record);
  // The two objects have separate handles and each read maps a new view, so the 9 arrives through
  // the shared block itself.
  EXPECT_EQ(9u, opened.read().b);
  // Making it again opens the same block.
  auto again = SharedMemory<Pair>::create(name.c_str());
  EXPECT_EQ(7u, again.read().a);
}

TEST(SharedMemoryTest, BlockGoesWithItsLastHandle) {
  const std::string name = uniqueName();
  { auto made = SharedMemoryUnsafe::create(name.c_str(), 8); }
  // The inner scope closed the only handle, and the name went with it.
  EXPECT_THROW(SharedMemoryUnsafe::open(name.c_str(), 8), PlatformError);
}

TEST(SharedMemoryTest, RecordMustFillTheBlock) {
  SharedMemory<Pair> wrong(SharedMemoryUnsafe::create(nullptr, 4));
  Pair record{1, 2};
  // The block has 4 bytes and the record 8, so the size check throws before anything is copied.
  EXPECT_THROW(wrong.read(), std::logic_error);
  EXPECT_THROW(wrong.write(&record), std::logic_error);
  SharedMemory<Pair> right(SharedMemoryUnsafe::create(nullptr, sizeof(Pair)));
  EXPECT_THROW(right.write(nullptr), std::logic_error);
  EXPECT_THROW(SharedMemory<Pair>(nullptr), std::logic_error);
}

TEST(SharedMemoryTest, AnotherProcessReadsAndWritesTheBlockByName) {
  const std::string name = uniqueName();
  // This handle stays open until the test ends; without it the block would not exist when the
  // child looks for it.
  auto block = SharedMemory<Pair>::create(name.c_str());
  Pair record{41, 99};
  block.write(&record);
  test_support::ChildProcess child(
      test_support::currentProgramPath(),
      test_support::childRoleArguments("sharedmemory_bump", {name, "41", "99"}));
  EXPECT_EQ(0u, child.wait());
  // Read only after the child has ended, since no lock orders the two processes. The child turned
  // {41, 99} into {42, 100}.
  Pair seen = block.read();
  EXPECT_EQ(42u, seen.a);
  EXPECT_EQ(100u, seen.b);
}

}  // namespace
}  // namespace ipc
