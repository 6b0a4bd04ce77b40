/* resedit.exe PROGRAM TYPE ID FILE     replaces (or adds) a resource
 * resedit.exe PROGRAM TYPE ID --delete removes it
 *
 * Lets scenario tests give a built launcher another package, or none. The
 * payload resources of the launcher are language neutral.
 *
 * The program's resource section is rebuilt from scratch: every resource is
 * copied except the one replaced or removed. (Removing a single entry in
 * place leaves an empty name entry behind under Wine, which the resource
 * loader still finds.) */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct Item {
  LPWSTR type;
  LPWSTR name;
  WORD language;
  void* data;
  DWORD size;
};

static struct Item* items;
static size_t count, capacity;
static HMODULE module;

static LPWSTR copyName(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return (LPWSTR)name;
  size_t length = wcslen(name) + 1;
  LPWSTR copy = (LPWSTR)malloc(length * sizeof(WCHAR));
  memcpy(copy, name, length * sizeof(WCHAR));
  return copy;
}

static BOOL CALLBACK onLanguage(HMODULE m, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR p) {
  (void)p;
  HRSRC found = FindResourceExW(m, type, name, language);
  HGLOBAL loaded = found ? LoadResource(m, found) : NULL;
  if (!loaded) return TRUE;
  if (count == capacity) {
    capacity = capacity ? capacity * 2 : 64;
    items = (struct Item*)realloc(items, capacity * sizeof *items);
  }
  struct Item* item = &items[count++];
  item->type = copyName(type);
  item->name = copyName(name);
  item->language = language;
  item->size = SizeofResource(m, found);
  item->data = malloc(item->size ? item->size : 1);
  memcpy(item->data, LockResource(loaded), item->size);
  return TRUE;
}

static BOOL CALLBACK onName(HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR p) {
  EnumResourceLanguagesW(m, type, name, onLanguage, p);
  return TRUE;
}

static BOOL CALLBACK onType(HMODULE m, LPWSTR type, LONG_PTR p) {
  EnumResourceNamesW(m, type, onName, p);
  return TRUE;
}

static int sameName(LPCWSTR a, LPCWSTR b) {
  if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
  return _wcsicmp(a, b) == 0;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: resedit PROGRAM TYPE ID FILE|--delete\n");
    return 2;
  }
  const wchar_t* program = argv[1];
  LPCWSTR type = argv[2];
  LPCWSTR id = MAKEINTRESOURCEW((WORD)wcstoul(argv[3], NULL, 10));
  int remove = wcscmp(argv[4], L"--delete") == 0;

  void* data = NULL;
  DWORD size = 0;
  if (!remove) {
    HANDLE file = CreateFileW(argv[4], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
      fprintf(stderr, "resedit: cannot open %ls: %lu\n", argv[4], GetLastError());
      return 1;
    }
    size = GetFileSize(file, NULL);
    data = malloc(size ? size : 1);
    DWORD read = 0;
    if (!ReadFile(file, data, size, &read, NULL) || read != size) {
      fprintf(stderr, "resedit: cannot read %ls\n", argv[4]);
      return 1;
    }
    CloseHandle(file);
  }

  module = LoadLibraryExW(program, NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    fprintf(stderr, "resedit: cannot load %ls: %lu\n", program, GetLastError());
    return 1;
  }
  EnumResourceTypesW(module, onType, 0);
  FreeLibrary(module);

  HANDLE update = BeginUpdateResourceW(program, TRUE);
  if (update == NULL) {
    fprintf(stderr, "resedit: BeginUpdateResource failed: %lu\n", GetLastError());
    return 1;
  }
  for (size_t i = 0; i < count; ++i) {
    if (sameName(items[i].type, type) && sameName(items[i].name, id)) continue;
    if (!UpdateResourceW(update, items[i].type, items[i].name, items[i].language, items[i].data,
                         items[i].size)) {
      fprintf(stderr, "resedit: UpdateResource failed: %lu\n", GetLastError());
      EndUpdateResourceW(update, TRUE);
      return 1;
    }
  }
  if (!remove &&
      !UpdateResourceW(update, type, id, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), data, size)) {
    fprintf(stderr, "resedit: UpdateResource failed: %lu\n", GetLastError());
    EndUpdateResourceW(update, TRUE);
    return 1;
  }
  if (!EndUpdateResourceW(update, FALSE)) {
    fprintf(stderr, "resedit: EndUpdateResource failed: %lu\n", GetLastError());
    return 1;
  }
  return 0;
}
