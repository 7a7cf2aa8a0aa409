// Extraction: the one loop that decodes a file of the package block by block and writes it
// through a sink (PackageSink.h), with its progress record; and TPackageSource, the package
// opened once for a whole file installation.
//
// Memory does not depend on a file's size: two buffers of kBlockBufferSize bytes (one
// block's input, one block's output), each block written as soon as it is decoded. The
// progress record is updated and Notify called: once with an empty file name and the new
// size, once with the target path, and once after every block.
//
// Damage (a record past the end, a stored name that is not a plain file name, a block
// longer than 32784 bytes or one that does not decode, a package that ends early) throws
// TSetupError naming the package. A target that was created is removed again before any
// error leaves, so no half-written file stays behind, and a stored name never reaches
// outside the folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setup/package/PackageFile.h"
#include "setup/package/PackageSink.h"

// Progress of the copy, as the main window shows it.
struct TDeCompress {
  std::string FileName;  // full path of the file being written
  int32_t FileDone = 0;
  int32_t FileSize = 0;
  int32_t TotalDone = 0;
  int32_t TotalSize = 0;
};

// The record an extraction updates and whom it tells after every change.
struct TCopyProgress {
  TDeCompress Record;
  std::function<void()> Notify;  // empty: nobody is told

  void Changed() const {
    if (Notify) Notify();
  }
};

// The two block buffers of the loop, made once per reader.
struct TBlockBuffers {
  TBlockBuffers();
  std::unique_ptr<uint8_t[]> Input, Output;
};

// What one extraction needs besides the package: where the file goes and how.
struct TExtractTarget {
  std::string Folder;        // no trailing separator
  TFileSink* Sink;           // writes the file
  TCopyProgress* Progress;   // may be null
};

// Extracts file f, whose table entry is (offset, size), of a package length bytes long.
// Returns the written path, or empty text when nothing was written (a record offset of 55
// or less). stored: the record's stored name, already read and checked, when the package
// stands at the record's first block (as TPackageFile::StoredName leaves it); null reads the
// name from the record.
std::string ExtractEntry(TPackageFile& pkg, int64_t length, int32_t file, int32_t offset,
                         int32_t size, TExtractTarget& target, TBlockBuffers& buffers,
                         const std::string* stored = nullptr);

// The package as the file installation reads it: opened once for the whole copy, with the
// file table read in one go when it is created. Answers stored names and extracts files
// with exactly the results, progress and errors of PackedFileName and ExtractPackedFile.
// The package is open from construction to destruction.
class TPackageSource {
 public:
  // Throws TSetupError when the package cannot be opened or its directory is damaged.
  explicit TPackageSource(const std::string& path);
  TPackageSource(const TPackageSource&) = delete;
  TPackageSource& operator=(const TPackageSource&) = delete;

  // The stored name of file f, or empty text for a file without a record.
  std::string StoredName(int32_t file);
  // Writes file f as target says (see ExtractEntry). Right after StoredName of the same
  // file, the name is not read again.
  std::string Extract(int32_t file, TExtractTarget& target);

 private:
  void Entry(int32_t file, int32_t& offset, int32_t& size);

  std::string path_;
  TPackageFile pkg_;
  int64_t length_ = 0;
  int64_t fileCount_ = 0;
  std::vector<uint8_t> table_;  // the file table, as far as the package holds it
  TBlockBuffers buffers_;
  // The file whose first block the package stands at after StoredName (-1: none), and its
  // stored name.
  int32_t named_ = -1;
  std::string namedName_;
};
