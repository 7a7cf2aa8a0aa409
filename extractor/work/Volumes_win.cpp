// Volume files: see Volumes_win.h. Runs on the main thread while the directory is loaded and
// on the worker thread while entries are read; the prompts are owned by the main dialog.
#include "extractor/work/Volumes_win.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "extractor/base/Format_win.h"
#include "extractor/core/LittleEndian.h"
#include "extractor/core/Messages.h"
#include "extractor/core/Volumes.h"
#include "extractor/work/Report_win.h"
#include "extractor/work/Run_win.h"

namespace sfx {
namespace {

// Message 57: asks for disk `number`; true for OK.
bool AskForDisk(Run& run, unsigned number) {
  char text[256];
  FormatText(text, sizeof text, MessageText(kMsgInsertDisk), static_cast<int>(number));
  return run.ask->Ask(text, run.title, QuestionKind::kOkCancel) == QuestionAnswer::kOk;
}

// A refused or failed volume: the extraction stops. The own file is released at once on the
// main thread; the worker may still hold pointers into it, so then the end of the run does.
int Refused(Run& run) {
  run.abort.store(1);
  ReleaseVolume(run);
  if (run.own_mapped && !run.worker_running.load()) ReleaseArchive(run);
  return 1;
}

}  // namespace

void ReleaseVolume(Run& run) {
  if (run.view && run.view >= run.volume_file.base() && run.view <= run.volume_file.base() + run.volume_file.size) {
    run.view = nullptr;
    run.view_size = 0;
  }
  ReleaseMapped(&run.volume_file);
  run.volume_open = false;
}

int OpenVolume(Run& run, unsigned number, bool first_open) {
  if (run.mode != Mode::kVolume || !run.volume_path) {
    run.abort.store(1);
    return 1;
  }
  ReleaseVolume(run);
  const bool numbered = (run.header.flags & kFlagNumbered) != 0;
  if (numbered) {
    char path[kMaxPath];
    if (!NumberedVolumePath(run.volume_path, number, path)) {
      ReportFile(run, kMsgOpenArchive, ERROR_FILENAME_EXCED_RANGE, run.volume_path, 0, nullptr, true);
      return Refused(run);
    }
    std::memcpy(run.volume_path, path, kMaxPath);
  }
  for (;;) {
    DWORD attributes = GetFileAttributesA(run.volume_path);
    bool missing = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if ((!numbered && !first_open) || missing) {
      if (!AskForDisk(run, number)) return Refused(run);
    }
    DWORD error = 0;
    int message = OpenAndMap(run.volume_path, &run.volume_file, &error);
    if (message == 0) {
      run.volume_open = true;
      run.volume = number;
      run.view = run.volume_file.base();
      run.view_size = run.volume_file.size;
      return 0;
    }
    bool retry = false;
    ReportFile(run, message, error, run.volume_path, 0, &retry, true);
    if (!retry) return Refused(run);
    first_open = false;
  }
}

int NextVolume(Run& run) { return OpenVolume(run, run.volume + 1, false); }

int LoadVolumeDirectory(Run& run) {
  const uint32_t start = run.header.archive_start();
  // The header's reader has made sure the record's fixed part lies in the file. Its signature
  // tells a volume set's program file from a single archive started with -a.
  const uint8_t* copy_at = run.own.base() + start;
  if (Get32(copy_at) != kEocdSignature) {
    ReportBox(run, kMsgBadData);
    return 1;
  }
  ReadEocd(copy_at, run.own.size - start, &run.eocd);
  const uint32_t size = run.eocd.cd_size;
  HeapBlock block(HeapAlloc(run.heap, 0, size ? size : 1));
  if (!block.Valid()) {
    ReportBox(run, kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
    return 1;
  }
  uint8_t* copy = static_cast<uint8_t*>(block.Get());
  if (OpenVolume(run, run.eocd.cd_disk + 1u, run.eocd.cd_disk == 0)) return 1;
  if (run.eocd.cd_offset > run.view_size) {
    ReportBox(run, kMsgBadData);
    return 1;
  }
  uint32_t from = run.eocd.cd_offset;
  uint32_t done = 0;
  for (;;) {
    uint32_t n = run.view_size - from;
    if (n > size - done) n = size - done;
    if (n) std::memcpy(copy + done, run.view + from, n);
    done += n;
    if (done == size) break;
    if (NextVolume(run)) return 1;
    from = 0;
  }
  run.central_copy = std::move(block);
  run.central = copy;
  return 0;
}

}  // namespace sfx
