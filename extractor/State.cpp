// The process state and the mapped-file operations.
#include "extractor/State.h"

#include <cstdio>
#include <cstring>

#include "extractor/core/Messages.h"

namespace sfx {

// The single process state that every file reads and writes.
Process g;

// Fills f step by step; on any failure after opening it releases f and returns a message id with
// the system code in *error (0 for a file too big). Returns 0 on success.
int OpenAndMap(const char* path, MappedFile* f, DWORD* error) {
  *error = 0;
  f->file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f->file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return kMsgOpenArchive;
  }
  DWORD high = 0;
  DWORD low = GetFileSize(f->file, &high);
  // INVALID_FILE_SIZE is also a valid low half, so it is a failure only when GetLastError reports
  // one.
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    *error = GetLastError();
    ReleaseMapped(f);
    return kMsgArchiveSize;
  }
  // A size of 4 GiB or more does not fit the 32-bit size and is refused.
  if (high != 0) {
    ReleaseMapped(f);
    return kMsgArchiveTooBig;
  }
  f->size = low;
  if (low == 0) {
    // An empty file cannot be mapped; it is simply too short for anything that follows.
    return 0;
  }
  f->mapping = CreateFileMappingA(f->file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!f->mapping) {
    *error = GetLastError();
    ReleaseMapped(f);
    return kMsgMapCreate;
  }
  f->base = static_cast<const uint8_t*>(MapViewOfFile(f->mapping, FILE_MAP_READ, 0, 0, 0));
  if (!f->base) {
    *error = GetLastError();
    ReleaseMapped(f);
    return kMsgMapView;
  }
  return 0;
}

// Undoes OpenAndMap in reverse order, view, mapping, then file, and resets f to its defaults.
void ReleaseMapped(MappedFile* f) {
  if (f->base) UnmapViewOfFile(f->base);
  if (f->mapping) CloseHandle(f->mapping);
  if (f->file != INVALID_HANDLE_VALUE) CloseHandle(f->file);
  *f = MappedFile();
}

void ReleaseArchive() {
  // The view is dropped only when it points into the released archive mapping.
  if (g.view >= g.own.base && g.view < g.own.base + g.own.size) {
    g.view = nullptr;
    g.view_size = 0;
  }
  ReleaseMapped(&g.own);
  g.own_mapped = false;
  g.header = SfxHeader();
  std::strcpy(g.title, MessageText(kMsgTitle));
}

// With a main dialog the caption is the text alone; without one it is prefixed by the title, as in
// "title - text".
void DialogCaption(const char* text, char* out, size_t size) {
  if (g.main_dialog) std::snprintf(out, size, "%s", text);
  else std::snprintf(out, size, "%s - %s", g.title, text);
}

}  // namespace sfx
