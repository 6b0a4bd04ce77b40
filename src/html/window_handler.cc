#include "html/window_handler.h"

#include "core/html/page_address.h"
#include "platform/tstrings_win.h"

namespace ui {

DialogContext& dialogContext() {
  static DialogContext context;
  return context;
}

const std::string& defaultBaseUrl() {
  static const std::string url = [] {
    // The wide name: a narrow one turns what lies outside the ANSI code page
    // into look-alikes, and the address would name another file.
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return page_address::resBaseUrl(tstrings::toUtf8(std::wstring(path, length)));
  }();
  return url;
}

std::string WindowHandler::getLocale() { return dialogContext().locale; }

}  // namespace ui
