// A task that a thread runs.
#pragma once

namespace ipc {

class Runnable {
 public:
  virtual ~Runnable() = default;
  virtual void run() = 0;
};

// How a thread takes ownership of a task. Made with new; run() runs the task
// and then deletes the owner, and with it the task, also when the task throws.
class RunnableOwner final : public Runnable {
 public:
  explicit RunnableOwner(Runnable* task);
  ~RunnableOwner() override;
  RunnableOwner(const RunnableOwner&) = delete;
  RunnableOwner& operator=(const RunnableOwner&) = delete;

  void run() override;

 private:
  Runnable* task_;
};

}  // namespace ipc
