/*
 * Runs the welcome and destination folder pages and hands the user's choices back to the caller.
 * The Show functions build a page, show it modally and copy its choice out only for the results
 * that carry one. A page creates its brush and fonts when it is initialised, lends them to its
 * controls while they paint, and releases them when its window is destroyed; the choice itself
 * stays in the object and can be read afterwards. The folder picker comes from one process-wide
 * slot, which ScopedFolderPicker swaps and which is copied into a page when the page is made.
 */
#include "ui/wizard_dialogs.h"

#include <commctrl.h>
#include <shlobj.h>

#include <utility>

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "platform/browsers.h"
#include "platform/reg_key.h"
#include "platform/tstrings_win.h"
#include "resource_ids.h"
#include "ui/destination_folder.h"

namespace ui {
namespace {

// Stock brushes belong to the system, so they are returned bare and never put into an AutoBrush.
HBRUSH stockBrush(int which) { return static_cast<HBRUSH>(GetStockObject(which)); }

// The control only borrows the font: the holder has to keep it for as long as the control paints
// with it.
void setFont(HWND control, const AutoFont& font) {
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
}

// Every control of the dialog.
template <class Function>
void forEachChild(HWND dialog, Function function) {
  // Walks the direct children only; windows inside a control are not visited.
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    function(child);
  }
}

}  // namespace

namespace {

// Opens the browser at the folder the page shows (or the nearest of its
// folders that exists).
int CALLBACK startAtFolder(HWND browser, UINT message, LPARAM, LPARAM data) {
  // The browser calls back for other events too, but its selection can be set only once it is
  // initialised.
  if (message != BFFM_INITIALIZED || data == 0) return 0;
  std::wstring folder = reinterpret_cast<const wchar_t*>(data);
  // Cuts one level at a time: "C:\Given\Quor\" becomes "C:\Given\Quor", then "C:\Given", then
  // "C:". When even that does not exist there is no separator left, and the browser keeps its own
  // starting point.
  while (!folder.empty() && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const std::size_t separator = folder.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return 0;
    folder.resize(separator);
  }
  if (!folder.empty()) {
    // TRUE says that the last argument is a path and not an item list.
    SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
  }
  return 0;
}

}  // namespace

bool browseForFolder(HWND owner, std::string& folder) {
  // The structure below stores bare pointers, so this string and `current` must stay alive until
  // the browser has returned.
  const std::wstring title = tstrings::toUtf16(
      loadText(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)),
               IDS_BROWSE_FOLDER_TITLE));
  BROWSEINFOW browse{};
  browse.hwndOwner = owner;
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNFSANCESTORS | BIF_RETURNONLYFSDIRS;
  const std::wstring current = tstrings::toUtf16(folder);
  browse.lpfn = startAtFolder;
  browse.lParam = reinterpret_cast<LPARAM>(current.c_str());
  LPITEMIDLIST computer = nullptr;
  // When this fails, pidlRoot stays null and the browser is rooted at the desktop instead.
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer))) {
    browse.pidlRoot = computer;
  }
  LPITEMIDLIST chosen = SHBrowseForFolderW(&browse);
  bool picked = false;
  if (chosen != nullptr) {
    wchar_t path[MAX_PATH] = L"";
    // Fails for an item without a file system path; `folder` is then left as it was and the result
    // is false.
    if (SHGetPathFromIDListW(chosen, path)) {
      folder = tstrings::toUtf8(path);
      picked = true;
    }
    CoTaskMemFree(chosen);
  }
  // The shell allocated both item lists and leaves freeing them to the caller, whether or not a
  // path came out.
  if (computer != nullptr) CoTaskMemFree(computer);
  return picked;
}

namespace {

// Returns a reference so that the scoped object can replace the content. Being a local static, the
// slot is set up on first use, whatever the order of static initialisation.
FolderPicker& runPicker() {
  static FolderPicker picker = browseForFolder;
  return picker;
}

}  // namespace

// A page copies the picker when it is made, so the swap affects only pages made later.
ScopedFolderPicker::ScopedFolderPicker(FolderPicker picker)
    : previous_(std::exchange(runPicker(), std::move(picker))) {}

ScopedFolderPicker::~ScopedFolderPicker() { runPicker() = std::move(previous_); }

