// The main dialog as the start routine and the worker thread see it. Every window of the
// run belongs to the main thread: the worker posts its progress, sends the current file's
// name and has its questions (overwrite, password, error reports) asked on the main thread,
// waiting for the answer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>

#include "extractor/State_win.h"

namespace sfx {

// Private messages of the main dialog and its progress bar (application range).
constexpr UINT kMsgStart = 0x8001;         // dialog: start unpacking, as the start button
constexpr UINT kMsgShowName = 0x8002;      // dialog: lparam = the name for the file label
constexpr UINT kMsgWorkerDone = 0x8003;    // dialog: the worker ended with wparam
constexpr UINT kMsgRunHere = 0x8005;       // dialog: run a call for the worker (below)
constexpr UINT kMsgBarStep = 0x8001;       // bar: wparam more bytes are done
constexpr UINT kMsgBarInit = 0x8002;       // bar: size, brushes, bitmap; done = 0
constexpr UINT kMsgBarRelease = 0x8003;    // bar: release the bar and background brushes
constexpr UINT kMsgBarSetDone = 0x8004;    // bar: done = wparam (low half), lparam (high)

// True on a thread other than the main dialog's while the dialog exists.
bool OffDialogThread();

// Runs `call` on the main dialog's thread and returns when it has run (directly when already
// there or when there is no dialog).
template <typename Call>
void RunOnDialogThread(Call&& call) {
  if (!OffDialogThread()) {
    call();
    return;
  }
  using Target = std::remove_reference_t<Call>;
  struct Thunk {
    static void Run(void* p) { (*static_cast<Target*>(p))(); }
  };
  void (*run)(void*) = &Thunk::Run;
  SendMessageA(g.main_dialog, kMsgRunHere, reinterpret_cast<WPARAM>(run),
               reinterpret_cast<LPARAM>(&call));
}

// The worker's side: progress steps, the absolute progress after an entry, the current
// file's name, and its end.
void PostProgress(uint64_t bytes);
void PostProgressDone(uint64_t done);
void ShowFileName(const char* name);
void WorkerFinished(int result);

// The start routine's side: the progress state (just before the worker starts) and the
// way back to the editable folder when it returns to the dialog.
void EnterProgressState();

}  // namespace sfx
