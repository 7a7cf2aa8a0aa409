// The error reporter: every failure of the extractor is reported here once, either in a
// warning box (no file name) or in the error dialog (Retry, Skip, Skip all, Cancel), both
// shown through the run's windows (Run::ask). The answer goes into the run: Skip all adds the
// case's class to the answer flags, Cancel (and the warning box's OK) sets the abort flag.
#pragma once

#include <windows.h>

#include <cstdint>

namespace sfx {

struct Run;

struct ReportArgs {
  int message = 0;
  DWORD system_error = 0;          // 0: none
  const char* file = nullptr;      // none: a warning box
  bool* retry = nullptr;           // given: Retry is offered and comes back set when chosen
  uint32_t skip_class = 0;         // one of the skip-all bits 0x01..0x10, or 0
  bool no_skip = false;            // Skip and Skip all are not offered
};

// Shows the report (unless its class is skipped already) and records the answer.
void Report(Run& run, const ReportArgs& args);

// Shorthands: a warning box without a file name; a report naming a file.
void ReportBox(Run& run, int message, DWORD system_error = 0);
void ReportFile(Run& run, int message, DWORD system_error, const char* file, uint32_t skip_class,
                bool* retry = nullptr, bool no_skip = false);

// The message text followed by the system's explanation of `system_error` (no inserts),
// the whole cut to 450 characters.
void MessageWithSystemText(int message, DWORD system_error, char* out, size_t size);

}  // namespace sfx
