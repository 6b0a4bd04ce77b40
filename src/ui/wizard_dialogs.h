// The welcome and destination folder pages of an interactive installation.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "ui/window/dialog.h"
#include "ui/wizard_look.h"

namespace ui {

// Asks the user for a folder, owned by `owner`, starting at `folder`: true
// with the chosen one's path in it.
using FolderPicker = std::function<bool(HWND owner, std::string& folder)>;
// The system's folder browser, rooted at "Computer".
bool browseForFolder(HWND owner, std::string& folder);

// The picker of the destination pages the run shows: the system's folder
// browser, unless a test program has put another in its place for as long
// as this object lives (the test launcher's seam; one at a time).
class ScopedFolderPicker {
 public:
  explicit ScopedFolderPicker(FolderPicker picker);
  ~ScopedFolderPicker();
  ScopedFolderPicker(const ScopedFolderPicker&) = delete;
  ScopedFolderPicker& operator=(const ScopedFolderPicker&) = delete;

 private:
  FolderPicker previous_;
};

// The "Are you sure you want to cancel" question of both pages: true on Yes.
bool confirmCancel(HWND owner, HINSTANCE instance);

// Template 110: Install (1) or a confirmed Cancel (2). The change-folder
// flag is the "Change destination folder" box, in and out.
class CWelcomeDialog : public NativeDialog {
 public:
  CWelcomeDialog(HINSTANCE instance, bool changeFolder);
  bool changeFolder() const { return changeFolder_; }

 protected:
  INT_PTR onInitDialog() override;
  bool onCommand(int id, int code, HWND control) override;
  bool onNotify(const NMHDR& header, LRESULT& result) override;
  HBRUSH onColor(UINT message, HDC dc, HWND control) override;
  void onDestroy() override { releaseGraphics(); }

 private:
  void releaseGraphics();

  bool changeFolder_;
  AutoBrush background_;
  AutoFont normalFont_;
  AutoFont titleFont_;
  HeaderBand header_;
};

// Template 113: Next (1) with the folder, Back (1029), or a confirmed
// Cancel (2).
class CChangeFolder : public NativeDialog {
 public:
  // `folder` is the folder shown first; `pick` asks for another.
  CChangeFolder(HINSTANCE instance, const std::string& folder, bool hideBack,
                FolderPicker pick = browseForFolder);
  const std::string& folder() const { return folder_; }

 protected:
  INT_PTR onInitDialog() override;
  bool onCommand(int id, int code, HWND control) override;
  HBRUSH onColor(UINT message, HDC dc, HWND control) override;
  void onDestroy() override { releaseGraphics(); }

 private:
  void releaseGraphics();
  void change();

  std::string folder_;
  bool hideBack_;
  FolderPicker pick_;
  AutoBrush background_;
  AutoFont normalFont_;
  AutoFont pathFont_;
  AutoFont titleFont_;
  HeaderBand header_;
};

// The folder the destination page shows when the configuration names none:
// <ProgramFilesDir of the 32-bit view>\Quor\qpk<product version>\ , or empty
// when that value cannot be read.
std::string defaultDestinationFolder();

// The pages as the driver shows them, modally over the active window; -1
// when a page cannot be made.
int ShowWelcomeDialog(HINSTANCE instance, bool& changeFolder);
int ShowChangeFolderDialog(HINSTANCE instance, bool hideBack, std::string& folder);

}  // namespace ui
