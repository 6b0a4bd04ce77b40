/* quorpost.exe ID STATE [PAUSE_MS]
 *
 * One of the product's own programs, as far as the launcher can see: run by
 * the product package during its installation, it reports how far the
 * installation has got by writing the record {ID, STATE} into the operation
 * mailbox, the named 8-byte shared-memory block the launcher's progress
 * dialog reads. States: 1 started, 2 finished, 3 aborted. When no process
 * holds the mailbox, the record has nobody to reach and is dropped. With
 * PAUSE_MS it then waits that long, as a step of the product that takes
 * its time. */
#include <windows.h>

#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const DWORD pause = argc == 4 ? (DWORD)strtoul(argv[3], NULL, 10) : 0;
  DWORD record[2];
  record[0] = (DWORD)strtoul(argv[1], NULL, 10);
  record[1] = (DWORD)strtoul(argv[2], NULL, 10);
  HANDLE block = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE,
                                  "VexOperationSequenceSharedMemory");
  if (block == NULL) {
    Sleep(pause);
    return 0;
  }
  void* view = MapViewOfFile(block, FILE_MAP_ALL_ACCESS, 0, 0, sizeof record);
  if (view == NULL) {
    CloseHandle(block);
    return 1;
  }
  CopyMemory(view, record, sizeof record);
  FlushViewOfFile(view, sizeof record);
  UnmapViewOfFile(view);
  CloseHandle(block);
  Sleep(pause);
  return 0;
}
