// The error reporter: see Report_win.h. The text and what the answer means are decided here;
// the windows only show it.
#include "extractor/work/Report_win.h"

#include <cstring>

#include "extractor/base/Format_win.h"
#include "extractor/core/Messages.h"
#include "extractor/work/Run_win.h"

namespace sfx {
namespace {

constexpr size_t kTextLimit = 450;  // characters of a report's text

}  // namespace

void MessageWithSystemText(int message, DWORD system_error, char* out, size_t size) {
  if (size == 0) return;
  size_t limit = size - 1 < kTextLimit ? size - 1 : kTextLimit;
  const char* text = MessageText(message);
  size_t n = std::strlen(text);
  if (n > limit) n = limit;
  std::memcpy(out, text, n);
  out[n] = '\0';
  if (!system_error || n >= limit) return;
  LocalText buffer;
  DWORD got = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, system_error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<char*>(buffer.Receive()), 0, nullptr);
  const char* sys = buffer.Get();
  if (got && sys) {
    // The system's text ends in a line break; drop it.
    while (got && (sys[got - 1] == '\n' || sys[got - 1] == '\r' || sys[got - 1] == ' ')) --got;
    size_t add = got < limit - n ? got : limit - n;
    std::memcpy(out + n, sys, add);
    out[n + add] = '\0';
  } else {
    FormatText(out + n, limit - n + 1, "%lu", static_cast<unsigned long>(system_error));
  }
}

void Report(Run& run, const ReportArgs& a) {
  if (a.retry) *a.retry = false;
  if (a.skip_class && (run.answers.load() & a.skip_class)) return;

  char caption[320];
  DialogCaption(run, MessageText(kMsgError), caption, sizeof caption);
  char text[kTextLimit + 256];
  MessageWithSystemText(a.message, a.system_error, text, kTextLimit + 1);
  if (a.message == kMsgTempName || a.message == kMsgTempDelete || a.message == kMsgTempFolder) {
    if (run.mode == Mode::kRelaunch)
      std::strncat(text, MessageText(kMsgNoteTemp), sizeof text - std::strlen(text) - 1);
    else if (!run.main_dialog)
      std::strncat(text, MessageText(kMsgNoteSafe), sizeof text - std::strlen(text) - 1);
  } else if (a.message == kMsgWaitProcess) {
    std::strncat(text, MessageText(kMsgWaitNote), sizeof text - std::strlen(text) - 1);
  }

  ErrorShown shown;
  shown.caption = caption;
  shown.text = text;
  shown.file = a.file;
  shown.retry = a.retry != nullptr;
  shown.no_skip = a.no_skip;
  // OK of a warning box counts as Cancel: the operation stops.
  const ErrorAnswer answer = run.ask->ShowError(shown);
  if (answer == ErrorAnswer::kSkip && a.file) return;
  if (answer == ErrorAnswer::kSkipAll && a.file) {
    run.answers.fetch_or(a.skip_class);
    return;
  }
  if (answer == ErrorAnswer::kRetry && a.file) {
    if (a.retry) *a.retry = true;
    return;
  }
  run.abort.store(1);
  // The worker may still read the view until it notices the flag; the archive is released
  // at the end of the run then.
  if (run.own_mapped && !a.no_skip && !run.worker_running.load()) ReleaseArchive(run);
}

void ReportBox(Run& run, int message, DWORD system_error) {
  ReportArgs a;
  a.message = message;
  a.system_error = system_error;
  Report(run, a);
}

void ReportFile(Run& run, int message, DWORD system_error, const char* file, uint32_t skip_class,
                bool* retry, bool no_skip) {
  ReportArgs a;
  a.message = message;
  a.system_error = system_error;
  a.file = file;
  a.skip_class = skip_class;
  a.retry = retry;
  a.no_skip = no_skip;
  Report(run, a);
}

}  // namespace sfx
