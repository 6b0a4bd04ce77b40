// Keeping the calling thread's windows alive while it works: a thread that
// owns windows and is busy in a long call (the in-process installer) lets
// them paint and take their posted messages from callbacks of that call.
#pragma once

#include <windows.h>

// Dispatches every message waiting for the calling thread, then returns. A
// WM_QUIT met on the way stops the dispatching and is posted again, so the
// thread's own loop still sees it.
void dispatchPendingMessages();

// Waits for `object` at most `limitMs` (INFINITE: without a limit) while the
// thread's windows take their messages; the limit holds for the whole wait,
// however many messages arrive. Answers as WaitForSingleObject does. A
// WM_QUIT met on the way ends the dispatching (the rest of the wait is bare)
// and is posted again.
DWORD waitDispatchingMessages(HANDLE object, DWORD limitMs);
