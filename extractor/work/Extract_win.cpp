// Start routine and worker thread. The worker's walk over the archive is the portable
// ExtractAll (core/Worker.h); here it reads the archive through windows of the own file or
// through the volumes, and writes through the run's output files. Entries that share their
// data refuse the whole archive before anything is written (core/ZipDir.h).
#include "extractor/work/Extract_win.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "extractor/base/Format_win.h"
#include "extractor/core/LittleEndian.h"
#include "extractor/core/Messages.h"
#include "extractor/core/Worker.h"
#include "extractor/work/FreeSpace_win.h"
#include "extractor/work/Output_win.h"
#include "extractor/work/Report_win.h"
#include "extractor/work/Run_win.h"
#include "extractor/work/TempFolder_win.h"
#include "extractor/work/Volumes_win.h"

namespace sfx {
namespace {

// A single archive is read through a window of the own file that is mapped a piece at a time
// and unmapped when the reader moves on: a view of the whole file would keep every page read
// in the process's memory, so the memory a run takes would grow with the archive. The window
// is the current view (run.view) while the worker runs. Its size is a multiple of the
// allocation granularity and holds any local header with its name and extra field.
constexpr uint32_t kWindowSize = 1u << 20;
constexpr uint32_t kLocalHeaderMost = kLocalFixed + 0xFFFF + 0xFFFF;

// Unmaps the window; nothing is the current view.
void UnmapWindow(Run& run) {
  run.window.view.Reset();
  run.view = nullptr;
  run.view_size = 0;
}

// Maps the window of the own file that starts at the allocation boundary at or below file
// offset `at` (which lies inside the file) and makes it the current view. False when it
// cannot be mapped (reported; the abort flag is set).
bool MapWindow(Run& run, uint64_t at) {
  uint32_t& granularity = run.window.granularity;
  if (!granularity) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    granularity = info.dwAllocationGranularity ? info.dwAllocationGranularity : 65536;
  }
  const uint64_t start = at - at % granularity;
  uint64_t length = run.own.size - start;
  if (length > kWindowSize) length = kWindowSize;
  UnmapWindow(run);
  run.window.view.Reset(static_cast<const uint8_t*>(MapViewOfFile(run.own.mapping.Get(), FILE_MAP_READ,
                                                                  static_cast<DWORD>(start >> 32),
                                                                  static_cast<DWORD>(start),
                                                                  static_cast<SIZE_T>(length))));
  if (!run.window.view.Valid()) {
    ReportBox(run, kMsgMapView, GetLastError());
    run.abort.store(1);
    return false;
  }
  run.window.at = start;
  run.view = run.window.view.Get();
  run.view_size = static_cast<uint32_t>(length);
  return true;
}

// Makes the current view hold the file offsets [at, at + need), or from `at` to the end of
// the own file when that comes first.
bool WindowAt(Run& run, uint64_t at, uint32_t need) {
  uint64_t end = at + need;
  if (end > run.own.size) end = run.own.size;
  if (run.window.view.Valid() && at >= run.window.at && end <= run.window.at + run.view_size) return true;
  return MapWindow(run, at);
}

// The archive as the worker reads it: windows of the own file, or the volumes.
class RunArchive final : public ArchiveReader {
 public:
  explicit RunArchive(Run& run) : run_(run) {}

  EntryStart Begin(const CdEntry& e, Span* span, uint8_t* check_byte) override {
    EntryData where;
    if (run_.mode == Mode::kVolume) {
      // An entry that starts on another volume: that volume is opened (a refusal stops all).
      if ((!run_.volume_open || e.disk + 1u != run_.volume) && OpenVolume(run_, e.disk + 1u, false))
        return EntryStart::kStopped;
      // Across volumes the entry's data runs on from the volume where it starts.
      if (!LocateEntryData(run_.view, run_.view_size, e, false, &where)) return EntryStart::kDamaged;
      span->data = run_.view + where.offset;
      span->size = run_.view_size - where.offset;
    } else {
      // In a single archive the entry's data must lie whole in it.
      const uint32_t start = run_.header.archive_start();
      const uint64_t at = static_cast<uint64_t>(start) + e.local_offset;
      bool fits = e.local_offset < run_.own.size - start;
      if (fits && !WindowAt(run_, at, kLocalHeaderMost)) return EntryStart::kStopped;
      CdEntry here = e;
      here.local_offset = 0;
      const uint32_t in_window = static_cast<uint32_t>(at - run_.window.at);
      fits = fits && LocateEntryData(run_.view + in_window, run_.view_size - in_window, here, false, &where) &&
             run_.own.size - (at + where.offset) >= e.compressed;
      if (!fits) return EntryStart::kDamaged;
      span->data = run_.view + in_window + where.offset;
      span->size = run_.view_size - in_window - where.offset;
    }
    *check_byte = where.check_byte;
    return EntryStart::kOk;
  }

