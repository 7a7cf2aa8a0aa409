// Mapped files: see MappedFile_win.h.
#include "extractor/base/MappedFile_win.h"

#include <utility>

#include "extractor/core/Messages.h"

namespace sfx {

int OpenAndMap(const char* path, MappedFile* f, DWORD* error) {
  *error = 0;
  ReleaseMapped(f);
  FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    *error = GetLastError();
    return kMsgOpenArchive;
  }
  DWORD high = 0;
  DWORD low = GetFileSize(file.Get(), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    *error = GetLastError();
    return kMsgArchiveSize;
  }
  if (high != 0) return kMsgArchiveTooBig;
  if (low == 0) {
    // An empty file cannot be mapped; it is simply too short for anything that follows.
    f->file = std::move(file);
    return 0;
  }
  Handle mapping(CreateFileMappingA(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping.Valid()) {
    *error = GetLastError();
    return kMsgMapCreate;
  }
  MappedView view(static_cast<const uint8_t*>(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0)));
  if (!view.Valid()) {
    *error = GetLastError();
    return kMsgMapView;
  }
  f->file = std::move(file);
  f->mapping = std::move(mapping);
  f->view = std::move(view);
  f->size = low;
  return 0;
}

void ReleaseMapped(MappedFile* f) {
  f->view.Reset();
  f->mapping.Reset();
  f->file.Reset();
  f->size = 0;
}

bool ReadAt(HANDLE file, uint64_t at, void* out, DWORD size) {
  // The file position is moved first rather than given in an OVERLAPPED: with one, every
  // read also queues a completion record, which some systems pass through a server request.
  LARGE_INTEGER where;
  where.QuadPart = static_cast<LONGLONG>(at);
  DWORD got = 0;
  return SetFilePointerEx(file, where, nullptr, FILE_BEGIN) && ReadFile(file, out, size, &got, nullptr) &&
         got == size;
}

}  // namespace sfx
