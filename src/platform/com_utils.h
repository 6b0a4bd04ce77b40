// Scoped OLE initialisation of the calling thread.
#pragma once

class OleInitializer {
 public:
  // OleInitialize(NULL); a failure is logged at WARNING and leaves the
  // thread as it was.
  OleInitializer();
  // OleUninitialize, only when the constructor succeeded.
  ~OleInitializer();
  OleInitializer(const OleInitializer&) = delete;
  OleInitializer& operator=(const OleInitializer&) = delete;

  bool succeeded() const { return succeeded_; }

 private:
  bool succeeded_;
};