bool confirmCancel(HWND owner, HINSTANCE instance) {
  // The loaded text serves as the format string, so every translation has to keep the placeholder
  // for the version.
  const std::string question = tstrings::format(loadText(instance, IDS_CANCEL_QUESTION).c_str(),
                                                build_constants::kProductVersion);
  // No is the default button, so a stray Enter does not cancel. A box that could not be shown
  // returns 0, which also counts as No.
  return MessageBoxW(owner, tstrings::toUtf16(question).c_str(),
                     tstrings::toUtf16(loadText(instance, IDS_SETUP_CAPTION)).c_str(),
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

// --- welcome -------------------------------------------------------------

CWelcomeDialog::CWelcomeDialog(HINSTANCE instance, bool changeFolder)
    : NativeDialog(instance, IDD_WELCOME, templateLanguage(instance, IDD_WELCOME)),
      changeFolder_(changeFolder) {}

INT_PTR CWelcomeDialog::onInitDialog() {
  background_.reset(CreateSolidBrush(kPageBackground));
  SetDlgItemTextW(hwnd(), IDC_WELCOME_TITLE,
                  tstrings::toUtf16(loadText(instance(), IDS_WELCOME_TITLE)).c_str());
  SetDlgItemTextW(hwnd(), IDC_WELCOME_TEXT,
                  tstrings::toUtf16(loadText(instance(), IDS_WELCOME_TEXT)).c_str());
  if (changeFolder_) CheckDlgButton(hwnd(), IDC_CHANGE_FOLDER_CHECK, BST_CHECKED);

  normalFont_ = createDialogFont(false, 10);
  titleFont_ = createDialogFont(true, 12);
  forEachChild(hwnd(), [this](HWND child) {
    setFont(child, GetDlgCtrlID(child) == IDC_WELCOME_TITLE ? titleFont_ : normalFont_);
  });
  // After the fonts, because the control is shrunk to its text and the text's size depends on the
  // font.
  MakeLink4SysLinkCtrl(item(IDC_LINK_DATA), loadText(instance(), IDS_DATA_URL));
  MakeLink4SysLinkCtrl(item(IDC_LINK_LICENSE), loadText(instance(), IDS_LICENSE_URL));

  bringToFront(hwnd(), item(IDOK));
  return FALSE;  // the focus is set
}

bool CWelcomeDialog::onCommand(int id, int, HWND) {
  if (id == IDOK) {
    EnableWindow(hwnd(), FALSE);
    // Read before end(), which destroys a modeless window together with its check box.
    changeFolder_ = IsDlgButtonChecked(hwnd(), IDC_CHANGE_FOLDER_CHECK) == BST_CHECKED;
    end(IDOK);
    return true;
  }
  if (id == IDCANCEL) {
    // Ends with IDCANCEL only when the user confirms; the run records the
    // decline.
    if (!confirmCancel(hwnd(), instance())) return true;
    EnableWindow(hwnd(), FALSE);
    end(IDCANCEL);
    return true;
  }
  return false;
}

bool CWelcomeDialog::onNotify(const NMHDR& header, LRESULT& result) {
  return openClickedLink(header, result);
}

HBRUSH CWelcomeDialog::onColor(UINT message, HDC dc, HWND control) {
  // Tested first because `control` is the dialog itself here, not a control with an id to switch
  // on.
  if (message == WM_CTLCOLORDLG) return static_cast<HBRUSH>(background_.get());
  switch (GetDlgCtrlID(control)) {
    case IDC_HEADER_BAND:
      return header_.paint(instance(), control, dc);
    case IDC_WELCOME_TITLE:
      SetBkMode(dc, TRANSPARENT);
      SelectObject(dc, titleFont_.get());
      return static_cast<HBRUSH>(background_.get());
    case IDC_CHANGE_FOLDER_CHECK:
      SetBkMode(dc, TRANSPARENT);
      return static_cast<HBRUSH>(background_.get());
    default:
      return stockBrush(WHITE_BRUSH);
  }
}

void CWelcomeDialog::releaseGraphics() {
  header_.release();
  titleFont_.reset();
  normalFont_.reset();
  background_.reset();
}

// --- destination folder ----------------------------------------------------

CChangeFolder::CChangeFolder(HINSTANCE instance, const std::string& folder, bool hideBack,
                             FolderPicker pick)
    : NativeDialog(instance, IDD_CHANGE_FOLDER, templateLanguage(instance, IDD_CHANGE_FOLDER)),
      folder_(folder),
      hideBack_(hideBack),
      pick_(std::move(pick)) {}

INT_PTR CChangeFolder::onInitDialog() {
  background_.reset(CreateSolidBrush(kPageBackground));
  if (hideBack_) ShowWindow(item(IDC_BACK_BUTTON), SW_HIDE);
  normalFont_ = createDialogFont(false, 10);
  pathFont_ = createDialogFont(false, 8);
  titleFont_ = createDialogFont(true, 12);
  for (int id : {IDOK, IDC_CHANGE_BUTTON, IDC_BACK_BUTTON}) setFont(item(id), normalFont_);
  for (int id : {IDC_FOLDER_PROMPT, IDC_FOLDER_LABEL}) setFont(item(id), normalFont_);
  setFont(item(IDC_FOLDER_PATH), pathFont_);
  setFont(item(IDC_FOLDER_TITLE), titleFont_);
  // Set here and after each change, never while painting: setting a text
  // repaints the control.
  SetDlgItemTextW(hwnd(), IDC_FOLDER_PATH, tstrings::toUtf16(folder_).c_str());
  bringToFront(hwnd(), item(IDOK));
  return FALSE;
}

bool CChangeFolder::onCommand(int id, int, HWND) {
  switch (id) {
    case IDOK:
    case IDC_BACK_BUTTON:
      // Both buttons end the page with their own id, so the caller can tell Next from Back;
      // folder_ is kept either way.
      EnableWindow(hwnd(), FALSE);
      end(id);
      return true;
    case IDCANCEL:
      if (confirmCancel(hwnd(), instance())) {
        EnableWindow(hwnd(), FALSE);
        end(IDCANCEL);
      }
      return true;
    case IDC_CHANGE_BUTTON:
      change();
      return true;
    default:
      return false;
  }
}

void CChangeFolder::change() {
  EnableWindow(hwnd(), FALSE);
  // The picker starts at the folder shown; what it gives is a parent folder
  // for the product's own.
  std::string chosen = folder_;
  // The picker works on a copy, so a cancelled choice leaves folder_ alone. An empty picker is
  // skipped, as calling one would throw.
  if (pick_ && pick_(item(IDC_CHANGE_BUTTON), chosen)) {
    folder_ = destinationForPickedFolder(chosen, build_constants::kProductVersion);
    logit("Selected Folder: " + folder_ + "\n");
    SetDlgItemTextW(hwnd(), IDC_FOLDER_PATH, tstrings::toUtf16(folder_).c_str());
  }
  // Enabled before the focus is set, because a control of a disabled window cannot take it.
  EnableWindow(hwnd(), TRUE);
  SetFocus(item(IDOK));
}

HBRUSH CChangeFolder::onColor(UINT message, HDC dc, HWND control) {
  if (message == WM_CTLCOLORDLG) return static_cast<HBRUSH>(background_.get());
  switch (GetDlgCtrlID(control)) {
    case IDC_HEADER_BAND:
      return header_.paint(instance(), control, dc);
    case IDC_FOLDER_TITLE:
      SetBkMode(dc, TRANSPARENT);
      SelectObject(dc, titleFont_.get());
      return static_cast<HBRUSH>(background_.get());
    case IDC_WHITE_BODY:
      return stockBrush(WHITE_BRUSH);
    case IDC_FOLDER_PROMPT:
    case IDC_FOLDER_LABEL:
      SelectObject(dc, normalFont_.get());
      return stockBrush(WHITE_BRUSH);
    case IDC_FOLDER_PATH:
      SelectObject(dc, pathFont_.get());
      return stockBrush(WHITE_BRUSH);
    default:
      return static_cast<HBRUSH>(background_.get());
  }
}

void CChangeFolder::releaseGraphics() {
  header_.release();
  titleFont_.reset();
  pathFont_.reset();
  normalFont_.reset();
  background_.reset();
}

std::string defaultDestinationFolder() {
  RegKey::Value value;
  try {
    // The Program Files of the package's kind: the 64-bit build installs a
    // 64-bit package, the shipped launcher a 32-bit one (its own view).
    const RegKey& machine = RunsAs64BitProcess() ? HKLM64 : HKLM32;
    // A missing key or value arrives as an exception and gives the empty result.
    value =
        machine.open("SOFTWARE\\Microsoft\\Windows\\CurrentVersion").queryValue("ProgramFilesDir");
  } catch (const std::exception&) {
    return std::string();
  }
  // Only a text that ends in its zero counts; an expandable one is not
  // expanded.
  if ((value.type != REG_SZ && value.type != REG_EXPAND_SZ) || value.data.size() < 2 ||
      value.data.size() % sizeof(wchar_t) != 0) {
    return std::string();
  }
  // The size was found to be even and at least 2, so there is at least one character to copy into:
  // "C:\PF" with its zero is 12 bytes, 6 characters.
  std::wstring text(value.data.size() / sizeof(wchar_t), L'\0');
  memcpy(&text[0], value.data.data(), value.data.size());
  if (text.back() != L'\0') return std::string();
  // Cuts at the first zero, which drops the terminator and anything after it: the 6 characters
  // above become 5.
  text.resize(wcslen(text.c_str()));
  return tstrings::format("%s\\Quor\\qpk%s\\", tstrings::toUtf8(text).c_str(),
                          build_constants::kProductVersion);
}

int ShowWelcomeDialog(HINSTANCE instance, bool& changeFolder) {
  CWelcomeDialog dialog(instance, changeFolder);
  const INT_PTR result = dialog.showModal(GetActiveWindow());
  // A cancelled page, or one that could not be made (-1), leaves the caller's flag unchanged.
  if (result == IDOK) changeFolder = dialog.changeFolder();
  return static_cast<int>(result);
}

int ShowChangeFolderDialog(HINSTANCE instance, bool hideBack, std::string& folder) {
  // The default is looked up only when the caller has no folder yet; after Back, the folder kept
  // earlier is shown again.
  CChangeFolder dialog(instance, folder.empty() ? defaultDestinationFolder() : folder, hideBack,
                       runPicker());
  const INT_PTR result = dialog.showModal(GetActiveWindow());
  // Back keeps the choice for when the page comes again.
  if (result == IDOK || result == IDC_BACK_BUTTON) folder = dialog.folder();
  return static_cast<int>(result);
}

}  // namespace ui
