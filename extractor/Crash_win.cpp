// Unhandled-exception filter: an access violation or in-page error that is a read of an
// address inside the current archive view shows message 61 with Retry and Cancel. Retry
// resumes at the faulting read; Cancel deletes the incomplete output file (and a flagged
// temporary folder) and ends the process with 1. Every other exception goes to the system.
#include "extractor/Crash_win.h"

#include <windows.h>

#include "extractor/Launch_win.h"
#include "extractor/State_win.h"
#include "extractor/core/Messages.h"

namespace sfx {
namespace {

LONG WINAPI ReadFaultFilter(EXCEPTION_POINTERS* info) {
  if (!IsArchiveReadFault(info->ExceptionRecord, g.view, g.view_size)) return EXCEPTION_CONTINUE_SEARCH;
  int answer = MessageBoxA(g.main_dialog, MessageText(kMsgReadFault), g.title,
                           MB_RETRYCANCEL | MB_SETFOREGROUND | MB_ICONWARNING);
  if (answer == IDRETRY) return EXCEPTION_CONTINUE_EXECUTION;
  if (g.output.Valid()) {
    g.output.Reset();
    DeleteFileA(g.output_path);
  }
  if (g.remove_temp) DeleteTempFolder();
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

void InstallReadFaultHandler() { SetUnhandledExceptionFilter(ReadFaultFilter); }

}  // namespace sfx
