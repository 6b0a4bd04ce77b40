// The launcher's handler of installer messages: the start of three standard
// actions becomes an operation in the operation mailbox, from which the
// progress dialog draws its bar.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/msi/action_data.h"

class InstallCallback : public msi::Callback {
 public:
  using Poster = std::function<void(std::uint32_t operationId)>;

  // Posts into the operation mailbox.
  InstallCallback();
  // Posts through `poster` (tests).
  explicit InstallCallback(Poster poster);

  void onMessage(unsigned type, unsigned flags, const std::string& text) override;

 private:
  std::vector<std::string> tokens_;
  // The action name with the full stop that ends it in the action-start text.
  const std::map<std::string, std::uint32_t> actionOperationIds_;
  Poster poster_;
};
