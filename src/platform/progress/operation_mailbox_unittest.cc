#include "platform/progress/operation_mailbox.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ipc/ipc_error.h"
#include "platform/ipc/thread.h"
#include "support/child_process.h"
#include "support/child_roles.h"

namespace progress {
namespace {

// Child role: posts {ID, STATE} into the mailbox NAME as the installation's
// other programs do.
QUOR_CHILD_ROLE(mailbox_post) {
  if (args.size() != 3) return 2;
  try {
    ClientOperation client(args[0].c_str());
    client.write(Operation(std::stoul(args[1]), std::stoul(args[2])));
    return 0;
  } catch (const std::exception&) {
    return 4;
  }
}

std::string uniqueName() { return "QuorTest-" + ipc::SharedMemoryUnsafe::createGuid(); }

void postFromAnotherProcess(const std::string& name, std::uint32_t id, std::uint32_t state) {
  test_support::ChildProcess child(
      test_support::currentProgramPath(),
      test_support::childRoleArguments("mailbox_post",
                                       {name, std::to_string(id), std::to_string(state)}));
  EXPECT_EQ(0u, child.wait());
}

TEST(ClientOperationTest, MakesTheMailboxWhenNobodyHasAndKeepsIt) {
  const std::string name = uniqueName();
  {
    ClientOperation writer(name.c_str());
    writer.post(3);
    ClientOperation reader(name.c_str());  // opens the writer's block
    EXPECT_EQ(Operation(3, Operation::Started), reader.read());
  }
  EXPECT_THROW(OperationMailbox::open(name.c_str()), ipc::PlatformError);
}

TEST(ClientOperationTest, PostsIntoTheReadersMailbox) {
  const std::string name = uniqueName();
  auto mailbox = OperationMailbox::create(name.c_str());
  EXPECT_EQ(Operation(), mailbox.read());
  ClientOperation(name.c_str()).post(2);
  EXPECT_EQ(Operation(2, Operation::Started), mailbox.read());
  postFromAnotherProcess(name, 5, Operation::Finished);
  EXPECT_EQ(Operation(5, Operation::Finished), mailbox.read());
  EXPECT_THROW(ClientOperation(name.c_str()).post(0), std::logic_error);
  EXPECT_THROW(ClientOperation(nullptr), std::logic_error);
}

// The progress bar of these tests; the reading and the timer thread call it
// (one at a time), the test thread looks at it.
class Bar final : public ProgressUpdater {
 public:
  std::uint32_t value() const override { return last_.load(); }
  std::uint32_t maximum() const override { return 1000; }
  void setValue(std::uint32_t v) override {
    std::lock_guard<std::mutex> guard(lock_);
    values_.push_back(static_cast<int>(v));
    last_ = v;
  }
  void complete() override {
    std::lock_guard<std::mutex> guard(lock_);
    values_.push_back(-1);
    completed_ = true;
  }
  bool completed() const { return completed_.load(); }
  std::vector<int> values() const {
    std::lock_guard<std::mutex> guard(lock_);
    return values_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<int> values_;
  std::atomic<std::uint32_t> last_{0};
  std::atomic<bool> completed_{false};
};

// Runs the reading loop on a thread of its own, as the progress dialog does.
class Reader final : public ipc::Runnable {
 public:
  Reader(const std::string& name, Bar& bar)
      : mailbox_(OperationMailbox::create(name.c_str())),
        system_(mailbox_),
        run_(installationSequence(), bar, system_),
        thread_(ipc::Thread::start(this, false)) {}
  ~Reader() override {
    run_.requestEnd();
    ipc::Thread::join(thread_);
  }
  void run() override {
    run_.readLoop();
    ended_ = true;
  }
  void join() { ipc::Thread::join(thread_); }
  SequenceRun& sequence() { return run_; }
  bool ended() const { return ended_.load(); }

 private:
  OperationMailbox mailbox_;
  MailboxSequenceSystem system_;
  SequenceRun run_;
  std::atomic<bool> ended_{false};
  ipc::Thread::Id thread_;
};

bool waitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 6000; ++i) {
    if (condition()) return true;
    Sleep(10);
  }
  return false;
}

TEST(MailboxReadingTest, RecordsFromTwoProcessesDriveTheBarToItsEnd) {
  const std::string name = uniqueName();
  Bar bar;
  Reader reader(name, bar);
  ClientOperation(name.c_str()).post(1);
  // The timer moves the bar inside chunk 1.
  ASSERT_TRUE(waitFor([&] { return bar.value() > 0; }));
  postFromAnotherProcess(name, 4, Operation::Started);
  ASSERT_TRUE(waitFor([&] { return bar.value() > 444; }));
  postFromAnotherProcess(name, 7, Operation::Finished);
  reader.join();  // a Finished record for the last chunk ends the run by itself
  EXPECT_TRUE(reader.ended());
  EXPECT_TRUE(bar.completed());

  const std::vector<int> values = bar.values();
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(-1, values.back());
  int last = 0;
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    EXPECT_GE(values[i], last) << "the bar moved back at " << i;
    EXPECT_LE(values[i], 999);
    last = values[i];
  }
  // Chunks 1 to 3 were completed by the jump to 4, chunks 4 to 6 by the
  // Finished record of 7.
  for (int end : {148, 222, 444, 741, 889, 963}) {
    EXPECT_NE(values.end(), std::find(values.begin(), values.end(), end)) << end;
  }
}

TEST(MailboxReadingTest, OutsideRequestEndsTheLoopAndItsTimer) {
  const std::string name = uniqueName();
  Bar bar;
  Reader reader(name, bar);
  ClientOperation(name.c_str()).post(2);
  ASSERT_TRUE(waitFor([&] { return bar.value() > 148; }));
  reader.sequence().requestEnd();
  reader.join();
  EXPECT_TRUE(reader.ended());
  EXPECT_FALSE(bar.completed());
  // Nothing moves the bar once the loop has ended: its timer is gone.
  const std::size_t count = bar.values().size();
  Sleep(300);
  EXPECT_EQ(count, bar.values().size());
}

}  // namespace
}  // namespace progress
