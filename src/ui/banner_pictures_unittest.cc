// The banner pictures the progress page shows in place of its own picture
// once downloaded: the launcher keeps one only when its SHA-256 equals string
// IDS_BANNER_DIGEST of the string table in the page language, so every
// language must carry the digest of its own picture, and every picture must be
// one GDI+ reads at the size of the page's picture control.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/checksum.h"
#include "platform/dll.h"
#include "platform/tstrings_win.h"
#include "resource_ids.h"
#include "support/launcher_module.h"
#include "support/ui_languages.h"
#include "ui/wizard_look.h"

namespace ui {
namespace {

// The banner folder the build took the digests from.
// Its picture of a language: QuorBanner_<tag>.jpg.
std::string picturePath(const test_support::UiLanguage& language) {
  return std::string(QUOR_BANNER_DIR) + "/QuorBanner_" + language.locale.languageTag() + ".jpg";
}

// The table entry `id` in exactly the language `language`, or "" when absent.
std::string tableString(HMODULE module, unsigned id, LANGID language) {
  const HRSRC block =
      FindResourceExW(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(id / 16 + 1), language);
  if (block == nullptr) return std::string();
  const auto* entry = static_cast<const WCHAR*>(LockResource(LoadResource(module, block)));
  for (unsigned i = 0; i < id % 16; ++i) entry += 1 + *entry;
  return tstrings::toUtf8(std::wstring(entry + 1, *entry));
}

using BannerDigestTest = test_support::LauncherModuleTest;

TEST_F(BannerDigestTest, EveryLanguageCarriesTheDigestOfItsOwnPicture) {
  for (const test_support::UiLanguage& banner : test_support::uiLanguages()) {
    SCOPED_TRACE(banner.locale.languageTag());
    char digest[65] = "";
    ASSERT_TRUE(getCheckSum(picturePath(banner).c_str(), digest));
    EXPECT_EQ(digest, tableString(module_, IDS_BANNER_DIGEST, banner.resourceLanguage));
    // The entry the page language finds (a table of the neutral sublanguage
    // serves some users), and the check that accepts a download with it.
    ScopedPageLanguage page(banner.locale.langId());
    const std::string carried = loadText(reinterpret_cast<HINSTANCE>(module_), IDS_BANNER_DIGEST);
    EXPECT_EQ(digest, carried);
    EXPECT_TRUE(verifyCheckSum(picturePath(banner).c_str(), carried.c_str()));
  }
}

// GDI+'s flat interface, loaded as the progress page loads it.
class Gdiplus {
 public:
  struct StartupInput {
    UINT32 version = 1;
    void* debugEventCallback = nullptr;
    BOOL suppressBackgroundThread = FALSE;
    BOOL suppressExternalCodecs = FALSE;
  };

  Gdiplus() {
    const StartupInput input;
    started_ = startup && startup()(&token_, &input, nullptr) == 0;
  }
  ~Gdiplus() {
    if (started_) shutdown()(token_);
  }
  bool started() const { return started_; }

  const Dll library = Dll::fromSystemFolder("gdiplus.dll");
  const DllFunction<int WINAPI(ULONG_PTR*, const StartupInput*, void*)> startup{library,
                                                                                "GdiplusStartup"};
  const DllFunction<void WINAPI(ULONG_PTR)> shutdown{library, "GdiplusShutdown"};
  const DllFunction<int WINAPI(const WCHAR*, void**)> fromFile{library, "GdipCreateBitmapFromFile"};
  const DllFunction<int WINAPI(void*, GUID*)> rawFormat{library, "GdipGetImageRawFormat"};
  const DllFunction<int WINAPI(void*, UINT*)> width{library, "GdipGetImageWidth"};
  const DllFunction<int WINAPI(void*, UINT*)> height{library, "GdipGetImageHeight"};
  const DllFunction<int WINAPI(void*, HBITMAP*, DWORD)> toHbitmap{library,
                                                                  "GdipCreateHBITMAPFromBitmap"};
  const DllFunction<int WINAPI(void*)> dispose{library, "GdipDisposeImage"};

 private:
  ULONG_PTR token_ = 0;
  bool started_ = false;
};

// {B96B3CAE-0728-11D3-9D7B-0000F81EF32E}, GDI+'s ImageFormatJPEG.
constexpr GUID kJpegFormat = {
    0xB96B3CAE, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

// The width and height of the launcher's own picture of the progress page.
SIZE productPictureSize(HMODULE module) {
  const HRSRC found =
      FindResourceW(module, MAKEINTRESOURCEW(IDB_PRODUCT_PICTURE), MAKEINTRESOURCEW(2));
  if (found == nullptr) return {0, 0};
  const auto* header =
      static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
  return {header->biWidth, header->biHeight};
}

TEST_F(BannerDigestTest, EveryPictureIsAJpegGdiplusReadsAtTheSizeOfTheProgressPicture) {
  const SIZE size = productPictureSize(module_);
  ASSERT_GT(size.cx, 0);
  ASSERT_GT(size.cy, 0);
  Gdiplus gdiplus;
  ASSERT_TRUE(gdiplus.fromFile && gdiplus.rawFormat && gdiplus.width && gdiplus.height &&
              gdiplus.toHbitmap && gdiplus.dispose);
  ASSERT_TRUE(gdiplus.started());
  for (const test_support::UiLanguage& banner : test_support::uiLanguages()) {
    SCOPED_TRACE(banner.locale.languageTag());
    void* image = nullptr;
    const int status = gdiplus.fromFile()(tstrings::toUtf16(picturePath(banner)).c_str(), &image);
    EXPECT_EQ(0, status);
    if (status != 0 || image == nullptr) continue;
    GUID format{};
    UINT width = 0;
    UINT height = 0;
    EXPECT_EQ(0, gdiplus.rawFormat()(image, &format));
    EXPECT_TRUE(IsEqualGUID(kJpegFormat, format));
    EXPECT_EQ(0, gdiplus.width()(image, &width));
    EXPECT_EQ(0, gdiplus.height()(image, &height));
    EXPECT_EQ(static_cast<UINT>(size.cx), width);
    EXPECT_EQ(static_cast<UINT>(size.cy), height);
    // The bitmap the page paints.
    HBITMAP bitmap = nullptr;
    EXPECT_EQ(0, gdiplus.toHbitmap()(image, &bitmap, 0xFFFFFFFF));
    BITMAP info{};
    EXPECT_EQ(static_cast<int>(sizeof info), GetObjectW(bitmap, sizeof info, &info));
    EXPECT_EQ(size.cx, info.bmWidth);
    EXPECT_EQ(size.cy, info.bmHeight);
    if (bitmap != nullptr) DeleteObject(bitmap);
    gdiplus.dispose()(image);
  }
}

}  // namespace
}  // namespace ui
