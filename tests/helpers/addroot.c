/* addroot.exe CERT.der: adds a certificate to the machine's trusted root
 * store of this prefix, so that WinINet trusts servers it signed. Exits with
 * 0 when it is there (also when it was there before), 1 on failure. */
#include <windows.h>

#include <wincrypt.h>

#include <stdio.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 99;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    printf("cannot open: %lu\n", GetLastError());
    return 1;
  }
  BYTE data[16384];
  DWORD size = 0;
  BOOL read = ReadFile(file, data, sizeof(data), &size, NULL);
  CloseHandle(file);
  if (!read || size == 0 || size == sizeof(data)) return 1;
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (store == NULL) {
    printf("CertOpenStore: %lu\n", GetLastError());
    return 1;
  }
  BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, data, size,
                                                CERT_STORE_ADD_REPLACE_EXISTING, NULL);
  if (!added) printf("CertAddEncodedCertificateToStore: %lu\n", GetLastError());
  CertCloseStore(store, 0);
  return added ? 0 : 1;
}
