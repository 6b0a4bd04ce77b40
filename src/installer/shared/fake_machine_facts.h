// Another machine as the installer layer's tests need it: its Windows
// version, bitness and folders. Test code only.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>

#include <map>
#include <string>

#include "platform/sys_info.h"

namespace installer_test {

// Another machine's answers: its Windows version, bitness and folders.
class FakeFacts : public SysInfo::WindowsFacts {
 public:
  DWORD major = 10, minor = 0;
  BYTE productType = VER_NT_WORKSTATION;
  WORD architecture = PROCESSOR_ARCHITECTURE_AMD64;
  BOOL wow64 = FALSE;
  // SHGetKnownFolderPath: missing export, failure, or the path.
  bool hasKnownFolderFunction = true;
  HRESULT knownFolderResult = S_OK;
  std::wstring localAppDataLow;
  std::map<int, std::wstring> folders;  // SHGetFolderPath by CSIDL; missing: E_FAIL
  std::wstring wow64Directory;

  bool rtlGetVersion(OSVERSIONINFOEXW& info, LONG& status) override {
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.wProductType = productType;
    status = 0;
    return true;
  }
  WORD nativeProcessorArchitecture() override { return architecture; }
  bool isWow64Process(BOOL& result, BOOL& answer) override {
    result = TRUE;
    answer = wow64;
    return true;
  }
  bool getKnownFolderPath(const GUID& folder, HRESULT& result, std::wstring& path) override {
    if (!hasKnownFolderFunction) return false;
    EXPECT_TRUE(IsEqualGUID(folder, FOLDERID_LocalAppDataLow));
    result = knownFolderResult;
    if (SUCCEEDED(result)) path = localAppDataLow;
    return true;
  }
  HRESULT getFolderPath(int csidl, wchar_t* path) override {
    auto it = folders.find(csidl & ~CSIDL_FLAG_MASK);
    if (it == folders.end()) return E_FAIL;
    wcsncpy(path, it->second.c_str(), MAX_PATH - 1);
    path[MAX_PATH - 1] = L'\0';
    return S_OK;
  }
  UINT getSystemWow64Directory(wchar_t* buffer, UINT size) override {
    if (wow64Directory.size() + 1 > size) return static_cast<UINT>(wow64Directory.size() + 1);
    wcscpy(buffer, wow64Directory.c_str());
    return static_cast<UINT>(wow64Directory.size());
  }
};

}  // namespace installer_test
