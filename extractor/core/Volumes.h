// Volume sets: the names of numbered volume files, the batch text that restarts a volume set
// from a temporary copy of the program, and the check of the archive name it puts in there.
//
// Portable (no windows.h): paths are 8-bit text in caller-owned buffers of kMaxPath bytes.
// Nothing here touches the file system; the Windows side opens, prompts and starts.
#pragma once

#include <cstddef>

#include "extractor/core/Paths.h"

namespace sfx {

// The path of volume `number` (1-based) of a numbered set: the extension (from the last "."
// behind the last folder separator) is split off, trailing digits are removed from the rest
// (never its first character), and the number follows with at least two digits:
// A:\data.zip and A:\data01.zip both give A:\data02.zip for volume 2; A:\data gives A:\data03
// for volume 3. False, with `out` empty, when the result does not fit.
bool NumberedVolumePath(const char* path, unsigned number, char out[kMaxPath]);

// True for a name that can stand as a file beside the program and be written into the
// relaunch batch between quotes: not empty, no folder part, no drive, none of the characters
// a file name cannot hold (" * : < > ? | / \ and control characters), no "%" (which the
// command interpreter would expand), not "." or "..".
bool IsPlainFileName(const char* name);

// What goes into the relaunch batch.
struct RelaunchBatch {
  int family = 2;                  // 0 Windows 95/98/Me, 1 and 2 the NT family
  const char* copy_path = "";      // the program's temporary copy
  bool safe_mode = false;          // -s was given
  const char* temp_folder = nullptr;  // the -t folder, when given
  const char* archive_path = "";   // the first volume
  const char* folder = "";         // the temporary folder the batch removes at the end
};

// The batch text: a line that starts the copy with the options of this run and -a naming
// the archive, and waits for it; then a line that removes the temporary folder ("deltree /Y"
// on Windows 95/98/Me, "rmdir /s /q" on the NT family, whose "start" takes a window title
// first). Every path is quoted and every "%" doubled, so no path can change what a line does.
// Returns the length written (without the terminator), or 0 when it does not fit `size`.
size_t MakeRelaunchBatch(const RelaunchBatch& batch, char* out, size_t size);

}  // namespace sfx
