// After unpacking: the header's command, the relaunch of a volume set from a temporary
// copy, and the deletion of a temporary folder.
#pragma once

namespace sfx {

// Relaunch mode: copies the program to a temporary folder and starts it through a batch
// file. Returns the exit code (reported on failure).
int Relaunch(const char* rest_of_command_line);

// Runs the header's command in the destination folder. Returns 0 or 1 (reported).
int RunCommand();

// Deletes the folder named by the destination path with everything inside it.
void DeleteTempFolder();

}  // namespace sfx
