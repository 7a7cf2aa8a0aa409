// The run's windows: the main dialog (resource 100) when it is shown, and the questions and
// reports of the run (core/Asking.h), owned by the main dialog when it exists and otherwise
// centred on the screen with "title - caption".
//
// Every window of the run belongs to the main thread: the worker posts its progress, sends
// the current file's name and has its questions asked on the main thread, waiting for the
// answer. Before each question and after each block it reports, the worker pauses itself if
// the cancel question asks it to (Run::pause).
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>

#include "extractor/core/Asking.h"

namespace sfx {

struct Run;
struct MainDialogState;

class Windows final : public Asking {
 public:
  explicit Windows(Run& run) : run_(run) {}
  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;

  // Shows the main dialog and returns its end value (the exit code).
  int RunMainDialog();

  void Progress(uint64_t bytes) override;
  void ProgressDone(uint64_t done) override;
  void FileName(const char* name) override;
  ErrorAnswer ShowError(const ErrorShown& error) override;
  OverwriteAnswer AskOverwrite(const OverwriteShown& question) override;
  PasswordAnswer AskPassword(const char* entry_name, char* password) override;
  QuestionAnswer Ask(const char* text, const char* caption, QuestionKind kind) override;
  void WorkerStarting() override;
  void Finished(int result) override;

  // The main dialog's procedure: the dialog exists (with its state and progress bar), or
  // no longer (null).
  void DialogShown(MainDialogState* state, HWND bar) {
    dialog_ = state;
    bar_ = bar;
  }

 private:
  // True on a thread other than the main dialog's while the dialog exists.
  bool OffDialogThread() const;
  // Runs `call` on the main dialog's thread and returns when it has run (directly when
  // already there or when there is no dialog). A worker pauses first when it is asked to.
  template <typename Call>
  void OnDialogThread(Call&& call);

  Run& run_;
  MainDialogState* dialog_ = nullptr;  // while the main dialog exists
  HWND bar_ = nullptr;                 // its progress bar, for the worker's progress
};

}  // namespace sfx
