// Start routine and worker thread: the walk over the central directory and the
// extraction of each entry (name to path, output, password, stored copy or Deflate, CRC,
// time and attributes). Every entry that does not extract completely leaves nothing.
//
// Entry names are checked before anything is created: a name that would land outside the
// destination folder (a ".." component, a drive, a leading backslash, a device name), or that
// the system would read as another name (core/Paths.h), is refused as a name error and
// skipped. An entry whose local header disagrees with the directory, or whose data does not
// decode to its declared size, is a data error; entries that share their data refuse the
// whole archive before anything is written (core/ZipDir.h).
#include "extractor/work/Extract_win.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "extractor/base/Format_win.h"
#include "extractor/work/FreeSpace_win.h"
#include "extractor/work/Output_win.h"
#include "extractor/work/Report_win.h"
#include "extractor/work/Run_win.h"
#include "extractor/work/TempFolder_win.h"
#include "extractor/work/Volumes_win.h"
#include "extractor/core/Crc32.h"
#include "extractor/core/Inflate.h"
#include "extractor/core/LittleEndian.h"
#include "extractor/core/Messages.h"
#include "extractor/core/ZipCrypto.h"

namespace sfx {
namespace {

// Stored data is written straight from the archive's window in pieces this large.
constexpr size_t kCopyPiece = 256 * 1024;

// A single archive is read through a window of the own file that is mapped a piece at a time
// and unmapped when the reader moves on: a view of the whole file would keep every page read
// in the process's memory, so the memory a job takes would grow with the archive. The window
// is the current view (run.view) while the worker runs. Its size is a multiple of the
// allocation granularity and holds any local header with its name and extra field.
constexpr uint32_t kWindowSize = 1u << 20;
constexpr uint32_t kLocalHeaderMost = kLocalFixed + 0xFFFF + 0xFFFF;

struct EntryJob {
  Run* run;
  const CdEntry* entry;
  const char* name;          // relative path shown in reports
  const uint8_t* data;       // next compressed byte, in the current view
  uint32_t size;             // compressed bytes still to read
  ZipCrypto keys;
  bool decrypt = false;
  Crc32 crc;
  bool ran_out = false;      // the Deflate stream wanted more than the archive holds
  uint64_t produced = 0;     // bytes decoded so far
  bool too_long = false;     // the stream decodes to more than the entry's size
};

void Progress(Run& run, size_t bytes) {
  run.worker_done += bytes;
  run.ask->Progress(bytes);
}

// The name shown for an entry whose name is too long: its last 100 characters.
const char* NameTail(const char* name) {
  size_t n = std::strlen(name);
  return n > 100 ? name + n - 100 : name;
}

// Converts the entry's name in place from the code page it was written in to the ANSI
// code page: UTF-8 when the entry says so, the OEM code page for MS-DOS and OS/2 hosts.
// False when a name marked UTF-8 is not well-formed (an overlong form could hide a "." or
// a "/") or holds a character the ANSI code page lacks (the system would pick a look-alike,
// or "?", and the file would get another name than the archive shows): the entry is refused.
bool ToAnsi(const CdEntry& e, char* name, size_t capacity) {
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

// The entry's bytes that the current view still holds (all of them in a single archive,
// whose entries were checked to lie whole in it).
uint32_t InView(const Run& run, const EntryJob& job) {
  uint32_t left = static_cast<uint32_t>(run.view + run.view_size - job.data);
  return left < job.size ? left : job.size;
}

// Maps the window of the own file that starts at the allocation boundary at or below file
// offset `at` (which lies inside the file) and makes it the current view. False when it
// cannot be mapped (reported; the abort flag is set).
// Unmaps the window; nothing is the current view.
void UnmapWindow(Run& run) {
  run.window.view.Reset();
  run.view = nullptr;
  run.view_size = 0;
}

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

// The entry's data runs on behind the current view: in a single archive in the next window
// of the own file, in a volume set at the start of the next volume. False when there is no
// more (the abort flag is set) or the volume was refused (the prompt was the report).
bool ContinueInNextSpan(Run& run, EntryJob& job) {
  if (run.mode != Mode::kVolume) {
    const uint64_t at = run.window.at + run.view_size;
    if (!run.window.view.Valid() || at >= run.own.size) {
      run.abort.store(1);
      return false;
    }
    if (!MapWindow(run, at)) return false;
    job.data = run.view + (at - run.window.at);
    return true;
  }
  if (NextVolume(run)) return false;
  job.data = run.view;
  return true;
}

// Takes `n` bytes of the entry into out, across volumes when the view ends first.
bool TakeBytes(Run& run, EntryJob& job, uint8_t* out, uint32_t n) {
  while (n > 0) {
    uint32_t here = InView(run, job);
    if (here == 0) {
      if (!ContinueInNextSpan(run, job)) return false;
      continue;
    }
    if (here > n) here = n;
    std::memcpy(out, job.data, here);
    job.data += here;
    job.size -= here;
    out += here;
    n -= here;
  }
  return true;
}

bool StoredCopy(Run& run, EntryJob& job) {
  HeapBlock block;
  if (job.decrypt) {
    block.Reset(HeapAlloc(run.heap, 0, kCopyPiece));
    if (!block.Valid()) {
      ReportBox(run, kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  }
  uint8_t* buffer = static_cast<uint8_t*>(block.Get());
  bool ok = true;
  while (job.size > 0) {
    uint32_t here = InView(run, job);
    if (here == 0) {
      if (!ContinueInNextSpan(run, job)) return false;
      continue;
    }
    size_t n = here < kCopyPiece ? here : kCopyPiece;
    const uint8_t* piece = job.data;
    if (job.decrypt) {
      job.keys.Decrypt(job.data, buffer, n);
      piece = buffer;
    }
    job.crc.Update(piece, n);
    if (!WriteOutput(run, piece, n)) {
      ok = false;
      break;
    }
    Progress(run, n);
    job.data += n;
    job.size -= static_cast<uint32_t>(n);
    if (run.abort.load()) {
      ok = false;
      break;
    }
  }
  return ok;
}

// A stream that decodes to more than the entry's declared size is stopped there: what the
// directory says is all that is written (and all the free-space check counted).
bool FlushInflated(void* context, const uint8_t* data, size_t count) {
  EntryJob* job = static_cast<EntryJob*>(context);
  Run& run = *job->run;
  job->produced += count;
  if (job->produced > job->entry->uncompressed) {
    job->too_long = true;
    return false;
  }
  Progress(run, count);
  return WriteOutput(run, data, count);
}

// Hands the decoder the entry's bytes that the current view holds from job.data on, and
// counts them as read (single archive).
void GiveSpan(Run& run, EntryJob& job, const uint8_t** next, const uint8_t** end) {
  const uint32_t n = InView(run, job);
  *next = job.data;
  *end = job.data + n;
  job.data += n;
  job.size -= n;
}

// The decoder wants more input than the current span: in a single archive the entry's bytes
// in the next window (none when the entry's data is used up: damaged data); in volume mode
// the next volume's whole view.
bool NextInput(void* context, const uint8_t** next, const uint8_t** end) {
  EntryJob* job = static_cast<EntryJob*>(context);
  Run& run = *job->run;
  if (run.mode != Mode::kVolume) {
    if (job->size == 0) {
      job->ran_out = true;
      return false;
    }
    if (!ContinueInNextSpan(run, *job)) return false;
    GiveSpan(run, *job, next, end);
    return true;
  }
  if (!ContinueInNextSpan(run, *job)) return false;
  *next = run.view;
  *end = run.view + run.view_size;
  return true;
}

// Decodes a deflated entry; false when it did not complete (reported where needed).
bool Inflated(Run& run, EntryJob& job, Inflater& inflater) {
  InflateIo io;
  io.context = &job;
  io.next_input = NextInput;
  io.flush = FlushInflated;
  inflater.Crc().Reset();
  int aborted_before = run.abort.load();
  const uint8_t* next = job.data;
  const uint8_t* end = job.data + InView(run, job);
  if (run.mode != Mode::kVolume) GiveSpan(run, job, &next, &end);
  InflateStatus s = inflater.Inflate(next, end, io, job.decrypt ? &job.keys : nullptr, &run.abort);
  job.crc = inflater.Crc();
  switch (s) {
    case InflateStatus::kOk:
      // A stream that ends before the declared size is damaged, whatever its CRC says.
      if (job.produced == job.entry->uncompressed) return true;
      ReportFile(run, kMsgBadData, 0, job.name, kSkipData);
      return false;
    case InflateStatus::kWriteFailed:
      if (job.too_long) ReportFile(run, kMsgBadData, 0, job.name, kSkipData);
      return false;
    case InflateStatus::kInputAborted:
      // A cancel while decoding, or in volume mode a refused volume: the extraction stops
      // without a report of its own.
      if (run.mode == Mode::kVolume || !job.ran_out) return false;
      // The stream ran past the entry's data: damaged data, not a cancel. The flag the
      // decoder set is taken back; the user's answer to the report decides.
      if (!aborted_before) run.abort.store(0);
      ReportFile(run, kMsgBadData, 0, job.name, kSkipData);
      return false;
    case InflateStatus::kBadData:
    case InflateStatus::kBadBlock:
      ReportFile(run, kMsgBadData, 0, job.name, kSkipData);
      return false;
    case InflateStatus::kNoMemory:
      ReportBox(run, kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
      return false;
    default:  // write failed (reported by the writer) or cancelled
      return false;
  }
}

// Checks the password for an encrypted entry; asks until it matches or the user skips or
// cancels. True with job.keys ready for the data.
bool CheckPassword(Run& run, EntryJob& job, const uint8_t* header, uint8_t check_byte) {
  while (true) {
    if (job.keys.CheckHeader(run.password, header, check_byte)) return true;
    char caption[320];
    DialogCaption(run, MessageText(kMsgPasswordCaption), caption, sizeof caption);
    switch (run.ask->AskPassword(caption, job.name, run.password)) {
      case PasswordAnswer::kOk:
        continue;
      case PasswordAnswer::kSkip:
        return false;
      case PasswordAnswer::kSkipAll:
        run.answers.fetch_or(kSkipEncrypted);
        return false;
      case PasswordAnswer::kCancel:
        run.abort.store(1);
        return false;
    }
  }
}

// Extracts one file entry into run.output; true when it is complete.
bool ExtractData(Run& run, const CdEntry& e, EntryJob& job, Inflater& inflater) {
  const bool volumes = run.mode == Mode::kVolume;
  // An entry that starts on another volume: that volume is opened (a refusal stops all).
  if (volumes && (!run.volume_open || e.disk + 1u != run.volume) && OpenVolume(run, e.disk + 1u, false)) return false;
  EntryData where;
  if (volumes) {
    // Across volumes the entry's data runs on from the volume where it starts.
    if (!LocateEntryData(run.view, run.view_size, e, false, &where)) {
      ReportFile(run, kMsgBadData, 0, job.name, kSkipData);
      return false;
    }
    job.data = run.view + where.offset;
  } else {
    // In a single archive the entry's data must lie whole in it.
    const uint32_t start = run.header.archive_start();
    const uint64_t at = static_cast<uint64_t>(start) + e.local_offset;
    bool fits = e.local_offset < run.own.size - start;
    if (fits && !WindowAt(run, at, kLocalHeaderMost)) return false;
    CdEntry here = e;
    here.local_offset = 0;
    const uint32_t in_window = static_cast<uint32_t>(at - run.window.at);
    fits = fits && LocateEntryData(run.view + in_window, run.view_size - in_window, here, false, &where) &&
           run.own.size - (at + where.offset) >= e.compressed;
    if (!fits) {
      ReportFile(run, kMsgBadData, 0, job.name, kSkipData);
      return false;
    }
    job.data = run.view + in_window + where.offset;
  }
  job.size = e.compressed;
  if (e.encrypted()) {
    if (run.answers.load() & kSkipEncrypted) return false;
    if (job.size < kEncryptionHeader) {
      ReportFile(run, kMsgBadData, 0, job.name, kSkipData);
      return false;
    }
    uint8_t header[kEncryptionHeader];
    if (!TakeBytes(run, job, header, kEncryptionHeader)) return false;
    if (!CheckPassword(run, job, header, where.check_byte)) return false;
    job.decrypt = true;
  }
  bool ok;
  if (e.method == 0) {
    ok = StoredCopy(run, job);
  } else if (e.method == 8) {
    ok = Inflated(run, job, inflater);
  } else {
    ReportFile(run, kMsgMethod, 0, job.name, kSkipMethod);
    return false;
  }
  if (!ok) return false;
  if (job.crc.Value() != e.crc) {
    ReportFile(run, kMsgCrc, 0, job.name, kSkipData);
    return false;
  }
  return true;
}

int Extract(Run& run) {
  run.password[0] = '\0';
  run.worker_done = 0;
  SetCurrentDirectoryA(run.destination);
  AddBackslash(run.destination);
  const size_t prefix = std::strlen(run.destination);

  Inflater inflater;
  if (!inflater.Ok()) {
    ReportBox(run, kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
    return 1;
  }
  CentralDirectoryWalk walk(run.central, run.eocd.cd_size);
  int result = 0;
  for (uint32_t i = 0; i < run.eocd.entries; ++i) {
    CdEntry e;
    if (!walk.Read(&e)) {
      ReportBox(run, kMsgBadData);
      result = 1;
      break;
    }
    walk.Advance(e);
    char* name = run.destination + prefix;
    NameStatus status = ConvertEntryName(e.name, e.name_length, name, kMaxPath - prefix);
    if (status == NameStatus::kTooLong) {
      // Show the name as it stands in the archive, cut to its last 100 characters.
      char shown[kMaxPath];
      size_t n = e.name_length < kMaxPath - 1 ? e.name_length : kMaxPath - 1;
      std::memcpy(shown, e.name + (e.name_length - n), n);
      shown[n] = '\0';
      run.destination[prefix] = '\0';
      ReportFile(run, kMsgBadData, 0, NameTail(shown), kSkipNames);
      result = 1;
      break;
    }
    if (status == NameStatus::kOk) {
      status = ToAnsi(e, name, kMaxPath - prefix) ? CheckRelativePath(name) : NameStatus::kUnsafe;
      // A file needs a name: an empty one would name the destination folder itself.
      if (status == NameStatus::kOk && !name[0] && !e.is_folder()) status = NameStatus::kUnsafe;
    }
    if (status != NameStatus::kOk) {
      char shown[kMaxPath];
      FormatText(shown, sizeof shown, "%.*s", static_cast<int>(e.name_length),
                    reinterpret_cast<const char*>(e.name));
      run.destination[prefix] = '\0';
      ReportFile(run, kMsgBadData, 0, NameTail(shown), kSkipNames);
      if (run.abort.load()) break;
      continue;
    }

    uint64_t done_before = run.worker_done;
    FILETIME local, time;
    if (!DosDateTimeToFileTime(e.dos_date, e.dos_time, &local) || !LocalFileTimeToFileTime(&local, &time))
      GetSystemTimeAsFileTime(&time);

    if (e.is_folder()) {
      if (name[0]) CreateFolders(run, run.destination, false);
    } else {
      run.ask->FileName(name);
      char archive_name[kMaxPath * 2];
      FormatText(archive_name, sizeof archive_name, "%s\\%s", run.own_path, name);
      if (CreateOutput(run, run.destination, e, time, archive_name)) {
        if (e.compressed == 0) {
          FinishOutput(run, true, e.attributes, nullptr);
        } else {
          EntryJob job;
          job.entry = &e;
          job.name = name;
          bool complete = ExtractData(run, e, job, inflater);
          if (FinishOutput(run, complete, e.attributes, &time) && complete) {
            ++run.files_extracted;
            run.bytes_extracted += e.uncompressed;
          }
        }
      }
    }
    run.destination[prefix] = '\0';
    if (run.abort.load()) break;
    run.worker_done = done_before + e.uncompressed + 1;
    run.ask->ProgressDone(run.worker_done);
  }
  CloseOutputFolder(run);
  RemoveBackslash(run.destination);
  if (run.window.view.Valid()) UnmapWindow(run);
  return (result || run.abort.load()) ? 1 : 0;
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
