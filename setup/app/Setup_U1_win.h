// TInstall, setup's main window. It covers the screen with the painted background and the
// product's title, and drives the whole installation from its first activation: it prepares
// and shows the wizard, runs the installation with the progress panel, writes the
// uninstaller's texts into the uninstall log, shows the completion page, restarts Windows
// when the user asked for it, and closes. While files are copied the installation reaches it
// as its TInstallView: the copy's progress (the file name and the two gauges) and the
// version question (the conflict dialog's answer).
// The panel shows the copy's newest state at most ten times a second, and
// always when the copy stops: before a question, after an error and at its end.
//
// It works on the run's state, which the entry made and which outlives the window: the
// TSetup the start-up check loaded is shown and used for the whole run and freed when the
// window is destroyed; closing the window ends the program. The window owns the run's other
// forms (the wizard, the directory chooser, the conflict dialog) and the language texts they
// share.
//
// Every message goes through one window procedure that catches whatever a handler throws
// and shows its text in a message box, so no error leaves a window procedure. An error of
// the installation actions therefore ends the installation sequence with a message box and
// leaves this window open until the user closes it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "setup/app/RunState_win.h"
#include "setup/base/Handles_win.h"
#include "setup/ui/Painting.h"
#include "setup/ui/Picture_win.h"

class TLanguage;
class TSetDirectory;
class TSetInstall;
class TViewConflict;

// Control ids of the main window's children.
enum : int {
  kProgressId = 10,  // the progress panel
  kFNameId = 11,     // the name of the file being copied
  kFPId = 12,        // the current file's gauge
  kCPId = 13,        // the whole copy's gauge
};

class TInstall : private TInstallView {
 public:
  // Creates the window and the run's other forms and shows it maximised; null when the
  // window cannot be created. The window owns the object from then on (it is deleted with
  // the window).
  static TInstall* Create(HINSTANCE instance, TRunState& run);
  HWND Handle() const { return handle_; }

  TInstall(const TInstall&) = delete;
  TInstall& operator=(const TInstall&) = delete;

 private:
  explicit TInstall(TRunState& run);
  ~TInstall() override;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The form's answer to one message; false leaves it to the default procedure.
  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void FormCreate();
  void CreateForms();
  void FormPaint();
  void FormDestroy();
  void FormActivate();
  void PaintBackground(int width, int height);
  void PrepareWizard(TBitmapCanvas& side, TBitmapCanvas& welcome);
  void WriteUninstallTexts(const std::string& logPath);
  // TInstallView.
  void CopyProgressed(const TDeCompress& state) override;
  int AskConflict(const TVersionConflict& conflict) override;
  // Brings the panel's name and gauges up to the copy's state and paints what changed.
  void ShowProgress();
  void Close();

  TRunState& run_;
  HWND handle_ = nullptr;
  bool* adopted_ = nullptr;  // while Create waits: set when the window takes the object
  bool activated_ = false;   // the installation sequence has started
  bool sequenceRunning_ = false;

  TBitmapCanvas Background;
  std::string LastFileName;
  std::string AN1, AN2;  // the title and its shadow (empty without ViewTitle)
  TGdiObject font_;        // "MS Sans Serif", 11 pixels
  TGdiObject titleFont_;   // "Times New Roman", 37 pixels, bold italic
  HWND Progress = nullptr;
  HWND FName = nullptr;
  HWND FP = nullptr;
  HWND CP = nullptr;
  bool progressShown_ = false;  // the panel is on the screen
  TCopyProgress copyProgress_;  // the copy's state, which the panel shows
  TRepaintPacer progressPacer_;

  std::unique_ptr<TLanguage> language_;
  std::unique_ptr<TSetDirectory> chooser_;
  std::unique_ptr<TSetInstall> wizard_;
  std::unique_ptr<TViewConflict> conflict_;
};
