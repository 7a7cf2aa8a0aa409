// Output of the worker thread: folders, output files, the writer, and finishing an entry.
//
// A file that exists and is to be overwritten is never opened for writing itself: the new
// contents go to a temporary file in the same folder, which replaces the existing file only
// once the entry has extracted completely (CRC checked). A damaged entry, a skipped write
// error or a cancel therefore leave the existing file exactly as it was.
#pragma once

#include <windows.h>

#include "extractor/core/ZipDir.h"

namespace sfx {

struct Run;

// Creates a folder and its parents. Failures are reported (Retry allowed, class 0x02).
bool CreateFolders(Run& run, const char* path, bool no_skip);

// Creates the output file for `path` (asking before an existing file is replaced). True
// when run.output.file is open; false when there is no output (skipped, refused, failed or
// cancelled: the abort flag tells).
bool CreateOutput(Run& run, const char* path, const CdEntry& entry, const FILETIME& time,
                  const char* archive_name);

// Lets go of the folder the last output file went into (held open to create files in it
// quickly); called when the extraction ends, so that the folder may be removed.
void CloseOutputFolder(Run& run);

// Writes to the output file; zero bytes do nothing. A failed position request or write is
// reported (Retry rewrites the same bytes). False when the write failed.
bool WriteOutput(Run& run, const uint8_t* data, size_t size);

// Closes the output file. A complete entry gets its time (when given) and the low 16 bits
// of its attributes and replaces the file it overwrites; an incomplete one is deleted.
// Returns false when a complete entry could not be put in place (reported).
bool FinishOutput(Run& run, bool complete, uint32_t attributes, const FILETIME* time);

}  // namespace sfx
