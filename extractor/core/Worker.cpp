// The worker's extraction: see Worker.h.
#include "extractor/core/Worker.h"

#include <cstdlib>
#include <cstring>

#include "extractor/core/Crc32.h"
#include "extractor/core/Inflate.h"
#include "extractor/core/Messages.h"
#include "extractor/core/Paths.h"
#include "extractor/core/ZipCrypto.h"

namespace sfx {
namespace {

// Decrypted stored data is written in pieces this large (plain stored data straight from the
// archive's bytes, in pieces as large).
constexpr size_t kCopyPiece = 256 * 1024;

constexpr uint32_t kErrorNoMemory = 8;  // the system's "not enough memory" error

struct EntryJob {
  const Extraction* x;
  const CdEntry* entry;
  const char* name;          // relative path shown in reports
  const uint8_t* data;       // next compressed byte, in the current span
  const uint8_t* end;        // end of the current span
  uint32_t size;             // compressed bytes still to read
  ZipCrypto keys;
  bool decrypt = false;
  Crc32 crc;
  bool ran_out = false;      // the Deflate stream wanted more than the archive holds
  uint64_t produced = 0;     // bytes decoded so far
  bool too_long = false;     // the stream decodes to more than the entry's size
};

void Progress(const Extraction& x, size_t bytes) {
  *x.done += bytes;
  x.ask->Progress(bytes);
}

void ReportFile(const Extraction& x, int message, const char* name, uint32_t skip_class) {
  x.reports->Report(message, 0, name, skip_class);
}

// The name shown for an entry whose name is too long: its last 100 characters.
const char* NameTail(const char* name) {
  size_t n = std::strlen(name);
  return n > 100 ? name + n - 100 : name;
}

// The entry's name as it stands in the archive (cut to what fits).
void ArchiveName(const CdEntry& e, char out[kMaxPath]) {
  size_t n = e.name_length < kMaxPath - 1 ? e.name_length : kMaxPath - 1;
  std::memcpy(out, e.name, n);
  out[n] = '\0';
}

// The entry's bytes that the current span still holds.
uint32_t InSpan(const EntryJob& job) {
  uint32_t left = static_cast<uint32_t>(job.end - job.data);
  return left < job.size ? left : job.size;
}

// The entry's data runs on behind the current span.
bool ContinueInNextSpan(EntryJob& job) {
  Span span;
  if (!job.x->archive->Next(&span)) return false;
  job.data = span.data;
  job.end = span.data + span.size;
  return true;
}

// Takes `n` bytes of the entry into out, across spans when the current one ends first.
bool TakeBytes(EntryJob& job, uint8_t* out, uint32_t n) {
  while (n > 0) {
    uint32_t here = InSpan(job);
    if (here == 0) {
      if (!ContinueInNextSpan(job)) return false;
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

// Frees a block of std::malloc when it goes out of scope.
struct MallocBlock {
  void* p;
  ~MallocBlock() { std::free(p); }
};

bool StoredCopy(EntryJob& job) {
  const Extraction& x = *job.x;
  MallocBlock block{job.decrypt ? std::malloc(kCopyPiece) : nullptr};
  if (job.decrypt && !block.p) {
    x.reports->Report(kMsgNoMemory, kErrorNoMemory, nullptr, 0);
    return false;
  }
  uint8_t* buffer = static_cast<uint8_t*>(block.p);
  while (job.size > 0) {
    uint32_t here = InSpan(job);
    if (here == 0) {
      if (!ContinueInNextSpan(job)) return false;
      continue;
    }
    size_t n = here < kCopyPiece ? here : kCopyPiece;
    const uint8_t* piece = job.data;
    if (job.decrypt) {
      job.keys.Decrypt(job.data, buffer, n);
      piece = buffer;
    }
    job.crc.Update(piece, n);
    if (!x.output->Write(piece, n)) return false;
    Progress(x, n);
    job.data += n;
    job.size -= static_cast<uint32_t>(n);
    if (x.abort->load()) return false;
  }
  return true;
}

// A stream that decodes to more than the entry's declared size is stopped there: what the
// directory says is all that is written (and all the free-space check counted).
bool FlushInflated(void* context, const uint8_t* data, size_t count) {
  EntryJob* job = static_cast<EntryJob*>(context);
  job->produced += count;
  if (job->produced > job->entry->uncompressed) {
    job->too_long = true;
    return false;
  }
  Progress(*job->x, count);
  return job->x->output->Write(data, count);
}

// Hands the decoder the entry's bytes that the current span holds from job.data on, and
// counts them as read (single archive).
void GiveSpan(EntryJob& job, const uint8_t** next, const uint8_t** end) {
  const uint32_t n = InSpan(job);
  *next = job.data;
  *end = job.data + n;
  job.data += n;
  job.size -= n;
}

// The decoder wants more input than the current span: in a single archive the entry's bytes
// in the next span (none when the entry's data is used up: damaged data); in volume mode
// the next volume's whole view.
bool NextInput(void* context, const uint8_t** next, const uint8_t** end) {
  EntryJob* job = static_cast<EntryJob*>(context);
  if (!job->x->archive->InVolumes()) {
    if (job->size == 0) {
      job->ran_out = true;
      return false;
    }
    if (!ContinueInNextSpan(*job)) return false;
    GiveSpan(*job, next, end);
    return true;
  }
  if (!ContinueInNextSpan(*job)) return false;
  *next = job->data;
  *end = job->end;
  return true;
}

// Decodes a deflated entry; false when it did not complete (reported where needed).
bool Inflated(EntryJob& job, Inflater& inflater) {
  const Extraction& x = *job.x;
  InflateIo io;
  io.context = &job;
  io.next_input = NextInput;
  io.flush = FlushInflated;
  inflater.Crc().Reset();
  int aborted_before = x.abort->load();
  const uint8_t* next = job.data;
  const uint8_t* end = job.data + InSpan(job);
  if (!x.archive->InVolumes()) GiveSpan(job, &next, &end);
  InflateStatus s = inflater.Inflate(next, end, io, job.decrypt ? &job.keys : nullptr, x.abort);
  job.crc = inflater.Crc();
  switch (s) {
    case InflateStatus::kOk:
      // A stream that ends before the declared size is damaged, whatever its CRC says.
      if (job.produced == job.entry->uncompressed) return true;
      ReportFile(x, kMsgBadData, job.name, kSkipData);
      return false;
    case InflateStatus::kWriteFailed:
      if (job.too_long) ReportFile(x, kMsgBadData, job.name, kSkipData);
      return false;
    case InflateStatus::kInputAborted:
      // A cancel while decoding, or in volume mode a refused volume: the extraction stops
      // without a report of its own.
      if (x.archive->InVolumes() || !job.ran_out) return false;
      // The stream ran past the entry's data: damaged data, not a cancel. The flag the
      // decoder set is taken back; the user's answer to the report decides.
      if (!aborted_before) x.abort->store(0);
      ReportFile(x, kMsgBadData, job.name, kSkipData);
      return false;
    case InflateStatus::kBadData:
    case InflateStatus::kBadBlock:
      ReportFile(x, kMsgBadData, job.name, kSkipData);
      return false;
    case InflateStatus::kNoMemory:
      x.reports->Report(kMsgNoMemory, kErrorNoMemory, nullptr, 0);
      return false;
    default:  // write failed (reported by the writer) or cancelled
      return false;
  }
}

// Checks the password for an encrypted entry; asks until it matches or the user skips or
// cancels. True with job.keys ready for the data.
bool CheckPassword(EntryJob& job, const uint8_t* header, uint8_t check_byte) {
  const Extraction& x = *job.x;
  while (true) {
    if (job.keys.CheckHeader(x.password, header, check_byte)) return true;
    switch (x.ask->AskPassword(job.name, x.password)) {
      case PasswordAnswer::kOk:
        continue;
      case PasswordAnswer::kSkip:
        return false;
      case PasswordAnswer::kSkipAll:
        x.answers->fetch_or(kSkipEncrypted);
        return false;
      case PasswordAnswer::kCancel:
        x.abort->store(1);
        return false;
    }
  }
}

// Extracts one file entry into the output; true when it is complete.
bool ExtractData(EntryJob& job, Inflater& inflater) {
  const Extraction& x = *job.x;
  const CdEntry& e = *job.entry;
  Span span;
  uint8_t check_byte = 0;
  switch (x.archive->Begin(e, &span, &check_byte)) {
    case EntryStart::kOk:
      break;
    case EntryStart::kDamaged:
      ReportFile(x, kMsgBadData, job.name, kSkipData);
      return false;
    case EntryStart::kStopped:
      return false;
  }
  job.data = span.data;
  job.end = span.data + span.size;
  job.size = e.compressed;
  if (e.encrypted()) {
    if (x.answers->load() & kSkipEncrypted) return false;
    if (job.size < kEncryptionHeader) {
      ReportFile(x, kMsgBadData, job.name, kSkipData);
      return false;
    }
    uint8_t header[kEncryptionHeader];
    if (!TakeBytes(job, header, kEncryptionHeader)) return false;
    if (!CheckPassword(job, header, check_byte)) return false;
    job.decrypt = true;
  }
  bool ok;
  if (e.method == 0) {
    ok = StoredCopy(job);
  } else if (e.method == 8) {
    ok = Inflated(job, inflater);
  } else {
    ReportFile(x, kMsgMethod, job.name, kSkipMethod);
    return false;
  }
  if (!ok) return false;
  if (job.crc.Value() != e.crc) {
    ReportFile(x, kMsgCrc, job.name, kSkipData);
    return false;
  }
  return true;
}

// Appends the archive-side name: the program's own path, a backslash and the entry's name.
void ArchiveSideName(const char* own_path, const char* name, char* out, size_t size) {
  size_t a = std::strlen(own_path), b = std::strlen(name);
  if (a > size - 2) a = size - 2;
  std::memcpy(out, own_path, a);
  out[a] = '\\';
  if (b > size - a - 2) b = size - a - 2;
  std::memcpy(out + a + 1, name, b);
  out[a + 1 + b] = '\0';
}

}  // namespace

int ExtractAll(const Extraction& x) {
  x.password[0] = '\0';
  *x.done = 0;
  x.output->Enter(x.destination);
  AddBackslash(x.destination);
  const size_t prefix = std::strlen(x.destination);

  Inflater inflater;
  if (!inflater.Ok()) {
    x.reports->Report(kMsgNoMemory, kErrorNoMemory, nullptr, 0);
    return 1;
  }
  CentralDirectoryWalk walk(x.central, x.central_size);
  int result = 0;
  for (uint32_t i = 0; i < x.entries; ++i) {
    CdEntry e;
    if (!walk.Read(&e)) {
      x.reports->Report(kMsgBadData, 0, nullptr, 0);
      result = 1;
      break;
    }
    walk.Advance(e);
    char* name = x.destination + prefix;
    NameStatus status = ConvertEntryName(e.name, e.name_length, name, kMaxPath - prefix);
    if (status == NameStatus::kTooLong) {
      // Show the name as it stands in the archive, cut to its last 100 characters.
      char shown[kMaxPath];
      size_t n = e.name_length < kMaxPath - 1 ? e.name_length : kMaxPath - 1;
      std::memcpy(shown, e.name + (e.name_length - n), n);
      shown[n] = '\0';
      x.destination[prefix] = '\0';
      ReportFile(x, kMsgBadData, NameTail(shown), kSkipNames);
      result = 1;
      break;
    }
    if (status == NameStatus::kOk) {
      status = x.output->ToAnsi(e, name, kMaxPath - prefix) ? CheckRelativePath(name) : NameStatus::kUnsafe;
      // A file needs a name: an empty one would name the destination folder itself.
      if (status == NameStatus::kOk && !name[0] && !e.is_folder()) status = NameStatus::kUnsafe;
    }
    if (status != NameStatus::kOk) {
      char shown[kMaxPath];
      ArchiveName(e, shown);
      x.destination[prefix] = '\0';
      ReportFile(x, kMsgBadData, NameTail(shown), kSkipNames);
      if (x.abort->load()) break;
      continue;
    }

    const uint64_t done_before = *x.done;
    const uint64_t time = x.output->EntryTime(e.dos_date, e.dos_time);
    if (e.is_folder()) {
      if (name[0]) x.output->MakeFolders(x.destination);
    } else {
      x.ask->FileName(name);
      char archive_name[kMaxPath * 2];
      ArchiveSideName(x.own_path, name, archive_name, sizeof archive_name);
      if (x.output->Create(x.destination, e, time, archive_name)) {
        if (e.compressed == 0) {
          x.output->Finish(true, e.attributes, nullptr);
        } else {
          EntryJob job;
          job.x = &x;
          job.entry = &e;
          job.name = name;
          bool complete = ExtractData(job, inflater);
          if (x.output->Finish(complete, e.attributes, &time) && complete) {
            ++*x.files_extracted;
            *x.bytes_extracted += e.uncompressed;
          }
        }
      }
    }
    x.destination[prefix] = '\0';
    if (x.abort->load()) break;
    *x.done = done_before + e.uncompressed + 1;
    x.ask->ProgressDone(*x.done);
  }
  x.output->Close();
  RemoveBackslash(x.destination);
  return (result || x.abort->load()) ? 1 : 0;
}

}  // namespace sfx
