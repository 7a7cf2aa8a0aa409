// TPackageSource: the package as the file installation reads it, opened once for the
// whole copy instead of once or twice per file and per question.
//
// It reads the section directory and the file table in one go when it is created, then
// answers the stored name of a file and extracts a file, with exactly the results, the
// progress updates and the damage errors of PackedFileName and ExtractPackedFile. The
// package is open from construction to destruction; the owner (InstallSections) keeps it
// for its own duration only, so no handle outlives the installation step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup/package/Install.h"

class PackageFile;

class TPackageSource {
 public:
  // Throws PackageError when the package cannot be opened or its directory is damaged.
  explicit TPackageSource(const std::string& path);
  ~TPackageSource();
  TPackageSource(const TPackageSource&) = delete;
  TPackageSource& operator=(const TPackageSource&) = delete;

  // The stored name of file f, or empty text for a file without a record.
  std::string StoredName(int32_t file);
  // Writes file f into folder and returns its path; empty text when it has no record. A
  // target that was created is removed again before an error leaves. With created, the
  // file gets that local time as its creation time through the handle that wrote it (the
  // same result as StampCreationTime afterwards, without opening the file again).
  // With onlyNew, a target that already exists is left alone: nothing is written, existed
  // becomes true and the result is empty (the caller sets the file aside and asks again).
  std::string Extract(int32_t file, const std::string& folder,
                      const TStartTime* created = nullptr, bool onlyNew = false,
                      bool* existed = nullptr);

 private:
  void Entry(int32_t file, int32_t& offset, int32_t& size);

  std::string path_;
  std::unique_ptr<class PackageFile> pkg_;  // "class": Globals.h has a variable of that name
  int64_t length_ = 0;
  int64_t fileCount_ = 0;
  std::vector<uint8_t> table_;  // the file table, as far as the package holds it
  std::unique_ptr<uint8_t[]> input_, output_;
};
