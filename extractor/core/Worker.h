// The worker's extraction: the walk over the central directory and the extraction of each
// entry (name to path, output, password, stored copy or Deflate, CRC, time and attributes).
// Every entry that does not extract completely leaves nothing.
//
// Entry names are checked before anything is created: a name that would land outside the
// destination folder (a ".." component, a drive, a leading backslash, a device name), or that
// the system would read as another name (Paths.h), is refused as a name error and skipped.
// An entry whose local header disagrees with the directory, or whose data does not decode to
// its declared size, is a data error.
//
// Portable: the archive's bytes, the output files, the reports and the user's answers come
// through the small interfaces below, which the Windows program implements over mapped
// files, Win32 files and its dialogs, and a test over memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "extractor/core/Asking.h"
#include "extractor/core/ZipDir.h"

namespace sfx {

// A stretch of archive bytes the worker reads in place.
struct Span {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

enum class EntryStart {
  kOk,
  kDamaged,   // the local header or the data's place disagrees: a data error to report
  kStopped,   // the archive cannot be read (reported, or a refused volume): nothing more
};

// Where the worker reads the archive.
class ArchiveReader {
 public:
  // Positions at the data of `entry`: *span starts at its first byte (behind the local
  // header) and holds what is readable from there on; *check_byte is the password check byte.
  virtual EntryStart Begin(const CdEntry& entry, Span* span, uint8_t* check_byte) = 0;
  // The bytes that follow the current span (the next window of the file, the next volume).
  // False when there are none or the next volume was refused: the abort flag is then set.
  virtual bool Next(Span* span) = 0;
  // True when the archive lies in volumes: an entry's data then runs on into the next
  // volume, whose whole view the decoder is handed.
  virtual bool InVolumes() const = 0;

 protected:
  ~ArchiveReader() = default;
};

// The files and folders the worker writes (and the conversions the system does for it).
class OutputFiles {
 public:
  // Makes the destination (with its trailing backslash) the current folder.
  virtual void Enter(const char* destination) = 0;
  // Creates a folder and its parents; failures are reported.
  virtual bool MakeFolders(const char* path) = 0;
  // Creates the output file of an entry, asking before an existing file is replaced. True
  // when there is an output to write; false when there is none (skipped, refused, failed or
  // cancelled: the abort flag tells). `time` is the entry's time (UTC file time).
  virtual bool Create(const char* path, const CdEntry& entry, uint64_t time, const char* archive_name) = 0;
  // Writes to the output; a failure is reported. False when the write failed.
  virtual bool Write(const uint8_t* data, size_t size) = 0;
  // Closes the output: a complete entry gets its time (when given) and attributes, an
  // incomplete one is deleted. False when a complete entry could not be put in place.
  virtual bool Finish(bool complete, uint32_t attributes, const uint64_t* time) = 0;
  // The extraction has ended: lets go of what it held open.
  virtual void Close() = 0;
  // The entry's MS-DOS date and time, taken as local time, as a UTC file time.
  virtual uint64_t EntryTime(uint16_t dos_date, uint16_t dos_time) = 0;
  // Converts the entry's name in place to the ANSI code page; false when it cannot be
  // (the entry is refused).
  virtual bool ToAnsi(const CdEntry& entry, char* name, size_t capacity) = 0;

 protected:
  ~OutputFiles() = default;
};

// The error reporter as the worker sees it: a message with the entry's name (or none: a
// warning box), of a skip-all class. The answer goes into the answer flags and the abort flag.
class WorkerReports {
 public:
  virtual void Report(int message, uint32_t system_error, const char* file, uint32_t skip_class) = 0;

 protected:
  ~WorkerReports() = default;
};

// One extraction: what it reads and writes through, and the run's values it uses and keeps.
struct Extraction {
  Asking* ask = nullptr;
  ArchiveReader* archive = nullptr;
  OutputFiles* output = nullptr;
  WorkerReports* reports = nullptr;
  std::atomic<uint32_t>* answers = nullptr;   // the answer flags
  std::atomic<int>* abort = nullptr;          // the abort flag
  char* destination = nullptr;                // kMaxPath bytes; restored at the end
  const char* own_path = "";                  // the program's own file (the archive's name)
  const uint8_t* central = nullptr;           // the central directory
  uint32_t central_size = 0;
  uint32_t entries = 0;
  char* password = nullptr;                   // 256 bytes; kept from entry to entry
  uint64_t* done = nullptr;                   // progress reported so far
  uint32_t* files_extracted = nullptr;
  uint64_t* bytes_extracted = nullptr;
};

// Unpacks every entry. 0, or 1 after a cancel or a failure that ends the extraction.
int ExtractAll(const Extraction& x);

}  // namespace sfx