  // In a single archive the next window of the own file, in a volume set the start of the
  // next volume.
  bool Next(Span* span) override {
    if (run_.mode != Mode::kVolume) {
      const uint64_t at = run_.window.at + run_.view_size;
      if (!run_.window.view.Valid() || at >= run_.own.size) {
        run_.abort.store(1);
        return false;
      }
      if (!MapWindow(run_, at)) return false;
      span->data = run_.view + (at - run_.window.at);
      span->size = static_cast<uint32_t>(run_.view + run_.view_size - span->data);
      return true;
    }
    if (NextVolume(run_)) return false;
    span->data = run_.view;
    span->size = run_.view_size;
    return true;
  }

  bool InVolumes() const override { return run_.mode == Mode::kVolume; }

 private:
  Run& run_;
};

// The output files, through the run's Win32 output.
class RunOutput final : public OutputFiles {
 public:
  explicit RunOutput(Run& run) : run_(run) {}

  void Enter(const char* destination) override { SetCurrentDirectoryA(destination); }
  bool MakeFolders(const char* path) override { return CreateFolders(run_, path, false); }
  bool Create(const char* path, const CdEntry& entry, uint64_t time, const char* archive_name) override {
    const FILETIME t = FileTime(time);
    return CreateOutput(run_, path, entry, t, archive_name);
  }
  bool Write(const uint8_t* data, size_t size) override { return WriteOutput(run_, data, size); }
  bool Finish(bool complete, uint32_t attributes, const uint64_t* time) override {
    FILETIME t = time ? FileTime(*time) : FILETIME{};
    return FinishOutput(run_, complete, attributes, time ? &t : nullptr);
  }
  void Close() override { CloseOutputFolder(run_); }
  uint64_t EntryTime(uint16_t dos_date, uint16_t dos_time) override {
    FILETIME local, time;
    if (!DosDateTimeToFileTime(dos_date, dos_time, &local) || !LocalFileTimeToFileTime(&local, &time))
      GetSystemTimeAsFileTime(&time);
    return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  }
  // From the code page the name was written in to the ANSI code page: UTF-8 when the entry
  // says so, the OEM code page for MS-DOS and OS/2 hosts. False when a name marked UTF-8 is
  // not well-formed (an overlong form could hide a "." or a "/") or holds a character the
  // ANSI code page lacks (the system would pick a look-alike, or "?", and the file would get
  // another name than the archive shows).
  bool ToAnsi(const CdEntry& e, char* name, size_t capacity) override {
    if (e.utf8_name()) {
      if (!IsStrictUtf8(name)) return false;
      wchar_t wide[kMaxPath];
      int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, kMaxPath);
      if (n <= 0) return false;
      char ansi[kMaxPath * 2];
      BOOL lossy = FALSE;
      int m = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, ansi, sizeof ansi, nullptr, &lossy);
      if (m <= 0 || lossy || static_cast<size_t>(m) > capacity) return false;
      std::memcpy(name, ansi, static_cast<size_t>(m));
    } else if (e.oem_name()) {
      OemToCharBuffA(name, name, static_cast<DWORD>(std::strlen(name)));
    }
    return true;
  }

 private:
  static FILETIME FileTime(uint64_t t) {
    FILETIME f;
    f.dwLowDateTime = static_cast<DWORD>(t);
    f.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return f;
  }
  Run& run_;
};

class RunReports final : public WorkerReports {
 public:
  explicit RunReports(Run& run) : run_(run) {}
  void Report(int message, uint32_t system_error, const char* file, uint32_t skip_class) override {
    if (file) ReportFile(run_, message, system_error, file, skip_class);
    else ReportBox(run_, message, system_error);
  }

 private:
  Run& run_;
};

int Extract(Run& run) {
  RunArchive archive(run);
  RunOutput output(run);
  RunReports reports(run);
  Extraction x;
  x.ask = run.ask;
  x.archive = &archive;
  x.output = &output;
  x.reports = &reports;
  x.answers = &run.answers;
  x.abort = &run.abort;
  x.destination = run.destination;
  x.own_path = run.own_path;
  x.central = run.central;
  x.central_size = run.eocd.cd_size;
  x.entries = run.eocd.entries;
  x.password = run.password;
  x.done = &run.worker_done;
  x.files_extracted = &run.files_extracted;
  x.bytes_extracted = &run.bytes_extracted;
  const int result = ExtractAll(x);
  if (run.window.view.Valid()) UnmapWindow(run);
  return result;
}

