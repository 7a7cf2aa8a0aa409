// What the extractor's work (the start routine, the worker thread, the launch) asks of the
// user and shows: one small record of calls that the windows implement. The work decides
// (which answer sets which flag, what a cancel stops); the record only shows and returns
// the button the user chose. The work never reaches a window any other way, so it runs in a
// test with a record that answers from a table.
//
// The calls of the worker thread may come from it directly: an implementation that shows
// windows on another thread takes them there and waits for the answer.
#pragma once

#include <cstdint>

namespace sfx {

// Answer flags: remembered answers that apply to all later cases.
constexpr uint32_t kSkipNames = 0x001;        // entry-name errors
constexpr uint32_t kSkipCreate = 0x002;       // folder and file creation errors
constexpr uint32_t kSkipWrite = 0x004;        // write and file-position errors
constexpr uint32_t kSkipData = 0x008;         // data and CRC errors
constexpr uint32_t kSkipMethod = 0x010;       // unsupported methods
constexpr uint32_t kSkipExisting = 0x020;     // every existing file
constexpr uint32_t kOverwriteAll = 0x040;     // every existing file
constexpr uint32_t kOverwriteProtected = 0x080;  // also read-only, hidden and system files
constexpr uint32_t kSkipEncrypted = 0x100;    // every password-protected entry

// The error dialog's buttons (a warning box's OK counts as kCancel).
enum class ErrorAnswer { kRetry, kSkip, kSkipAll, kCancel };

// One error: `file` null shows a warning box with `text` only.
struct ErrorShown {
  const char* caption = "";
  const char* text = "";
  const char* file = nullptr;
  bool retry = false;           // Retry is offered
  bool no_skip = false;         // Skip and Skip all are not offered
};

// The overwrite question's buttons.
enum class OverwriteAnswer { kYes, kYesAll, kSkip, kSkipAll, kCancel };

struct OverwriteShown {
  const char* caption = "";
  const char* old_name = "";    // the existing file's path
  const char* old_info = "";    // its size, date and time
  const char* new_name = "";    // the archive-side name
  const char* new_info = "";
  bool protected_file = false;  // the read-only, hidden or system variant
};

// The password dialog's buttons.
enum class PasswordAnswer { kOk, kSkip, kSkipAll, kCancel };

// A plain question's answers (a message box with the buttons its style names).
enum class QuestionAnswer { kYes, kNo, kOk, kCancel };

// The question's buttons and look.
enum class QuestionKind {
  kYesNo,          // question icon
  kYesNoCancel,    // question icon
  kOkCancel,       // question icon
};

class Asking {
 public:
  // Progress of the worker: `bytes` more are done; after an entry the absolute value.
  virtual void Progress(uint64_t bytes) = 0;
  virtual void ProgressDone(uint64_t done) = 0;
  // The entry being written (relative to the destination).
  virtual void FileName(const char* name) = 0;
  virtual ErrorAnswer ShowError(const ErrorShown& error) = 0;
  virtual OverwriteAnswer AskOverwrite(const OverwriteShown& question) = 0;
  // kOk stores the typed password (at most 254 characters) in `password` (256 bytes).
  virtual PasswordAnswer AskPassword(const char* entry_name, char* password) = 0;
  virtual QuestionAnswer Ask(const char* text, const char* caption, QuestionKind kind) = 0;
  // The worker is about to start: the windows show the progress state.
  virtual void WorkerStarting() = 0;
  // The worker has ended with `result` (0, or 1 after a cancel or failure).
  virtual void Finished(int result) = 0;

 protected:
  ~Asking() = default;
};

}  // namespace sfx
