// TInstall, setup's main window. It loads the TSetup the whole run uses when it is created,
// keeps it in the process-wide Setup, and frees it when it is destroyed; closing it ends the
// program.
#pragma once

#include <windows.h>

class TInstall {
 public:
  static TInstall* Create(HINSTANCE instance);
  HWND Handle() const { return handle_; }

  TInstall(const TInstall&) = delete;
  TInstall& operator=(const TInstall&) = delete;

 private:
  TInstall() = default;
  ~TInstall() = default;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void FormCreate();
  void FormPaint();
  void FormDestroy();

  HWND handle_ = nullptr;
};

extern TInstall* Install;
