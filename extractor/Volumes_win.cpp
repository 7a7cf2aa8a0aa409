// Volume files: see Volumes_win.h. Runs on the main thread while the directory is loaded and
// on the worker thread while entries are read; the prompts are owned by the main dialog.
#include "extractor/Volumes_win.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "extractor/Format_win.h"
#include "extractor/MainDialog_win.h"
#include "extractor/Report_win.h"
#include "extractor/State_win.h"
#include "extractor/core/LittleEndian.h"
#include "extractor/core/Messages.h"
#include "extractor/core/Volumes.h"

namespace sfx {
namespace {

// Message 57: asks for disk `number`; true for OK. Asked on the main dialog's thread, as
// every question of the worker is.
bool AskForDisk(unsigned number) {
  char text[256];
  FormatText(text, sizeof text, MessageText(kMsgInsertDisk), static_cast<int>(number));
  int answer = IDCANCEL;
  RunOnDialogThread([&] {
    answer = MessageBoxA(g.main_dialog, text, g.title, MB_OKCANCEL | MB_SETFOREGROUND | MB_ICONQUESTION);
  });
  return answer == IDOK;
}

// A refused or failed volume: the extraction stops. The own file is released at once on the
// main thread; the worker may still hold pointers into it, so then the end of the run does.
int Refused() {
  g.abort.store(1);
  ReleaseVolume();
  if (g.own_mapped && !g.worker_running.load()) ReleaseArchive();
  return 1;
}

}  // namespace

void ReleaseVolume() {
  if (g.view && g.view >= g.volume_file.base() && g.view <= g.volume_file.base() + g.volume_file.size) {
    g.view = nullptr;
    g.view_size = 0;
  }
  ReleaseMapped(&g.volume_file);
  g.volume_open = false;
}

int OpenVolume(unsigned number, bool first_open) {
  if (g.mode != Mode::kVolume || !g.volume_path) {
    g.abort.store(1);
    return 1;
  }
  ReleaseVolume();
  const bool numbered = (g.header.flags & kFlagNumbered) != 0;
  if (numbered) {
    char path[kMaxPath];
    if (!NumberedVolumePath(g.volume_path, number, path)) {
      ReportFile(kMsgOpenArchive, ERROR_FILENAME_EXCED_RANGE, g.volume_path, 0, nullptr, true);
      return Refused();
    }
    std::memcpy(g.volume_path, path, kMaxPath);
  }
  for (;;) {
    DWORD attributes = GetFileAttributesA(g.volume_path);
    bool missing = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if ((!numbered && !first_open) || missing) {
      if (!AskForDisk(number)) return Refused();
    }
    DWORD error = 0;
    int message = OpenAndMap(g.volume_path, &g.volume_file, &error);
    if (message == 0) {
      g.volume_open = true;
      g.volume = number;
      g.view = g.volume_file.base();
      g.view_size = g.volume_file.size;
      return 0;
    }
    bool retry = false;
    ReportFile(message, error, g.volume_path, 0, &retry, true);
    if (!retry) return Refused();
    first_open = false;
  }
}

int NextVolume() { return OpenVolume(g.volume + 1, false); }

int LoadVolumeDirectory() {
  const uint32_t start = g.header.archive_start();
  // The header's reader has made sure the record's fixed part lies in the file. Its signature
  // tells a volume set's program file from a single archive started with -a.
  const uint8_t* copy_at = g.own.base() + start;
  if (Get32(copy_at) != kEocdSignature) {
    ReportBox(kMsgBadData);
    return 1;
  }
  ReadEocd(copy_at, g.own.size - start, &g.eocd);
  const uint32_t size = g.eocd.cd_size;
  HeapBlock block(HeapAlloc(g.heap, 0, size ? size : 1));
  if (!block.Valid()) {
    ReportBox(kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
    return 1;
  }
  uint8_t* copy = static_cast<uint8_t*>(block.Get());
  if (OpenVolume(g.eocd.cd_disk + 1u, g.eocd.cd_disk == 0)) return 1;
  if (g.eocd.cd_offset > g.view_size) {
    ReportBox(kMsgBadData);
    return 1;
  }
  uint32_t from = g.eocd.cd_offset;
  uint32_t done = 0;
  for (;;) {
    uint32_t n = g.view_size - from;
    if (n > size - done) n = size - done;
    if (n) std::memcpy(copy + done, g.view + from, n);
    done += n;
    if (done == size) break;
    if (NextVolume()) return 1;
    from = 0;
  }
  g.central_copy = std::move(block);
  g.central = copy;
  return 0;
}

}  // namespace sfx
