// Files mapped read-only: the own program file and the volumes of a volume set.
#pragma once

#include <windows.h>

#include <cstdint>

#include "extractor/base/Handles_win.h"

namespace sfx {

// A file opened for reading and mapped read-only, viewed whole. Released (view, mapping,
// file) by ReleaseMapped or when it goes out of scope.
struct MappedFile {
  FileHandle file;
  Handle mapping;
  MappedView view;
  uint32_t size = 0;
  const uint8_t* base() const { return view.Get(); }
};

// Opens a file for reading (shared for reading), maps it read-only and views it whole.
// Returns 0, or 3 to 7 (the message) with *error set to the system error (0 for 5).
int OpenAndMap(const char* path, MappedFile* file, DWORD* error);
void ReleaseMapped(MappedFile* file);
// Reads `size` bytes at file offset `at` without touching the file's mapping (pages read
// through a mapping stay in the process's working set). False unless all of them were read.
// It moves the file's position: no other thread may read the same handle meanwhile.
bool ReadAt(HANDLE file, uint64_t at, void* out, DWORD size);

}  // namespace sfx
