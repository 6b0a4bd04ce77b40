// The look all native pages share: the dialog background colour, the header
// band painted with the banner bitmap, the fonts chosen for the system's
// country, and text lines whose "<l>...</l>" part becomes a link.
#pragma once

#include <windows.h>

#include <string>

#include "ui/window/dialog.h"

namespace ui {

// The pages' background: RGB(231, 229, 213).
constexpr COLORREF kPageBackground = RGB(231, 229, 213);

// The face of the pages' fonts for the system's default country (its
// English name) and the OS level: "MS UI Gothic" in Japan; "Segoe UI" from
// Windows Vista (level 2) on, except in Korea, China and Taiwan; else
// "Mox Sans". Countries compare without regard to case.
std::string dialogFontFace(const std::string& country, int osLevel);

// A font of `points` points on the screen, bold or medium weight, in the
// face above; owned by the caller.
AutoFont createDialogFont(bool bold, int points);

// Turns the "<l>...</l>" part of the SysLink control's text into a link to
// `url`, then shrinks the control to its text and centres it when the text
// is narrower. False (logged) when the control or URL is missing or the
// text has no such part; the text is then unchanged.
bool MakeLink4SysLinkCtrl(HWND control, const std::string& url);

// Gives the focus to `button` and brings `dialog` to the front without
// keeping it on top (before Vista: makes the button's window the foreground
// window).
void bringToFront(HWND dialog, HWND button);

// A bitmap selected into a memory device context, ready to be drawn from.
class MemoryBitmap {
 public:
  ~MemoryBitmap() { release(); }
  // Takes `bitmap` (owned from here on, also on failure) into a memory
  // device context compatible with `dc`; false when `bitmap` is null.
  bool hold(HBITMAP bitmap, HDC dc);
  bool held() const { return memory_.get() != nullptr; }
  HDC dc() const { return memory_.get(); }
  SIZE size() const { return size_; }
  // Stretches the whole bitmap onto `target` at that place and size.
  void draw(HDC target, int left, int top, int width, int height) const;
  void release();

 private:
  AutoBitmap bitmap_;
  AutoMemoryDc memory_;
  HGDIOBJ previous_ = nullptr;
  SIZE size_{};
};

// The header band of a page: the banner bitmap, loaded on first use and
// stretched over the band control.
class HeaderBand {
 public:
  // Paints the band; answers the brush for WM_CTLCOLORSTATIC.
  HBRUSH paint(HINSTANCE instance, HWND band, HDC dc);
  void release() { banner_.release(); }

 private:
  MemoryBitmap banner_;
};

// Opens the link a page's WM_NOTIFY reports clicked in the default browser:
// true (with the notification's answer in `result`) when it was one.
bool openClickedLink(const NMHDR& header, LRESULT& result);

// A URL of a link clicked on a page (NM_CLICK or NM_RETURN of a SysLink):
// true with the URL in UTF-8.
bool clickedLink(const NMHDR& header, std::string& url);

// The language the pages are shown in: a Windows language identifier, 0
// for the resource loader's own choice. Process-wide; set before a page is
// made.
void setPageLanguage(LANGID language);
LANGID pageLanguage();

// Shows the pages in `language` while it lives.
class ScopedPageLanguage {
 public:
  explicit ScopedPageLanguage(LANGID language) : previous_(pageLanguage()) {
    setPageLanguage(language);
  }
  ~ScopedPageLanguage() { setPageLanguage(previous_); }
  ScopedPageLanguage(const ScopedPageLanguage&) = delete;
  ScopedPageLanguage& operator=(const ScopedPageLanguage&) = delete;

 private:
  LANGID previous_;
};

// The language of `instance`'s resource of that type and id that serves
// `wanted`: the same language, else its neutral form (German 7 serves
// 0x0407 and 0x0C07), else English (United States); 0 when none of them
// exists (the loader then chooses).
LANGID resourceLanguage(HINSTANCE instance, LPCWSTR type, LPCWSTR id, LANGID wanted);

// The language of dialog template `templateId` that serves the page language.
LANGID templateLanguage(HINSTANCE instance, int templateId);

// The text of string resource `id` of `instance` in the page language,
// UTF-8; empty when it is missing.
std::string loadText(HINSTANCE instance, unsigned id);

}  // namespace ui
