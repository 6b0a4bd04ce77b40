/*
 * Gives the wizard pages their common fonts, links, header band and language choice.
 * MakeLink4SysLinkCtrl turns marked text into a link; a click on it comes back through
 * openClickedLink, which lets clickedLink extract the URL and hands it to the browser. HeaderBand
 * keeps its banner in a MemoryBitmap from the first successful paint until release. Template and
 * string lookups both go through resourceLanguage with one process-wide page language, so that
 * language has to be set before a page or text is requested.
 */
#include "ui/wizard_look.h"

#include <commctrl.h>

#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "platform/browsers.h"
#include "platform/resources.h"
#include "platform/sys_error.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "resource_ids.h"

namespace ui {

std::string dialogFontFace(const std::string& country, int osLevel) {
  const std::string name = tstrings::toLower(country);
  // Japan is decided before the OS level is looked at, so every level gives the same face there.
  if (name == "japan") return "MS UI Gothic";
  const bool eastAsian = name == "korea" || name == "china" || name == "taiwan";
  if (osLevel >= 2 && !eastAsian) return "Segoe UI";
  return "Mox Sans";
}

AutoFont createDialogFont(bool bold, int points) {
  wchar_t country[128] = L"";
  // On failure the country stays empty and matches no name, so the OS level alone picks the face.
  if (!GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGCOUNTRY, country, 128)) {
    LOG_LAST_ERROR("GetLocaleInfo(LOCALE_SENGCOUNTRY)");
  }
  const std::wstring face =
      tstrings::toUtf16(dialogFontFace(tstrings::toUtf8(country), SysInfo::getOsLevel()));
  LOGFONTW font{};
  HDC screen = GetDC(nullptr);
  // A negative height asks for the character height without internal leading: 9 points at 96 dpi
  // give -12.
  font.lfHeight = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  font.lfWeight = bold ? FW_BOLD : FW_MEDIUM;
  // The structure starts zeroed, so copying one character less than the array holds keeps the name
  // terminated.
  wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  AutoFont made(CreateFontIndirectW(&font));
  if (made.get() == nullptr) LOG_LAST_ERROR("CreateFontIndirect");
  return made;
}

bool MakeLink4SysLinkCtrl(HWND control, const std::string& url) {
  if (control == nullptr || url.empty()) {
    QLOG(Error) << "Wrong params: wnd=" << static_cast<const void*>(control) << ", url='" << url
                << "'";
    return false;
  }
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  // The buffer has room for the terminator; resizing to the copied count drops it again.
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, &text[0], length + 1)));
  const std::size_t open = text.find(L"<l>");
  const std::size_t close = text.find(L"</l>");
  if (open == std::wstring::npos || close == std::wstring::npos || close < open) {
    QLOG(Error) << "Cannot find open/close tag(s): "
                << ", url='" << url << "'"
                << ", text='" << tstrings::toUtf8(text) << "'";
    return false;
  }
  const std::wstring before = text.substr(0, open);
  // The opening tag is 3 characters long, the closing one 4. In "Click <l>here</l> for more." open
  // is 6 and close 13, so the inside is 4 characters from 9 and the rest starts at 17.
  const std::wstring inside = text.substr(open + 3, close - open - 3);
  const std::wstring after = text.substr(close + 4);
  const std::wstring linked =
      before + L"<A HREF=\"" + tstrings::toUtf16(url) + L"\">" + inside + L"</A>" + after;
  SetWindowTextW(control, linked.c_str());

  // Shrink to the plain text and centre it, so that only the text is a
  // target and the line stands in the middle of the page.
  const std::wstring plain = before + inside + after;
  const HWND parent = GetParent(control);
  RECT measured{};
  GetClientRect(parent, &measured);
  HDC dc = GetDC(control);
  // A fresh device context has the system font; measuring without the control's own font would
  // give the wrong width.
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  DrawTextW(dc, plain.c_str(), static_cast<int>(plain.size()), &measured,
            DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  RECT client{};
  GetClientRect(control, &client);
  const int width = measured.right - measured.left;
  if (width < client.right - client.left) {
    RECT window{};
    GetWindowRect(control, &window);
    // Mapping two points converts the whole rectangle from screen to parent coordinates, which
    // SetWindowPos expects for a child.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&window), 2);
    RECT parentClient{};
    GetClientRect(parent, &parentClient);
    const int left = (parentClient.right - parentClient.left - width) / 2;
    SetWindowPos(control, nullptr, left, window.top, width, measured.bottom - measured.top,
                 SWP_NOZORDER);
  }
  return true;
}

