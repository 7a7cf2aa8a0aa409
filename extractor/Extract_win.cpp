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
#include "extractor/Extract_win.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "extractor/Dialogs_win.h"
#include "extractor/Format_win.h"
#include "extractor/FreeSpace_win.h"
#include "extractor/MainDialog_win.h"
#include "extractor/Output_win.h"
#include "extractor/Report_win.h"
#include "extractor/State_win.h"
#include "extractor/TempFolder_win.h"
#include "extractor/Volumes_win.h"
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
// in the process's memory, so the memory a run takes would grow with the archive. The window
// is the current view (g.view) while the worker runs. Its size is a multiple of the
// allocation granularity and holds any local header with its name and extra field.
constexpr uint32_t kWindowSize = 1u << 20;
constexpr uint32_t kLocalHeaderMost = kLocalFixed + 0xFFFF + 0xFFFF;

MappedView window;
uint64_t window_at = 0;  // offset of the window in the own file

char password[256];
uint64_t worker_done = 0;               // progress the worker has reported so far

struct EntryRun {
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

void Progress(size_t bytes) {
  worker_done += bytes;
  PostProgress(bytes);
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
uint32_t InView(const EntryRun& run) {
  uint32_t left = static_cast<uint32_t>(g.view + g.view_size - run.data);
  return left < run.size ? left : run.size;
}

// Maps the window of the own file that starts at the allocation boundary at or below file
// offset `at` (which lies inside the file) and makes it the current view. False when it
// cannot be mapped (reported; the abort flag is set).
// Unmaps the window; nothing is the current view.
void UnmapWindow() {
  window.Reset();
  g.view = nullptr;
  g.view_size = 0;
}

bool MapWindow(uint64_t at) {
  static uint32_t granularity = 0;
  if (!granularity) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    granularity = info.dwAllocationGranularity ? info.dwAllocationGranularity : 65536;
  }
  const uint64_t start = at - at % granularity;
  uint64_t length = g.own.size - start;
  if (length > kWindowSize) length = kWindowSize;
  UnmapWindow();
  window.Reset(static_cast<const uint8_t*>(MapViewOfFile(g.own.mapping.Get(), FILE_MAP_READ,
                                                         static_cast<DWORD>(start >> 32),
                                                         static_cast<DWORD>(start),
                                                         static_cast<SIZE_T>(length))));
  if (!window.Valid()) {
    ReportBox(kMsgMapView, GetLastError());
    g.abort.store(1);
    return false;
  }
  window_at = start;
  g.view = window.Get();
  g.view_size = static_cast<uint32_t>(length);
  return true;
}

// Makes the current view hold the file offsets [at, at + need), or from `at` to the end of
// the own file when that comes first.
bool WindowAt(uint64_t at, uint32_t need) {
  uint64_t end = at + need;
  if (end > g.own.size) end = g.own.size;
  if (window.Valid() && at >= window_at && end <= window_at + g.view_size) return true;
  return MapWindow(at);
}

// The entry's data runs on behind the current view: in a single archive in the next window
// of the own file, in a volume set at the start of the next volume. False when there is no
// more (the abort flag is set) or the volume was refused (the prompt was the report).
bool ContinueInNextSpan(EntryRun& run) {
  if (g.mode != Mode::kVolume) {
    const uint64_t at = window_at + g.view_size;
    if (!window.Valid() || at >= g.own.size) {
      g.abort.store(1);
      return false;
    }
    if (!MapWindow(at)) return false;
    run.data = g.view + (at - window_at);
    return true;
  }
  if (NextVolume()) return false;
  run.data = g.view;
  return true;
}

// Takes `n` bytes of the entry into out, across volumes when the view ends first.
bool TakeBytes(EntryRun& run, uint8_t* out, uint32_t n) {
  while (n > 0) {
    uint32_t here = InView(run);
    if (here == 0) {
      if (!ContinueInNextSpan(run)) return false;
      continue;
    }
    if (here > n) here = n;
    std::memcpy(out, run.data, here);
    run.data += here;
    run.size -= here;
    out += here;
    n -= here;
  }
  return true;
}

bool StoredCopy(EntryRun& run) {
  HeapBlock block;
  if (run.decrypt) {
    block.Reset(HeapAlloc(g.heap, 0, kCopyPiece));
    if (!block.Valid()) {
      ReportBox(kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  }
  uint8_t* buffer = static_cast<uint8_t*>(block.Get());
  bool ok = true;
  while (run.size > 0) {
    uint32_t here = InView(run);
    if (here == 0) {
      if (!ContinueInNextSpan(run)) return false;
      continue;
    }
    size_t n = here < kCopyPiece ? here : kCopyPiece;
    const uint8_t* piece = run.data;
    if (run.decrypt) {
      run.keys.Decrypt(run.data, buffer, n);
      piece = buffer;
    }
    run.crc.Update(piece, n);
    if (!WriteOutput(piece, n)) {
      ok = false;
      break;
    }
    Progress(n);
    run.data += n;
    run.size -= static_cast<uint32_t>(n);
    if (g.abort.load()) {
      ok = false;
      break;
    }
  }
  return ok;
}

// A stream that decodes to more than the entry's declared size is stopped there: what the
// directory says is all that is written (and all the free-space check counted).
bool FlushInflated(void* context, const uint8_t* data, size_t count) {
  EntryRun* run = static_cast<EntryRun*>(context);
  run->produced += count;
  if (run->produced > run->entry->uncompressed) {
    run->too_long = true;
    return false;
  }
  Progress(count);
  return WriteOutput(data, count);
}

// Hands the decoder the entry's bytes that the current view holds from run.data on, and
// counts them as read (single archive).
void GiveSpan(EntryRun& run, const uint8_t** next, const uint8_t** end) {
  const uint32_t n = InView(run);
  *next = run.data;
  *end = run.data + n;
  run.data += n;
  run.size -= n;
}

// The decoder wants more input than the current span: in a single archive the entry's bytes
// in the next window (none when the entry's data is used up: damaged data); in volume mode
// the next volume's whole view.
bool NextInput(void* context, const uint8_t** next, const uint8_t** end) {
  EntryRun* run = static_cast<EntryRun*>(context);
  if (g.mode != Mode::kVolume) {
    if (run->size == 0) {
      run->ran_out = true;
      return false;
    }
    if (!ContinueInNextSpan(*run)) return false;
    GiveSpan(*run, next, end);
    return true;
  }
  if (!ContinueInNextSpan(*run)) return false;
  *next = g.view;
  *end = g.view + g.view_size;
  return true;
}

// Decodes a deflated entry; false when it did not complete (reported where needed).
bool Inflated(EntryRun& run, Inflater& inflater) {
  InflateIo io;
  io.context = &run;
  io.next_input = NextInput;
  io.flush = FlushInflated;
  inflater.Crc().Reset();
  int aborted_before = g.abort.load();
  const uint8_t* next = run.data;
  const uint8_t* end = run.data + InView(run);
  if (g.mode != Mode::kVolume) GiveSpan(run, &next, &end);
  InflateStatus s = inflater.Inflate(next, end, io, run.decrypt ? &run.keys : nullptr, &g.abort);
  run.crc = inflater.Crc();
  switch (s) {
    case InflateStatus::kOk:
      // A stream that ends before the declared size is damaged, whatever its CRC says.
      if (run.produced == run.entry->uncompressed) return true;
      ReportFile(kMsgBadData, 0, run.name, kSkipData);
      return false;
    case InflateStatus::kWriteFailed:
      if (run.too_long) ReportFile(kMsgBadData, 0, run.name, kSkipData);
      return false;
    case InflateStatus::kInputAborted:
      // A cancel while decoding, or in volume mode a refused volume: the extraction stops
      // without a report of its own.
      if (g.mode == Mode::kVolume || !run.ran_out) return false;
      // The stream ran past the entry's data: damaged data, not a cancel. The flag the
      // decoder set is taken back; the user's answer to the report decides.
      if (!aborted_before) g.abort.store(0);
      ReportFile(kMsgBadData, 0, run.name, kSkipData);
      return false;
    case InflateStatus::kBadData:
    case InflateStatus::kBadBlock:
      ReportFile(kMsgBadData, 0, run.name, kSkipData);
      return false;
    case InflateStatus::kNoMemory:
      ReportBox(kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
      return false;
    default:  // write failed (reported by the writer) or cancelled
      return false;
  }
}

// Checks the password for an encrypted entry; asks until it matches or the user skips or
// cancels. True with run.keys ready for the data.
bool CheckPassword(EntryRun& run, const uint8_t* header, uint8_t check_byte) {
  while (true) {
    if (run.keys.CheckHeader(password, header, check_byte)) return true;
    switch (AskPassword(run.name, password)) {
      case PasswordAnswer::kOk:
        continue;
      case PasswordAnswer::kSkip:
      case PasswordAnswer::kSkipAll:
        return false;
      case PasswordAnswer::kCancel:
        g.abort.store(1);
        return false;
    }
  }
}

// Extracts one file entry into g.output; true when it is complete.
bool ExtractData(const CdEntry& e, EntryRun& run, Inflater& inflater) {
  const bool volumes = g.mode == Mode::kVolume;
  // An entry that starts on another volume: that volume is opened (a refusal stops all).
  if (volumes && (!g.volume_open || e.disk + 1u != g.volume) && OpenVolume(e.disk + 1u, false)) return false;
  EntryData where;
  if (volumes) {
    // Across volumes the entry's data runs on from the volume where it starts.
    if (!LocateEntryData(g.view, g.view_size, e, false, &where)) {
      ReportFile(kMsgBadData, 0, run.name, kSkipData);
      return false;
    }
    run.data = g.view + where.offset;
  } else {
    // In a single archive the entry's data must lie whole in it.
    const uint32_t start = g.header.archive_start();
    const uint64_t at = static_cast<uint64_t>(start) + e.local_offset;
    bool fits = e.local_offset < g.own.size - start;
    if (fits && !WindowAt(at, kLocalHeaderMost)) return false;
    CdEntry here = e;
    here.local_offset = 0;
    const uint32_t in_window = static_cast<uint32_t>(at - window_at);
    fits = fits && LocateEntryData(g.view + in_window, g.view_size - in_window, here, false, &where) &&
           g.own.size - (at + where.offset) >= e.compressed;
    if (!fits) {
      ReportFile(kMsgBadData, 0, run.name, kSkipData);
      return false;
    }
    run.data = g.view + in_window + where.offset;
  }
  run.size = e.compressed;
  if (e.encrypted()) {
    if (g.answers.load() & kSkipEncrypted) return false;
    if (run.size < kEncryptionHeader) {
      ReportFile(kMsgBadData, 0, run.name, kSkipData);
      return false;
    }
    uint8_t header[kEncryptionHeader];
    if (!TakeBytes(run, header, kEncryptionHeader)) return false;
    if (!CheckPassword(run, header, where.check_byte)) return false;
    run.decrypt = true;
  }
  bool ok;
  if (e.method == 0) {
    ok = StoredCopy(run);
  } else if (e.method == 8) {
    ok = Inflated(run, inflater);
  } else {
    ReportFile(kMsgMethod, 0, run.name, kSkipMethod);
    return false;
  }
  if (!ok) return false;
  if (run.crc.Value() != e.crc) {
    ReportFile(kMsgCrc, 0, run.name, kSkipData);
    return false;
  }
  return true;
}

int Extract() {
  password[0] = '\0';
  worker_done = 0;
  SetCurrentDirectoryA(g.destination);
  AddBackslash(g.destination);
  const size_t prefix = std::strlen(g.destination);

  Inflater inflater;
  if (!inflater.Ok()) {
    ReportBox(kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
    return 1;
  }
  CentralDirectoryWalk walk(g.central, g.eocd.cd_size);
  int result = 0;
  for (uint32_t i = 0; i < g.eocd.entries; ++i) {
    CdEntry e;
    if (!walk.Read(&e)) {
      ReportBox(kMsgBadData);
      result = 1;
      break;
    }
    walk.Advance(e);
    char* name = g.destination + prefix;
    NameStatus status = ConvertEntryName(e.name, e.name_length, name, kMaxPath - prefix);
    if (status == NameStatus::kTooLong) {
      // Show the name as it stands in the archive, cut to its last 100 characters.
      char shown[kMaxPath];
      size_t n = e.name_length < kMaxPath - 1 ? e.name_length : kMaxPath - 1;
      std::memcpy(shown, e.name + (e.name_length - n), n);
      shown[n] = '\0';
      g.destination[prefix] = '\0';
      ReportFile(kMsgBadData, 0, NameTail(shown), kSkipNames);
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
      g.destination[prefix] = '\0';
      ReportFile(kMsgBadData, 0, NameTail(shown), kSkipNames);
      if (g.abort.load()) break;
      continue;
    }

    uint64_t done_before = worker_done;
    FILETIME local, time;
    if (!DosDateTimeToFileTime(e.dos_date, e.dos_time, &local) || !LocalFileTimeToFileTime(&local, &time))
      GetSystemTimeAsFileTime(&time);

    if (e.is_folder()) {
      if (name[0]) CreateFolders(g.destination, false);
    } else {
      ShowFileName(name);
      char archive_name[kMaxPath * 2];
      FormatText(archive_name, sizeof archive_name, "%s\\%s", g.own_path, name);
      if (CreateOutput(g.destination, e, time, archive_name)) {
        if (e.compressed == 0) {
          FinishOutput(true, e.attributes, nullptr);
        } else {
          EntryRun run;
          run.entry = &e;
          run.name = name;
          bool complete = ExtractData(e, run, inflater);
          if (FinishOutput(complete, e.attributes, &time) && complete) {
            ++g.files_extracted;
            g.bytes_extracted += e.uncompressed;
          }
        }
      }
    }
    g.destination[prefix] = '\0';
    if (g.abort.load()) break;
    worker_done = done_before + e.uncompressed + 1;
    PostProgressDone(worker_done);
  }
  CloseOutputFolder();
  RemoveBackslash(g.destination);
  if (window.Valid()) UnmapWindow();
  return (result || g.abort.load()) ? 1 : 0;
}

// A step of the start routine that cannot go on: back to the main dialog (with the archive
// kept for another start), or without it the end of the run. `message`, when not 0, is
// shown first in a warning box.
int BackOrEnd(int message) {
  if (g.main_dialog) {
    if (message) {
      ReportArgs a;
      a.message = message;
      a.no_skip = true;  // keeps the archive mapped
      Report(a);
    }
    return 0;
  }
  if (message) ReportBox(message);
  if (g.own_mapped) ReleaseArchive();
  return 1;
}

// The name and extra-field lengths of a local header of the single archive, read from the
// file: the check of every entry's header must not keep a page of each in memory.
bool LocalHeaderLengths(void*, uint64_t local, uint16_t* name_length, uint16_t* extra_length) {
  const uint32_t start = g.header.archive_start();
  if (local > g.own.size - start || g.own.size - start - local < kLocalFixed) return false;
  uint8_t lengths[4];
  if (!ReadAt(g.own.file.Get(), start + local + 26, lengths, sizeof lengths)) return false;
  *name_length = Get16(lengths);
  *extra_length = Get16(lengths + 2);
  return true;
}

// The archive follows the header; its end-of-central-directory record lies at the header's
// offset (checked to fit when the header was read). 1 when the directory does not fit.
int LocateSingleDirectory() {
  const uint32_t start = g.header.archive_start();
  const uint32_t length = g.own.size - start;
  g.view = g.own.base() + start;
  g.view_size = length;
  if (!ReadEocd(g.view + g.header.eocd_offset, length - g.header.eocd_offset, &g.eocd) ||
      g.eocd.cd_offset > length || length - g.eocd.cd_offset < g.eocd.cd_size) {
    ReportBox(kMsgBadData);
    return 1;
  }
  g.volume = g.eocd.this_disk + 1u;
  if (g.eocd.entries) {
    HeapBlock spans(HeapAlloc(g.heap, 0, sizeof(RecordSpan) * g.eocd.entries));
    if (!spans.Valid()) {
      ReportBox(kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
      return 1;
    }
    if (EntriesOverlap(LocalHeaderLengths, nullptr, g.view + g.eocd.cd_offset, g.eocd.cd_size,
                       g.eocd.entries, static_cast<RecordSpan*>(spans.Get()))) {
      ReportBox(kMsgBadData);
      return 1;
    }
  }
  // The worker reads the archive through windows; the directory it walks is a copy.
  const uint32_t size = g.eocd.cd_size;
  HeapBlock copy(HeapAlloc(g.heap, 0, size ? size : 1));
  if (!copy.Valid()) {
    ReportBox(kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
    return 1;
  }
  std::memcpy(copy.Get(), g.view + g.eocd.cd_offset, size);
  g.central_copy = std::move(copy);
  g.central = static_cast<const uint8_t*>(g.central_copy.Get());
  return 0;
}

}  // namespace

DWORD WINAPI WorkerThread(void*) {
  g.worker_running.store(true);
  int result = Extract();
  WorkerFinished(result);
  g.worker_running.store(false);
  return static_cast<DWORD>(result);
}

int StartRoutine() {
  g.abort.store(0);
  char root[kMaxPath];
  PathRoot(g.destination, root);
  if (GetFileAttributesA(root) == INVALID_FILE_ATTRIBUTES) return BackOrEnd(kMsgBadRoot);
  DWORD attributes = GetFileAttributesA(g.destination);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    char caption[320];
    FormatText(caption, sizeof caption, "%s", g.main_dialog ? MessageText(kMsgQuestion) : g.title);
    int answer = MessageBoxA(g.main_dialog, MessageText(kMsgCreateDest), caption,
                             MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND);
    if (answer != IDYES || !CreateFolders(g.destination, true)) return BackOrEnd(0);
  }

  if (g.mode == Mode::kVolume) {
    if (LoadVolumeDirectory()) return 1;
  } else if (LocateSingleDirectory()) {
    return 1;
  }

  switch (CheckFreeSpace()) {
    case SpaceVerdict::kGo:
      break;
    case SpaceVerdict::kBack:
      return 0;
    case SpaceVerdict::kEnd:
      return 1;
  }

  if (g.header.flags & kFlagTempFolder) {
    char temp[kMaxPath];
    if (MakeTempFolder(g.destination, temp)) return 1;
    std::memcpy(g.destination, temp, kMaxPath);
    g.remove_temp = (g.header.flags & kFlagDeleteTemp) != 0;
  }

  EnterProgressState();
  g.abort.store(0);
  g.worker.Reset(CreateThread(nullptr, 0, WorkerThread, nullptr, 0, nullptr));
  if (!g.worker.Valid()) {
    ReportBox(kMsgThread, GetLastError());
    return 1;
  }
  return 0;
}

}  // namespace sfx
