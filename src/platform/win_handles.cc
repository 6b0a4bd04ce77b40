/*
 * Closes each kind of handle for the owning holders, skipping empty values because a holder closes
 * whatever it has, even nothing.
 */
#include "platform/win_handles.h"

#include "platform/sys_error.h"

void closeHANDLE(HANDLE handle) {
  if (!isValidHandle(handle)) return;
  if (!CloseHandle(handle)) {
    LOG_LAST_ERROR_AS("closeHANDLE", "CloseHandle(" + pointerText(handle) + ")");
  }
}

void closeInternetHandle(HINTERNET handle) {
  if (handle == nullptr) return;
  if (!InternetCloseHandle(handle)) {
    LOG_LAST_ERROR_AS("closeInternetHandle", "InternetCloseHandle(" + pointerText(handle) + ")");
  }
}

void closeRegHandle(HKEY key) {
  if (key == nullptr) return;
  // The error comes as the return value, not through the last error, so its text is made from
  // `result`.
  LONG result = RegCloseKey(key);
  if (result != ERROR_SUCCESS) {
    LOG_FAILED_CALL_AS("closeRegHandle", "RegCloseKey(" + pointerText(key) + ")",
                       sysErrorText(static_cast<DWORD>(result)));
  }
}

void freeLocalMemory(HLOCAL memory) {
  if (memory != nullptr) LocalFree(memory);
}

void releaseCryptContext(HCRYPTPROV provider) {
  // Zero is the empty value here, as HCRYPTPROV is an integer and not a pointer.
  if (provider != 0 && !CryptReleaseContext(provider, 0)) {
    LOG_LAST_ERROR_AS("releaseCryptContext", "CryptReleaseContext");
  }
}

void destroyCryptHash(HCRYPTHASH hash) {
  if (hash != 0 && !CryptDestroyHash(hash)) {
    LOG_LAST_ERROR_AS("destroyCryptHash", "CryptDestroyHash");
  }
}