void bringToFront(HWND dialog, HWND button) {
  // Unlike a bare SetFocus, this message also keeps the dialog's default button in step with the
  // focus.
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
  if (SysInfo::getOsLevel() < 2) {
    SetForegroundWindow(button);
    return;
  }
  SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(dialog, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

bool MemoryBitmap::hold(HBITMAP bitmap, HDC dc) {
  // Dropping the old bitmap first lets one object be filled repeatedly, and leaves it empty when
  // the new bitmap is null.
  release();
  bitmap_.reset(bitmap);
  if (bitmap == nullptr) return false;
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  size_ = {info.bmWidth, info.bmHeight};
  memory_.reset(CreateCompatibleDC(dc));
  previous_ = SelectObject(memory_.get(), bitmap);
  return true;
}

void MemoryBitmap::draw(HDC target, int left, int top, int width, int height) const {
  StretchBlt(target, left, top, width, height, memory_.get(), 0, 0, size_.cx, size_.cy, SRCCOPY);
}

// Works on an empty object too, so an explicit release followed by the destructor does no harm.
void MemoryBitmap::release() {
  // The bitmap leaves the device context before either is deleted.
  if (memory_.get() != nullptr && previous_ != nullptr) SelectObject(memory_.get(), previous_);
  previous_ = nullptr;
  memory_.reset();
  bitmap_.reset();
  size_ = {};
}

HBRUSH HeaderBand::paint(HINSTANCE instance, HWND band, HDC dc) {
  // A failed load leaves nothing held, so the next paint tries again.
  if (!banner_.held()) {
    const auto bitmap = static_cast<HBITMAP>(LoadImageW(
        instance, MAKEINTRESOURCEW(IDB_WIZARD_BANNER), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    if (bitmap == nullptr) LOG_LAST_ERROR("LoadImage(" + std::to_string(IDB_WIZARD_BANNER) + ")");
    if (!banner_.hold(bitmap, dc)) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  RECT client{};
  GetClientRect(band, &client);
  banner_.draw(dc, 0, 0, client.right, client.bottom);
  // With the null brush the static control does not erase the banner just drawn; stock brushes
  // need no deletion.
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

bool openClickedLink(const NMHDR& header, LRESULT& result) {
  std::string url;
  if (!clickedLink(header, url)) return false;
  browsers::launchDefault(url);
  result = 0;
  return true;
}

bool clickedLink(const NMHDR& header, std::string& url) {
  if (header.code != NM_CLICK && header.code != NM_RETURN) return false;
  wchar_t className[16] = L"";
  GetClassNameW(header.hwndFrom, className, 16);
  // Other control classes send the same codes with different structures, so the class must match
  // before the header is read as an NMLINK.
  if (_wcsicmp(className, WC_LINK) != 0) return false;
  const auto& link = reinterpret_cast<const NMLINK&>(header);
  url = tstrings::toUtf8(link.item.szUrl);
  return true;
}

namespace {
LANGID gPageLanguage = 0;
}  // namespace

void setPageLanguage(LANGID language) { gPageLanguage = language; }

LANGID pageLanguage() { return gPageLanguage; }

LANGID resourceLanguage(HINSTANCE instance, LPCWSTR type, LPCWSTR id, LANGID wanted) {
  if (wanted == 0) return 0;
  // For 0x0416 the order is 0x0416, 0x0016, 0x0409.
  for (LANGID language :
       {wanted, static_cast<LANGID>(MAKELANGID(PRIMARYLANGID(wanted), SUBLANG_NEUTRAL)),
        static_cast<LANGID>(0x0409)}) {
    if (FindResourceExW(instance, type, id, language) != nullptr) return language;
  }
  return 0;
}

LANGID templateLanguage(HINSTANCE instance, int templateId) {
  return resourceLanguage(instance, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(templateId),
                          gPageLanguage);
}

std::string loadText(HINSTANCE instance, unsigned id) {
  // String 100 is entry 4 of block 7: 100 / 16 + 1 and 100 % 16.
  const LPCWSTR block = MAKEINTRESOURCEW(id / 16 + 1);
  const LANGID language = resourceLanguage(instance, MAKEINTRESOURCEW(6), block, gPageLanguage);
  if (language == 0) return StringResource(id, instance).string();
  // A block holds 16 counted UTF-16 entries.
  const HRSRC found = FindResourceExW(instance, MAKEINTRESOURCEW(6), block, language);
  const HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
  const auto* entry = static_cast<const WCHAR*>(loaded != nullptr ? LockResource(loaded) : nullptr);
  if (entry == nullptr) {
    LOG_LAST_ERROR("LoadResource(string " + std::to_string(id) + ")");
    return std::string();
  }
  const WCHAR* end = entry + SizeofResource(instance, found) / sizeof(WCHAR);
  // Each entry is a length followed by that many characters, so skipping one moves by its length
  // plus 1.
  for (unsigned index = 0; index < id % 16 && entry < end; ++index) entry += 1 + *entry;
  // Both the length and the characters it announces must lie inside the block before they are
  // read.
  if (entry >= end || entry + 1 + *entry > end) return std::string();
  return tstrings::toUtf8(std::wstring(entry + 1, entry + 1 + *entry));
}

}  // namespace ui
