// The extractor's start sequence: command line, own file, header, destination folder,
// start-up question, silent run (or the main dialog), summary, command and clean-up.
#pragma once

namespace sfx {

struct Run;

// Runs the program; returns the process exit code (0 success, 1 any failure or refusal).
int RunExtractor(Run& run);

// Fills the destination path with the base folder of the header's base-folder kind and
// resolves the header's sub-folder against it. Returns 0, or 1 after a report.
int DetermineDestination(Run& run);

// Classifies the Windows family: 0 (95/98/Me), 1 (NT 4 and older), 2 (NT 5 and newer).
int WindowsFamily();

}  // namespace sfx
