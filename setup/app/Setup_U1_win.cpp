#include "setup/app/Setup_U1_win.h"

#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#include "setup/base/Files_win.h"
#include "setup/install/Install.h"
#include "setup/install/Install_win.h"
#include "setup/log/LogFormat.h"
#include "setup/log/UninstallLog.h"
#include "setup/package/PackageDrive_win.h"
#include "setup/script/Macros.h"
#include "setup/system/Installation_win.h"
#include "setup/system/ProgramGroup_win.h"
#include "setup/system/Restart_win.h"
#include "setup/ui/LanguageLibrary_win.h"
#include "setup/ui/Painting.h"
#include "setup/ui/SetDirectory_win.h"
#include "setup/ui/SetInstall_win.h"
#include "setup/ui/ViewConflict_win.h"

namespace {

const char kClassName[] = "TInstall";
const char kPanelClass[] = "TPanel";
const char kGaugeClass[] = "TGauge";
const char kCaption[] = "Parvane 2.0";

// Posted on the first activation: the installation sequence runs from the message loop,
// not inside the activation itself.
constexpr UINT kRunSequence = WM_APP + 1;

// The test seam of the restart: when this environment variable is set, the restart the user
// chose on the completion page is not requested (everything else runs as usual), so the
// end-to-end tests can choose it without restarting the machine they run on. A value other
// than "1" names a file that is made in the restart's place, the trace by which a test sees
// that the restart would have been requested. It changes nothing else.
const char kNoRestartVariable[] = "PARVANE_NO_RESTART";

constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr COLORREF kGaugeBlue = RGB(0, 0, 255);

constexpr int kProgressWidth = 409;
constexpr int kProgressHeight = 81;
constexpr int kWelcomeWidth = 453;
constexpr int kWelcomeHeight = 261;

// The progress panel shows the copy's newest state at most this often (milliseconds).
constexpr uint32_t kProgressRepaintInterval = 100;

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

HFONT MakeFont(int height, bool bold, bool italic, const char* face) {
  return CreateFontA(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, FALSE, FALSE,
                     EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face);
}

COLORREF ColourOf(TRgb c) { return RGB(c.R, c.G, c.B); }

// ---- the progress panel and its gauges ----

// A panel: the face colour with a raised edge.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r;
    GetClientRect(window, &r);
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A gauge: a horizontal bar in blue on white in a single black frame, with its percentage
// centred over it (black on white, white on blue). Its window text is the percentage as it
// shows ("42%"); the value and the font live in the window's extra bytes.
constexpr int kGaugePercentSlot = 0;
constexpr int kGaugeFontSlot = sizeof(LONG_PTR);

void PaintGauge(HWND window, HDC dc) {
  RECT r;
  GetClientRect(window, &r);
  const int percent = static_cast<int>(GetWindowLongPtrA(window, kGaugePercentSlot));
  TGdiObject frame(CreateSolidBrush(RGB(0, 0, 0)));
  FrameRect(dc, &r, static_cast<HBRUSH>(frame.Get()));
  InflateRect(&r, -1, -1);
  RECT bar = r;
  bar.right = r.left + (r.right - r.left) * percent / 100;
  RECT rest = r;
  rest.left = bar.right;
  TGdiObject blue(CreateSolidBrush(kGaugeBlue));
  FillRect(dc, &bar, static_cast<HBRUSH>(blue.Get()));
  FillRect(dc, &rest, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  char text[8];
  wsprintfA(text, "%d%%", percent);
  HFONT font = reinterpret_cast<HFONT>(GetWindowLongPtrA(window, kGaugeFontSlot));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  for (const auto& part : {std::make_pair(bar, RGB(255, 255, 255)), std::make_pair(rest, RGB(0, 0, 0))}) {
    if (part.first.right <= part.first.left) continue;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, part.first.left, part.first.top, part.first.right, part.first.bottom);
    SetTextColor(dc, part.second);
    RECT all = r;
    DrawTextA(dc, text, -1, &all, format);
    RestoreDC(dc, saved);
  }
  if (old) SelectObject(dc, old);
}

LRESULT CALLBACK GaugeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      PaintGauge(window, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_SETFONT:
      SetWindowLongPtrA(window, kGaugeFontSlot, static_cast<LONG_PTR>(wParam));
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtrA(window, kGaugeFontSlot);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Sets a gauge's value and text and marks it for repainting; false when it already showed
// that value.
bool SetGauge(HWND gauge, int percent) {
  if (static_cast<int>(GetWindowLongPtrA(gauge, kGaugePercentSlot)) == percent &&
      GetWindowTextLengthA(gauge) != 0)
    return false;
  SetWindowLongPtrA(gauge, kGaugePercentSlot, percent);
  char text[8];
  wsprintfA(text, "%d%%", percent);
  SetWindowTextA(gauge, text);
  InvalidateRect(gauge, nullptr, FALSE);
  return true;
}

bool RegisterClasses(HINSTANCE instance) {
  WNDCLASSA wc = {};
  if (!GetClassInfoA(instance, kPanelClass, &wc)) {
    wc = WNDCLASSA{};
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kPanelClass;
    if (!RegisterClassA(&wc)) return false;
  }
  if (!GetClassInfoA(instance, kGaugeClass, &wc)) {
    wc = WNDCLASSA{};
    wc.lpfnWndProc = GaugeProc;
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kGaugeClass;
    if (!RegisterClassA(&wc)) return false;
  }
  return true;
}

// ---- what the wizard is prepared with ----

// The lines of a text file (CR LF, LF or CR ends a line); false when it cannot be read.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines) {
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  std::string text;
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr) && n > 0) {
    text.append(buffer, n);
    if (text.size() > (64u << 20)) return false;  // no text for a memo is that long
  }
  lines = SplitLines(text);
  return true;
}

