/*
 * Connects the removal pages with the sequence that shows them. Once a page has loaded, its dialog
 * fills it by calling the page's script functions; what the user does comes back as named events
 * with string parameters. Links to a list become the dialog's kList result, check box changes go
 * into the selection list, and other events are left to the base dialog.
 */
#include "removal/scrub_dialogs.h"

#include "core/base/tstrings.h"

namespace qscrub {

namespace {

// The page's link tokens arrive as "a" events with the token as address.
bool isLink(const std::string& name, const std::vector<std::string>& params, const char* token) {
  return name == "a" && !params.empty() && params[0] == token;
}

}  // namespace

std::string displayName(const InstalledVersion& version) {
  return productDisplayName(version.version, version.bitness);
}

QuorScrubDialog::QuorScrubDialog(const ui::DialogContext& context)
    : Dialog("quorscrub.html", context) {}

void QuorScrubDialog::onEvent(const std::string& name, const std::vector<std::string>& params) {
  if (isLink(name, params, "manageListLink")) {
    // Returns without the base class, so that the link's token is not handled there as an ordinary
    // address.
    setResult(kList);
    return;
  }
  Dialog::onEvent(name, params);
}

QuorScrubVersionsDialog::QuorScrubVersionsDialog(const ui::DialogContext& context)
    : Dialog("quorscrub_versions.html", context) {}

void QuorScrubVersionsDialog::onLoadComplete() {
  std::string selection;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // One character per entry in list order: with the first and third of three versions selected,
    // the page gets '101'.
    selection += list[i].selected ? '1' : '0';
    window().execJScript(tstrings::format("addListItem('%d','%s');", static_cast<int>(i),
                                          displayName(list[i].version).c_str()));
  }
  if (!list.empty()) {
    // Sent after the loop, because the boxes can be set only once their items have been added.
    window().execJScript(tstrings::format("updateListItems('%s');", selection.c_str()));
  }
  Dialog::onLoadComplete();
}

void QuorScrubVersionsDialog::onEvent(const std::string& name,
                                      const std::vector<std::string>& params) {
  if (name == "checkbox_clicked" && !params.empty()) {
    // The page sends the state of all boxes in the same '0' and '1' form. The double bound keeps a
    // string shorter or longer than the list from reaching past either. Changes go straight into
    // `list`, so a caller that sees the user go back must discard them.
    for (std::size_t i = 0; i < params[0].size() && i < list.size(); ++i) {
      list[i].selected = params[0][i] == '1';
    }
  }
  Dialog::onEvent(name, params);
}

QuorScrubProgressDialog::QuorScrubProgressDialog(const ui::DialogContext& context)
    : Dialog("quorscrub_progress.html", context) {}

void QuorScrubProgressDialog::onLoadComplete() {
  // `complete` and `failed` are read when the page loads, so they have to be set before the dialog
  // is shown again for the completion.
  window().execJScript(tstrings::format("showProgressView(%d)", !complete ? 1 : failed ? 2 : 0));
  Dialog::onLoadComplete();
}

void QuorScrubProgressDialog::onEvent(const std::string& name,
                                      const std::vector<std::string>& params) {
  if (isLink(name, params, "viewListLink")) {
    setResult(kList);
    return;
  }
  Dialog::onEvent(name, params);
}

// `number` counts from 1: the second of three chosen versions is sent as '2','3'.
void QuorScrubProgressDialog::setStatus(const InstalledVersion& version, int number, int total) {
  window().execJScript(
      tstrings::format("setStatus('%s','%d','%d')", displayName(version).c_str(), number, total));
}

QuorScrubCompleteDialog::QuorScrubCompleteDialog(const ui::DialogContext& context,
                                                 std::vector<InstalledVersion> removed,
                                                 std::vector<InstalledVersion> remaining)
    : Dialog("quorscrub_complete.html", context),
      removed_(std::move(removed)),
      remaining_(std::move(remaining)) {}

void QuorScrubCompleteDialog::onLoadComplete() {
  // Both lists are on one page; the first argument names the one that receives the item.
  for (const InstalledVersion& v : removed_) {
    window().execJScript(
        tstrings::format("addListItem('%s', '%s');", "uninstalledList", displayName(v).c_str()));
  }
  for (const InstalledVersion& v : remaining_) {
    window().execJScript(
        tstrings::format("addListItem('%s', '%s');", "remainingList", displayName(v).c_str()));
  }
  Dialog::onLoadComplete();
}

QuorScrubDRSDialog::QuorScrubDRSDialog(const ui::DialogContext& context,
                                       std::vector<InstalledVersion> versions)
    : Dialog("quorscrub_drs.html", context), versions_(std::move(versions)) {}

void QuorScrubDRSDialog::onLoadComplete() {
  for (const InstalledVersion& v : versions_) {
    window().execJScript(tstrings::format("addListItem('%s');", displayName(v).c_str()));
  }
  Dialog::onLoadComplete();
}

}  // namespace qscrub
