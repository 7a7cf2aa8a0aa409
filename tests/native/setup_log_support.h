// Helpers of the uninstall log tests: a log file held in memory that records every write
// and can refuse reads or writes on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "setup/log/LogFile.h"

namespace logtest {

// One write that reached the file: bytes put at offset, the file ending after them.
struct TWrite {
  uint64_t offset;
  std::string bytes;
  bool operator==(const TWrite& other) const {
    return offset == other.offset && bytes == other.bytes;
  }
};

inline std::ostream& operator<<(std::ostream& os, const TWrite& w) {
  return os << "{" << w.offset << ", \"" << w.bytes << "\"}";
}

// What is "on disk", shared by every TMemoryLogFile made on it (a log reopened later sees
// what an earlier one left).
struct TMemoryDisk {
  bool exists = false;
  std::string bytes;
  bool unreadable = false;  // ReadAll answers kUnreadable (the file exists, e.g. locked)
  bool failWrites = false;  // WriteTail fails and changes nothing
  bool open = false;        // opened by a write and not closed since
  std::vector<TWrite> writes;

  // A disk that already holds a file.
  static TMemoryDisk Holding(const std::string& text) {
    TMemoryDisk disk;
    disk.exists = true;
    disk.bytes = text;
    return disk;
  }
};

class TMemoryLogFile : public TLogFile {
 public:
  explicit TMemoryLogFile(TMemoryDisk& disk) : disk_(disk) {}

  TLogFileStatus ReadAll(std::string& text) override {
    text.clear();
    if (!disk_.exists) return TLogFileStatus::kMissing;
    if (disk_.unreadable) return TLogFileStatus::kUnreadable;
    text = disk_.bytes;
    return TLogFileStatus::kOk;
  }

  bool WriteTail(uint64_t offset, const std::string& bytes) override {
    if (disk_.failWrites) return false;
    disk_.exists = true;
    disk_.open = true;
    disk_.bytes.resize(static_cast<size_t>(offset), '\0');
    disk_.bytes += bytes;
    disk_.writes.push_back(TWrite{offset, bytes});
    return true;
  }

  void Close() override { disk_.open = false; }

 private:
  TMemoryDisk& disk_;
};

inline std::unique_ptr<TLogFile> MemoryFile(TMemoryDisk& disk) {
  return std::unique_ptr<TLogFile>(new TMemoryLogFile(disk));
}

}  // namespace logtest
