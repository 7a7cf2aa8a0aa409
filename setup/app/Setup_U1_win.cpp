#include "setup/app/Setup_U1_win.h"

#include <exception>

#include "setup/base/Handles_win.h"

namespace {

const char kClassName[] = "TInstall";

}  // namespace

TInstall* TInstall::Create(HINSTANCE instance, TRunState& run) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(1));
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc)) return nullptr;

  TInstall* form = new TInstall(run);
  bool adopted = false;  // the window took the object (WM_NCCREATE) and frees it
  form->adopted_ = &adopted;
  HWND window = CreateWindowExA(0, kClassName, "Setup", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                instance, form);
  if (!window) {
    if (!adopted) delete form;
    return nullptr;
  }
  form->adopted_ = nullptr;
  ShowWindow(window, SW_SHOWMAXIMIZED);
  UpdateWindow(window);
  return form;
}

LRESULT CALLBACK TInstall::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TInstall* form = reinterpret_cast<TInstall*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    form = static_cast<TInstall*>(create->lpCreateParams);
    form->handle_ = window;
    if (form->adopted_ != nullptr) *form->adopted_ = true;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  } else if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    delete form;
    return 0;
  } else if (form != nullptr) {
    try {
      LRESULT result = 0;
      if (form->Dispatch(message, wParam, lParam, result)) return result;
    } catch (const std::exception& e) {
      MessageBoxA(window, e.what(), "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool TInstall::Dispatch(UINT message, WPARAM, LPARAM, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_CREATE:
      FormCreate();
      return true;
    case WM_PAINT:
      FormPaint();
      return true;
    case WM_DESTROY:
      FormDestroy();
      PostQuitMessage(0);
      return true;
  }
  return false;
}

void TInstall::FormCreate() {
  run_.MainWindowHandle = handle_;
  if (run_.Setup) SetWindowTextA(handle_, run_.Setup->Params.Title.c_str());
}

void TInstall::FormPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle_, &ps);
  if (run_.Setup) {
    RECT client;
    GetClientRect(handle_, &client);
    const TParamInstall& p = run_.Setup->Params;
    TGdiObject brush(CreateSolidBrush(RGB(p.Color1R, p.Color1G, p.Color1B)));
    FillRect(dc, &client, static_cast<HBRUSH>(brush.Get()));
    if (p.ViewTitle) {
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      TextOutA(dc, 16, 16, p.Title.c_str(), static_cast<int>(p.Title.size()));
    }
  }
  EndPaint(handle_, &ps);
}

void TInstall::FormDestroy() {
  run_.Setup.reset();
  run_.MainWindowHandle = nullptr;
}