// Where a maximised window of this style lies: the work area, with the sizing frame
// outside it; a window without a border covers the whole screen.
RECT MaximisedRect(DWORD style) {
  RECT r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (style & WS_THICKFRAME) {
    RECT work;
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left &&
        work.bottom > work.top)
      r = work;
    InflateRect(&r, GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
  }
  return r;
}

}  // namespace

TInstall::TInstall(TRunState& run) : run_(run), progressPacer_(kProgressRepaintInterval) {}
TInstall::~TInstall() = default;

TInstall* TInstall::Create(HINSTANCE instance, TRunState& run) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(1));
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc) || !RegisterClasses(instance)) return nullptr;

  // The border is chosen at creation: none for ScreenType 2, a sizing frame otherwise;
  // the system menu and the minimize box either way.
  const bool borderless = run.Setup && run.Setup->Params.ScreenType == 2;
  const DWORD style = (borderless ? WS_POPUP : WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME) |
                      WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN | WS_MAXIMIZE;
  // Made at its maximised place and size, so the background is painted for the client
  // area the window keeps (also where no window manager maximises it).
  const RECT at = MaximisedRect(style);

  TInstall* form = new TInstall(run);
  bool adopted = false;  // the window took the object (WM_NCCREATE) and frees it
  form->adopted_ = &adopted;
  HWND window = CreateWindowExA(0, kClassName, kCaption, style, at.left, at.top,
                                at.right - at.left, at.bottom - at.top, nullptr, nullptr,
                                instance, form);
  if (!window) {
    if (!adopted) delete form;
    return nullptr;
  }
  form->adopted_ = nullptr;
  form->CreateForms();
  ShowWindow(window, SW_SHOWMAXIMIZED);
  RECT now;
  GetWindowRect(window, &now);
  if (!EqualRect(&now, &at))
    SetWindowPos(window, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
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

bool TInstall::Dispatch(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_CREATE:
      FormCreate();
      return true;
    case WM_ERASEBKGND:
      result = 1;  // the background bitmap covers the window
      return true;
    case WM_PAINT:
      FormPaint();
      return true;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !activated_) {
        activated_ = true;
        PostMessageA(handle_, kRunSequence, 0, 0);
      }
      return false;
    case kRunSequence: {
      // While the sequence runs (the wizard, the copy) this window is not closed: the
      // sequence itself ends by closing it. An error that ends it early clears the flag on
      // its way out, and the user closes the window.
      sequenceRunning_ = true;
      struct TRunning {
        bool& flag;
        ~TRunning() { flag = false; }
      } running{sequenceRunning_};
      FormActivate();
      return true;
    }
    case WM_CLOSE:
      return sequenceRunning_;
    case WM_DESTROY:
      FormDestroy();
      PostQuitMessage(0);
      return true;
  }
  return false;
}

