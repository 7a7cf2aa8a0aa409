// A worker thread that pauses itself when asked, at points of its own choosing: between two
// blocks of its work and before each question, where it holds no lock and no file call is
// under way. A thread stopped from outside at an arbitrary point might hold the heap's lock,
// and any window the stopping thread then shows would wait for it for ever.
//
// One thread asks (Pause, then Resume), one thread pauses (PausePoint). Each pause is one
// handshake: the worker says it has paused and waits until it is let go.
#pragma once

#include <windows.h>

#include <atomic>

#include "extractor/base/Handles_win.h"

namespace sfx {

class PauseGate {
 public:
  PauseGate();
  PauseGate(const PauseGate&) = delete;
  PauseGate& operator=(const PauseGate&) = delete;

  // The asking thread: asks the worker to pause and waits until it has paused (true) or
  // `worker` (its thread; null: none) has ended (false). Messages sent to the asking thread meanwhile
  // are delivered, so a worker that waits for an answer of this thread is not stuck.
  bool Pause(HANDLE worker);
  // Lets a paused worker go on; after a Pause that returned false it only clears the request.
  void Resume();

  // The worker: pauses here while a pause is asked.
  void PausePoint();
  // Whether a pause is asked and not yet reached (for a worker that waits elsewhere, so it
  // can go on to its pause point).
  bool Asked() const { return state_.load() == kAsked; }

 private:
  enum : int { kRunning, kAsked, kPaused };
  std::atomic<int> state_{kRunning};
  Handle paused_;   // auto-reset: the worker has paused
  Handle resumed_;  // auto-reset: the worker may go on
};

}  // namespace sfx
