// Unhandled-exception filter: an access violation or in-page error that is a read of an
// address inside the current archive view shows message 61 with Retry and Cancel. Retry
// resumes at the faulting read; Cancel deletes the incomplete output file (and a flagged
// temporary folder) and ends the process with 1. Every other exception goes to the system.
#include "extractor/work/Crash_win.h"

#include <windows.h>

#include "extractor/core/Messages.h"
#include "extractor/work/Launch_win.h"
#include "extractor/work/Run_win.h"

namespace sfx {
namespace {

// The run the filter acts for. The system calls the filter with nothing but the exception, so
// this one pointer, set once by the entry before anything runs, is how it finds the run.
Run* faulting_run = nullptr;

LONG WINAPI ReadFaultFilter(EXCEPTION_POINTERS* info) {
  if (!faulting_run) return EXCEPTION_CONTINUE_SEARCH;
  Run& run = *faulting_run;
  if (!IsArchiveReadFault(info->ExceptionRecord, run.view, run.view_size)) return EXCEPTION_CONTINUE_SEARCH;
  int answer = MessageBoxA(run.main_dialog, MessageText(kMsgReadFault), run.title,
                           MB_RETRYCANCEL | MB_SETFOREGROUND | MB_ICONWARNING);
  if (answer == IDRETRY) return EXCEPTION_CONTINUE_EXECUTION;
  if (run.output.file.Valid()) {
    run.output.file.Reset();
    DeleteFileA(run.output.path);
  }
  if (run.remove_temp) DeleteTempFolder(run);
  ExitProcess(1);
}

}  // namespace

bool IsArchiveReadFault(const EXCEPTION_RECORD* r, const uint8_t* view, uint32_t view_size) {
  if (r->ExceptionCode != EXCEPTION_ACCESS_VIOLATION && r->ExceptionCode != EXCEPTION_IN_PAGE_ERROR)
    return false;
  if (r->NumberParameters < 2 || r->ExceptionInformation[0] != 0) return false;  // reads only
  uintptr_t address = r->ExceptionInformation[1];
  uintptr_t base = reinterpret_cast<uintptr_t>(view);
  return view && address >= base && address - base < view_size;
}

void InstallReadFaultHandler(Run& run) {
  faulting_run = &run;
  SetUnhandledExceptionFilter(ReadFaultFilter);
}

}  // namespace sfx