void TInstall::FormCreate() {
  // The script was loaded and checked by the start-up; it is kept in the run's state.
  const TParamInstall& p = run_.Setup->Params;
  font_.Reset(MakeFont(11, false, false, "MS Sans Serif"));
  titleFont_.Reset(MakeFont(37, true, true, "Times New Roman"));

  RECT client;
  GetClientRect(handle_, &client);
  PaintBackground(client.right - client.left, client.bottom - client.top);

  if (p.ViewTitle) {
    AN2 = p.Title;
    AN1 = p.Title;
  }

  // The progress panel: hidden until the copy starts; placed before the copy.
  Progress = CreateWindowExA(0, kPanelClass, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, kProgressWidth,
                             kProgressHeight, handle_, reinterpret_cast<HMENU>(kProgressId),
                             Instance(), nullptr);
  FName = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                          8, 8, 393, 13, Progress, reinterpret_cast<HMENU>(kFNameId), Instance(),
                          nullptr);
  FP = CreateWindowExA(0, kGaugeClass, "0%", WS_CHILD | WS_VISIBLE, 8, 26, 392, 20, Progress,
                       reinterpret_cast<HMENU>(kFPId), Instance(), nullptr);
  CP = CreateWindowExA(0, kGaugeClass, "0%", WS_CHILD | WS_VISIBLE, 8, 52, 392, 20, Progress,
                       reinterpret_cast<HMENU>(kCPId), Instance(), nullptr);
  for (HWND control : {FName, FP, CP})
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);

  LastFileName.clear();
}

void TInstall::CreateForms() {
  language_.reset(new TLanguage());
  chooser_.reset(new TSetDirectory(handle_, run_.Setup->Macros.Value(TMacro::FirstDisk)));
  TSetInstallEnv env;
  env.SetupDir = run_.SetupDir;
  env.BDEPresent = run_.BDEPresent;
  env.DiskFreeSpace = [](const std::string& path) { return DiskFreeSpace(path); };
  env.SizeText = [](int64_t bytes) { return SizeText(bytes, false); };
  wizard_.reset(new TSetInstall(*run_.Setup, *language_, *chooser_, env, handle_));
  conflict_.reset(new TViewConflict(handle_));
}

void TInstall::PaintBackground(int width, int height) {
  if (!Background.SetSize(width, height, kSilver)) return;
  const TParamInstall& p = run_.Setup->Params;
  const TRgb first{p.Color1R, p.Color1G, p.Color1B};
  const TRgb second{p.Color2R, p.Color2G, p.Color2B};
  switch (p.GroundType) {
    case kGroundColour:
      Background.Fill(0, 0, width, height, ColourOf(first));
      break;
    case kGroundLinear:
    case kGroundCosine:
      for (int y = 0; y < height; ++y)
        Background.Fill(0, y, width, y + 1,
                        ColourOf(BlendRowColour(p.GroundType, first, second, y, height)));
      break;
    case kGroundPicture:
      // The script's value as it stands: neither joined to the setup folder nor expanded.
      LoadPicture(p.GroundImage, p.ViewType, Background, width, height);
      break;
    default:
      break;  // silver
  }
}

void TInstall::FormPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle_, &ps);
  if (Background.Valid())
    BitBlt(dc, 0, 0, Background.Width(), Background.Height(), Background.DC(), 0, 0, SRCCOPY);
  // AN2, the black shadow, lies below AN1, the white title, 3 pixels down and right.
  HGDIOBJ old = SelectObject(dc, titleFont_.Get());
  SetBkMode(dc, TRANSPARENT);
  const struct {
    const std::string& text;
    int at;
    COLORREF colour;
  } labels[] = {{AN2, 11, RGB(0, 0, 0)}, {AN1, 8, RGB(255, 255, 255)}};
  for (const auto& l : labels) {
    if (l.text.empty()) continue;
    SetTextColor(dc, l.colour);
    RECT r = {l.at, l.at, l.at, l.at};
    DrawTextA(dc, l.text.c_str(), static_cast<int>(l.text.size()), &r,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
  }
  SelectObject(dc, old);
  EndPaint(handle_, &ps);
}

void TInstall::FormDestroy() {
  conflict_.reset();
  wizard_.reset();
  chooser_.reset();
  language_.reset();
  run_.Setup.reset();
}

// Posted: it arrives once the sequence has returned to the message loop.
void TInstall::Close() { PostMessageA(handle_, WM_CLOSE, 0, 0); }

