// After unpacking: the header's command and the deletion of a temporary folder.
#pragma once

namespace sfx {

// Runs the header's command in the destination folder. Returns 0 or 1 (reported).
int RunCommand();

// Deletes the folder named by the destination path with everything inside it.
void DeleteTempFolder();

}  // namespace sfx
