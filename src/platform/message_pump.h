// Keeping the calling thread's windows alive while it works: a thread that
// owns windows and is busy in a long call (the in-process installer) lets
// them paint and take their posted messages from callbacks of that call.
#pragma once

// Dispatches every message waiting for the calling thread, then returns. A
// WM_QUIT met on the way stops the dispatching and is posted again, so the
// thread's own loop still sees it.
void dispatchPendingMessages();
