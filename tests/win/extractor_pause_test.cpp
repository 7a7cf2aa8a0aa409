// The cancel question's pause: the asking thread has the worker pause itself at its next
// pause point (between blocks, before a question), never in the middle of a block, and is
// never stuck behind a worker that has ended or that waits for an answer of the asking thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

#include "extractor/base/PauseGate_win.h"

namespace sfx {
namespace {

// A worker that does blocks under a lock (as a heap or file call holds one) and passes the
// pause point after each.
struct BlockWorker {
  PauseGate gate;
  CRITICAL_SECTION lock;
  std::atomic<int> blocks{0};
  std::atomic<bool> stop{false};      // the abort flag
  std::atomic<int> blocks_after_stop{0};
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HWND notify = nullptr;              // given: each block first sends it a message and waits

  BlockWorker() { InitializeCriticalSection(&lock); }
  ~BlockWorker() {
    DeleteCriticalSection(&lock);
    CloseHandle(go);
  }

  static DWORD WINAPI Main(void* p) {
    BlockWorker& w = *static_cast<BlockWorker*>(p);
    WaitForSingleObject(w.go, INFINITE);
    for (int i = 0; i < 1000000; ++i) {
      if (w.notify) SendMessageA(w.notify, WM_APP, 0, 0);
      EnterCriticalSection(&w.lock);
      ++w.blocks;
      if (w.stop.load()) ++w.blocks_after_stop;
      LeaveCriticalSection(&w.lock);
      w.gate.PausePoint();
      if (w.stop.load()) break;
    }
    return 0;
  }
};

TEST(ExtractorPause, TheWorkerPausesBetweenBlocksAndSeesTheAbortFlagFirst) {
  BlockWorker w;
  HANDLE thread = CreateThread(nullptr, 0, BlockWorker::Main, &w, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  SetEvent(w.go);
  ASSERT_TRUE(w.gate.Pause(thread));
  // Paused at its pause point: it holds nothing of its block (a thread suspended from
  // outside might be holding it).
  ASSERT_TRUE(TryEnterCriticalSection(&w.lock));
  const int done = w.blocks.load();
  LeaveCriticalSection(&w.lock);
  // "Yes" to the question: the flag is set before the worker goes on, and it stops at once.
  w.stop.store(true);
  w.gate.Resume();
  ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(w.blocks.load(), done);
  EXPECT_EQ(w.blocks_after_stop.load(), 0);
  CloseHandle(thread);
}

TEST(ExtractorPause, ANoLetsTheWorkerGoOnAndItPausesAgainLater) {
  BlockWorker w;
  HANDLE thread = CreateThread(nullptr, 0, BlockWorker::Main, &w, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  SetEvent(w.go);
  ASSERT_TRUE(w.gate.Pause(thread));
  const int first = w.blocks.load();
  w.gate.Resume();  // "No"
  ASSERT_TRUE(w.gate.Pause(thread));
  EXPECT_GT(w.blocks.load(), first);  // it went on from where it was
  w.stop.store(true);
  w.gate.Resume();
  ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  CloseHandle(thread);
}

DWORD WINAPI EndAtOnce(void*) { return 0; }

TEST(ExtractorPause, AWorkerThatHasEndedIsNotWaitedFor) {
  PauseGate gate;
  HANDLE thread = CreateThread(nullptr, 0, EndAtOnce, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  EXPECT_FALSE(gate.Pause(thread));
  gate.Resume();
  EXPECT_FALSE(gate.Pause(nullptr));  // no worker at all
  gate.Resume();
  // Nothing is left asked: a later pause point passes straight through.
  gate.PausePoint();
  CloseHandle(thread);
}

std::atomic<int> notified{0};

LRESULT CALLBACK NotifyProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_APP) {
    ++notified;
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

TEST(ExtractorPause, MessagesTheWorkerSendsMeanwhileAreDelivered) {
  // The worker sends the asking thread a message (the current file's name) and waits for it
  // to be handled before it reaches its pause point: the pause must deliver it.
  WNDCLASSA c = {};
  c.lpfnWndProc = NotifyProc;
  c.hInstance = GetModuleHandleA(nullptr);
  c.lpszClassName = "ParvanePauseTest";
  RegisterClassA(&c);
  HWND window = CreateWindowExA(0, c.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  BlockWorker w;
  w.notify = window;
  HANDLE thread = CreateThread(nullptr, 0, BlockWorker::Main, &w, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  SetEvent(w.go);
  ASSERT_TRUE(w.gate.Pause(thread));
  EXPECT_GE(notified.load(), 1);
  w.stop.store(true);
  w.gate.Resume();
  // The worker stops after its pause point; the loop of this thread is not running, so the
  // wait delivers what it might still send.
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, 60000, QS_SENDMESSAGE);
    if (r != WAIT_OBJECT_0 + 1) {
      ASSERT_EQ(r, WAIT_OBJECT_0);
      break;
    }
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  }
  CloseHandle(thread);
  DestroyWindow(window);
}

}  // namespace
}  // namespace sfx