// A step of the start routine that cannot go on: back to the main dialog (with the archive
// kept for another start), or without it the end of the job. `message`, when not 0, is
// shown first in a warning box.
int BackOrEnd(Run& run, int message) {
  if (run.main_dialog) {
    if (message) {
      ReportArgs a;
      a.message = message;
      a.no_skip = true;  // keeps the archive mapped
      Report(run, a);
    }
    return 0;
  }
  if (message) ReportBox(run, message);
  if (run.own_mapped) ReleaseArchive(run);
  return 1;
}

// The name and extra-field lengths of a local header of the single archive, read from the
// file: the check of every entry's header must not keep a page of each in memory.
bool LocalHeaderLengths(void* context, uint64_t local, uint16_t* name_length, uint16_t* extra_length) {
  const Run& run = *static_cast<const Run*>(context);
  const uint32_t start = run.header.archive_start();
  if (local > run.own.size - start || run.own.size - start - local < kLocalFixed) return false;
  uint8_t lengths[4];
  if (!ReadAt(run.own.file.Get(), start + local + 26, lengths, sizeof lengths)) return false;
  *name_length = Get16(lengths);
  *extra_length = Get16(lengths + 2);
  return true;
}

// The archive follows the header; its end-of-central-directory record lies at the header's
// offset (checked to fit when the header was read). 1 when the directory does not fit.
int LocateSingleDirectory(Run& run) {
  const uint32_t start = run.header.archive_start();
  const uint32_t length = run.own.size - start;
  run.view = run.own.base() + start;
  run.view_size = length;
  if (!ReadEocd(run.view + run.header.eocd_offset, length - run.header.eocd_offset, &run.eocd) ||
      run.eocd.cd_offset > length || length - run.eocd.cd_offset < run.eocd.cd_size) {
    ReportBox(run, kMsgBadData);
    return 1;
  }
  run.volume = run.eocd.this_disk + 1u;
  if (run.eocd.entries) {
    HeapBlock spans(HeapAlloc(run.heap, 0, sizeof(RecordSpan) * run.eocd.entries));
    if (!spans.Valid()) {
      ReportBox(run, kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
      return 1;
    }
    if (EntriesOverlap(LocalHeaderLengths, &run, run.view + run.eocd.cd_offset, run.eocd.cd_size,
                       run.eocd.entries, static_cast<RecordSpan*>(spans.Get()))) {
      ReportBox(run, kMsgBadData);
      return 1;
    }
  }
  // The worker reads the archive through windows; the directory it walks is a copy.
  const uint32_t size = run.eocd.cd_size;
  HeapBlock copy(HeapAlloc(run.heap, 0, size ? size : 1));
  if (!copy.Valid()) {
    ReportBox(run, kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
    return 1;
  }
  std::memcpy(copy.Get(), run.view + run.eocd.cd_offset, size);
  run.central_copy = std::move(copy);
  run.central = static_cast<const uint8_t*>(run.central_copy.Get());
  return 0;
}

}  // namespace

DWORD WINAPI WorkerThread(void* context) {
  Run& run = *static_cast<Run*>(context);
  run.worker_running.store(true);
  int result = Extract(run);
  run.ask->Finished(result);
  run.worker_running.store(false);
  return static_cast<DWORD>(result);
}

int StartRoutine(Run& run) {
  run.abort.store(0);
  char root[kMaxPath];
  PathRoot(run.destination, root);
  if (GetFileAttributesA(root) == INVALID_FILE_ATTRIBUTES) return BackOrEnd(run, kMsgBadRoot);
  DWORD attributes = GetFileAttributesA(run.destination);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    char caption[320];
    FormatText(caption, sizeof caption, "%s", run.main_dialog ? MessageText(kMsgQuestion) : run.title);
    QuestionAnswer answer = run.ask->Ask(MessageText(kMsgCreateDest), caption, QuestionKind::kYesNo);
    if (answer != QuestionAnswer::kYes || !CreateFolders(run, run.destination, true)) return BackOrEnd(run, 0);
  }

  if (run.mode == Mode::kVolume) {
    if (LoadVolumeDirectory(run)) return 1;
  } else if (LocateSingleDirectory(run)) {
    return 1;
  }

  switch (CheckFreeSpace(run)) {
    case SpaceVerdict::kGo:
      break;
    case SpaceVerdict::kBack:
      return 0;
    case SpaceVerdict::kEnd:
      return 1;
  }

  if (run.header.flags & kFlagTempFolder) {
    char temp[kMaxPath];
    if (MakeTempFolder(run, run.destination, temp)) return 1;
    std::memcpy(run.destination, temp, kMaxPath);
    run.remove_temp = (run.header.flags & kFlagDeleteTemp) != 0;
  }

  run.ask->WorkerStarting();
  run.abort.store(0);
  run.worker.Reset(CreateThread(nullptr, 0, WorkerThread, &run, 0, nullptr));
  if (!run.worker.Valid()) {
    ReportBox(run, kMsgThread, GetLastError());
    return 1;
  }
  return 0;
}

}  // namespace sfx
