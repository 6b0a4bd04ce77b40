// The pages of the removal of out-of-date versions, each a page dialog that
// fills its page when it has loaded and answers the page's own events.
#pragma once

#include <string>
#include <vector>

#include "core/removal/out_of_date.h"
#include "html/dialog.h"

namespace qscrub {

// An entry of the removal lists.
struct SelectionEntry {
  bool selected = false;
  InstalledVersion version;
};
using SelectionList = std::vector<SelectionEntry>;

// The name a page shows for a version.
std::string displayName(const InstalledVersion& version);

// "Out-of-date versions detected": later (close, 1), uninstall (next, 2),
// the list link (4).
class QuorScrubDialog : public ui::Dialog {
 public:
  explicit QuorScrubDialog(const ui::DialogContext& context);
  void onEvent(const std::string& name, const std::vector<std::string>& params) override;
};

// The versions with check boxes: back (close, 1), next (2).
class QuorScrubVersionsDialog : public ui::Dialog {
 public:
  explicit QuorScrubVersionsDialog(const ui::DialogContext& context);
  void onLoadComplete() override;
  void onEvent(const std::string& name, const std::vector<std::string>& params) override;
  // Set before showing; read after.
  SelectionList list;
};

// The progress of the removal, then its completion: next (2), the list
// link (4). The page shows its progress view (showProgressView(1)), the
// completion after every chosen version went (0), or after one or more
// could not be uninstalled (2).
class QuorScrubProgressDialog : public ui::Dialog {
 public:
  explicit QuorScrubProgressDialog(const ui::DialogContext& context);
  void onLoadComplete() override;
  void onEvent(const std::string& name, const std::vector<std::string>& params) override;
  void setStatus(const InstalledVersion& version, int number, int total);
  bool complete = false;
  // With `complete`: an uninstall failed.
  bool failed = false;
};

// The versions removed and those remaining.
class QuorScrubCompleteDialog : public ui::Dialog {
 public:
  QuorScrubCompleteDialog(const ui::DialogContext& context, std::vector<InstalledVersion> removed,
                          std::vector<InstalledVersion> remaining);
  void onLoadComplete() override;

 private:
  std::vector<InstalledVersion> removed_;
  std::vector<InstalledVersion> remaining_;
};

// A managed machine: the versions found, nothing removed.
class QuorScrubDRSDialog : public ui::Dialog {
 public:
  QuorScrubDRSDialog(const ui::DialogContext& context, std::vector<InstalledVersion> versions);
  void onLoadComplete() override;

 private:
  std::vector<InstalledVersion> versions_;
};

}  // namespace qscrub
