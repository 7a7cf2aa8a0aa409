/*
 * Main window that loads the setup script and package on creation, fills its client area with the
 * script's first colour and optional title, and frees the loaded setup on destruction. Create
 * passes the new object through CreateWindowExA; WindowProc stores it in the window's user data at
 * WM_NCCREATE, routes later messages to it, and deletes it at WM_NCDESTROY. FormCreate sets the
 * process-wide Setup and MainWindowHandle, and FormDestroy clears them.
 */
#include "setup/app/Setup_U1.h"

#include "setup/app/Globals.h"
#include "setup/script/Setup.h"

TInstall* Install = nullptr;

namespace {
const char kClassName[] = "TInstall";
}

TInstall* TInstall::Create(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(1));
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc)) return nullptr;

  TInstall* form = new TInstall();
  HWND window = CreateWindowExA(0, kClassName, "Setup", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                instance, form);
  if (!window) {
    delete form;
    return nullptr;
  }
  ShowWindow(window, SW_SHOWMAXIMIZED);
  UpdateWindow(window);
  return form;
}

LRESULT CALLBACK TInstall::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_NCCREATE stores the object; any earlier message matches no case and goes to the
  // default procedure.
  TInstall* form = reinterpret_cast<TInstall*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      form = static_cast<TInstall*>(create->lpCreateParams);
      form->handle_ = window;
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
      // Break, not return, so DefWindowProcA still answers WM_NCCREATE and creation goes on.
      break;
    }
    case WM_CREATE:
      form->FormCreate();
      return 0;
    case WM_PAINT:
      form->FormPaint();
      return 0;
    case WM_DESTROY:
      form->FormDestroy();
      // Ends the message loop, so closing this window ends the program.
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      // Cleared before the delete so that no later message reaches the freed object.
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      delete form;
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void TInstall::FormCreate() {
  MainWindowHandle = handle_;
  Setup = new TSetup();
  Setup->LoadSetup(ScriptFile, PackageFile);
  SetWindowTextA(handle_, Setup->Params.Title.c_str());
}

void TInstall::FormPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle_, &ps);
  RECT client;
  GetClientRect(handle_, &client);
  const TParamInstall& p = Setup->Params;
  // A new brush on each paint, deleted as soon as the fill is done.
  HBRUSH brush = CreateSolidBrush(RGB(p.Color1R, p.Color1G, p.Color1B));
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  if (p.ViewTitle) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, 16, 16, p.Title.c_str(), static_cast<int>(p.Title.size()));
  }
  EndPaint(handle_, &ps);
}

void TInstall::FormDestroy() {
  delete Setup;
  Setup = nullptr;
  MainWindowHandle = nullptr;
}
