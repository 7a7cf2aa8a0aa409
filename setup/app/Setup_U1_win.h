// TInstall, setup's main window. It works on the run's state, which the entry made and
// which outlives the window: the TSetup the start-up check loaded is shown and used for the
// whole run and freed when the window is destroyed; closing the window ends the program.
//
// Every message goes through one window procedure that catches whatever a handler throws
// and shows its text in a message box, so no error leaves a window procedure.
#pragma once

#include <windows.h>

#include "setup/app/RunState_win.h"

class TInstall {
 public:
  // Creates and shows the window; null when it cannot be created. The window owns the
  // object from then on (it is deleted with the window).
  static TInstall* Create(HINSTANCE instance, TRunState& run);
  HWND Handle() const { return handle_; }

  TInstall(const TInstall&) = delete;
  TInstall& operator=(const TInstall&) = delete;

 private:
  explicit TInstall(TRunState& run) : run_(run) {}
  ~TInstall() = default;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The form's answer to one message; false leaves it to the default procedure.
  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void FormCreate();
  void FormPaint();
  void FormDestroy();

  TRunState& run_;
  HWND handle_ = nullptr;
  bool* adopted_ = nullptr;  // while Create waits: set when the window takes the object
};
