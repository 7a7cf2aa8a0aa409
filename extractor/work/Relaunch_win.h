// The relaunch of a volume set: the program file on the first disk copies itself into a new
// temporary folder and starts the copy through a batch file ("sfx.bat") with -a naming the
// first volume, so that the disk holding the program can be exchanged while the copy runs.
// The batch waits for the copy and then removes the folder.
#pragma once

namespace sfx {

struct Run;

// Relaunch mode: writes the copy and the batch and starts the batch. `rest` is the command
// line after the program's own token (already parsed once). Returns 0 when the batch runs,
// 1 otherwise (reported; run.remove_temp tells whether a temporary folder must be deleted).
int Relaunch(Run& run, const char* rest);

}  // namespace sfx
