// GoogleTest's Notification for the win32-threads MinGW compilers, whose C++ library has no
// std::mutex or std::condition_variable: the same contract on a Win32 manual-reset event.
// Force-included into gtest and the Windows tests (tests/CMakeLists.txt), with
// GTEST_HAS_NOTIFICATION_ telling gtest-port.h that the class is provided.
#pragma once

#include <windows.h>

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

}  // namespace internal
}  // namespace testing
