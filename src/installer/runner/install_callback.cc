#include "installer/runner/install_callback.h"

#include "core/progress/operation.h"
#include "platform/progress/operation_mailbox.h"

namespace {

constexpr unsigned kActionStart = 0x08000000;  // INSTALLMESSAGE_ACTIONSTART

void postToMailbox(std::uint32_t operationId) {
  // Opens the mailbox, or makes it when nobody has yet; gone right after.
  progress::ClientOperation(progress::kOperationMailboxName).post(operationId);
}

}  // namespace

InstallCallback::InstallCallback() : InstallCallback(&postToMailbox) {}

InstallCallback::InstallCallback(Poster poster)
    : actionOperationIds_{{"CostInitialize.", 1}, {"InstallInitialize.", 2}, {"CreateFolders.", 3}},
      poster_(std::move(poster)) {}

void InstallCallback::onMessage(unsigned type, unsigned, const std::string& text) {
  if (type != kActionStart) return;
  // "Action 14:05:09: InstallInitialize. Initializing..." : the third blank-
  // separated token is the action name with its full stop.
  tokens_.clear();
  std::string::size_type start = 0;
  for (;;) {
    auto blank = text.find(' ', start);
    tokens_.push_back(text.substr(start, blank == std::string::npos ? blank : blank - start));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  if (tokens_.size() < 3) return;
  auto found = actionOperationIds_.find(tokens_[2]);
  if (found != actionOperationIds_.end()) poster_(found->second);
}
