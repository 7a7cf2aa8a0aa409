// The pause handshake: see PauseGate_win.h.
#include "extractor/base/PauseGate_win.h"

namespace sfx {

PauseGate::PauseGate()
    : paused_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      resumed_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

bool PauseGate::Pause(HANDLE worker) {
  // Without a worker (or the events) there is nobody who could pause.
  if (!worker || !paused_.Valid() || !resumed_.Valid()) return false;
  state_.store(kAsked);
  HANDLE handles[2] = {paused_.Get(), worker};
  const DWORD count = 2;
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(count, handles, FALSE, INFINITE, QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0) return true;
    if (r == WAIT_OBJECT_0 + count) {
      // Delivers the messages sent to this thread (posted ones stay queued).
      MSG m;
      PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
      continue;
    }
    // The worker has ended (or the wait failed): there is nobody to pause.
    int asked = kAsked;
    if (state_.compare_exchange_strong(asked, kRunning)) return false;
    // It paused at the same moment: take its signal.
    WaitForSingleObject(paused_.Get(), INFINITE);
    return true;
  }
}

void PauseGate::Resume() {
  if (state_.exchange(kRunning) == kPaused) SetEvent(resumed_.Get());
}

void PauseGate::PausePoint() {
  int asked = kAsked;
  if (!state_.compare_exchange_strong(asked, kPaused)) return;
  SetEvent(paused_.Get());
  WaitForSingleObject(resumed_.Get(), INFINITE);
}

}  // namespace sfx
