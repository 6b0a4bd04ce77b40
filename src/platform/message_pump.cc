#include "platform/message_pump.h"

#include <windows.h>

void dispatchPendingMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

namespace {

// What is left of `limitMs` since `start`.
DWORD remainingMs(ULONGLONG start, DWORD limitMs) {
  if (limitMs == INFINITE) return INFINITE;
  const ULONGLONG elapsed = GetTickCount64() - start;
  return elapsed >= limitMs ? 0 : static_cast<DWORD>(limitMs - elapsed);
}

}  // namespace

DWORD waitDispatchingMessages(HANDLE object, DWORD limitMs) {
  const ULONGLONG start = GetTickCount64();
  bool quit = false;
  WPARAM quitCode = 0;
  DWORD answer = WAIT_OBJECT_0;
  for (;;) {
    // The limit holds for the whole wait, however many messages arrive.
    answer = MsgWaitForMultipleObjectsEx(1, &object, remainingMs(start, limitMs), QS_ALLINPUT,
                                         MWMO_INPUTAVAILABLE);
    if (answer != WAIT_OBJECT_0 + 1) break;  // ended, out of time, or the wait failed
    bool ended = false;
    MSG message{};
    while (!quit && PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      const bool unicode = message.hwnd != nullptr && IsWindowUnicode(message.hwnd);
      const BOOL got =
          unicode ? GetMessageW(&message, nullptr, 0, 0) : GetMessageA(&message, nullptr, 0, 0);
      if (got == 0) {
        // The caller's loop must still see it: kept and posted again below.
        quit = true;
        quitCode = message.wParam;
        break;
      }
      if (got > 0) {
        TranslateMessage(&message);
        if (unicode) {
          DispatchMessageW(&message);
        } else {
          DispatchMessageA(&message);
        }
      }
      if (WaitForSingleObject(object, 0) == WAIT_OBJECT_0) {
        ended = true;
        break;
      }
      // Messages that keep coming do not lengthen the wait.
      if (remainingMs(start, limitMs) == 0) break;
    }
    if (ended) {
      answer = WAIT_OBJECT_0;
      break;
    }
    if (!quit && remainingMs(start, limitMs) == 0) {
      answer = WaitForSingleObject(object, 0);
      break;
    }
    if (quit) {
      // Nothing more is dispatched once the thread was told to quit.
      answer = WaitForSingleObject(object, remainingMs(start, limitMs));
      break;
    }
  }
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  return answer;
}