void TInstall::PrepareWizard(TBitmapCanvas& side, TBitmapCanvas& welcome) {
  const TSetup& setup = *run_.Setup;
  const TParamInstall& p = setup.Params;
  TSetInstall& w = *wizard_;
  TWizardContent content;

  // The side picture from the program's resources; without it Image2 stays empty.
  if (LoadPictureResource(Instance(), "VI", side))
    content.Side = {side.DC(), side.Width(), side.Height()};

  // The welcome picture decides page 10, whatever the script's switch says.
  welcome.SetSize(kWelcomeWidth, kWelcomeHeight);
  if (!p.WelcomeImage.empty() && LoadPicture(run_.SetupDir + "\\" + p.WelcomeImage, kViewStretch,
                                             welcome, kWelcomeWidth, kWelcomeHeight))
    content.Welcome = {welcome.DC(), kWelcomeWidth, kWelcomeHeight};

  // The licence and the information texts decide pages 30 and 40.
  const struct {
    const std::string& file;
    bool& read;
    std::vector<std::string>& lines;
  } texts[] = {{p.SoftwareLicenseTxt, content.LicenceRead, content.Licence},
               {p.InformationTxt, content.InformationRead, content.Information}};
  for (const auto& t : texts) {
    const std::string path = run_.SetupDir + "\\" + t.file;
    t.read = !t.file.empty() && FileExists(path) && ReadTextLines(path, t.lines);
  }

  ListProgramFolders(run_.Registry, content.ProgramGroups);  // the list box sorts them
  w.Prepare(content);

  w.CentreOnScreen();
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  SetWindowPos(Progress, nullptr, (screenWidth - kProgressWidth) / 2,
               screenHeight - kProgressHeight - 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  w.Model().UpdateDiskSizes(run_.PackageFile, QueryDriveGeometry);
}

void TInstall::FormActivate() {
  const TSetup& setup = *run_.Setup;
  TSetInstall& w = *wizard_;
  {
    // The pictures live while the wizard first shows.
    TBitmapCanvas side;
    TBitmapCanvas welcome;
    PrepareWizard(side, welcome);
    w.FirstPage();
    w.ShowModal();
  }
  run_.WizardResult = w.WizardResult();
  if (run_.WizardResult == 0) {
    Close();  // cancelled: nothing was touched
    return;
  }
  if (run_.WizardResult == 1) {
    InvalidateRect(handle_, nullptr, FALSE);
    UpdateWindow(handle_);
    if (setup.Pages[kPageProgress]) {
      ShowWindow(Progress, SW_SHOW);
      UpdateWindow(Progress);
      progressShown_ = true;
    }
    progressPacer_.Restart();
    // An error here ends the sequence: the window procedure shows it and this window stays,
    // with the panel as the copy left it.
    const TChoices choices = w.Model().Choices();
    std::string logPath;
    try {
      logPath = RunInstallation(setup, choices, ChoicesExpander(setup.Macros, choices),
                                run_.PackageFile, InstallCallbacks(copyProgress_, *this));
    } catch (...) {
      ShowProgress();
      throw;
    }
    ShowProgress();  // the copy's last state
    ShowWindow(Progress, SW_HIDE);
    progressShown_ = false;
    WriteUninstallTexts(logPath);
    if (setup.Pages[kPageComplete]) {
      w.Model().Page = kPageComplete;
      w.ShowPage(kPageComplete);
      w.ShowModal();
      run_.WizardResult = w.WizardResult();
    }
  }
  if (run_.WizardResult == 2) {
    const char* seam = std::getenv(kNoRestartVariable);
    if (seam == nullptr) {
      RestartWindows();
    } else if (std::string(seam) != "1") {
      CloseHandle(CreateFileA(seam, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
  }
  Close();
}

void TInstall::WriteUninstallTexts(const std::string& logPath) {
  // The separate uninstaller's texts, in the language chosen in the wizard.
  TUninstallLog log(logPath);
  for (int n = 1; n <= 42; ++n)
    log.WriteString(unlog::kHead, unlog::DialogKey(n), language_->GetText(200, n));
}

void TInstall::CopyProgressed(const TDeCompress& p) {
  // The record always holds the newest state; it is shown when the pacer says so, and by
  // the sequence and the question whenever the copy stops. A name for the empty label (the
  // first file's, as soon as it is known) and the copy's end are shown at once: the panel
  // never stands empty while a file is copied, nor short of the end while the actions after
  // the copy run.
  const bool first_name = LastFileName.empty() && !p.FileName.empty();
  const bool copy_done = p.TotalSize > 0 && p.TotalDone >= p.TotalSize && p.FileDone >= p.FileSize;
  if (first_name || copy_done || progressPacer_.Due(GetTickCount())) ShowProgress();
}

void TInstall::ShowProgress() {
  const TDeCompress& p = copyProgress_.Record;
  bool changed = false;
  if (p.FileName != LastFileName) {
    SetWindowTextA(FName, p.FileName.c_str());
    LastFileName = p.FileName;
    changed = true;
  }
  changed = SetGauge(FP, GaugePercent(p.FileDone, p.FileSize)) || changed;
  changed = SetGauge(CP, GaugePercent(p.TotalDone, p.TotalSize)) || changed;
  // Painted at once: the copy keeps the message loop from running.
  if (changed && progressShown_)
    RedrawWindow(Progress, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  progressPacer_.Shown(GetTickCount());
}

int TInstall::AskConflict(const TVersionConflict& c) {
  ShowProgress();  // the panel shows the file in question, complete
  return conflict_->ShowConflict(*language_, c.FileName, c.Description, c.Version);
}
