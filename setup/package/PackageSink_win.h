// The sink on Win32 file handles (see PackageSink.h) that the file installation writes
// through: sequential writes, and the creation time set through the handle that wrote the
// file. Given a TOpenFolder, files are created and renamed by their bare names in their
// folder held open.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

#include "setup/base/Files_win.h"
#include "setup/base/Handles_win.h"
#include "setup/package/PackageSink.h"

class TWin32Sink : public TFileSink {
 public:
  // created: the local time every committed file gets as its creation time; null keeps the
  // system's. The caller keeps it alive while the sink is used.
  // folders: the folder the files go into is held open there (see TOpenFolder); null
  // creates every file by its full path. The caller keeps it alive while the sink is used.
  explicit TWin32Sink(const SYSTEMTIME* created = nullptr, TOpenFolder* folders = nullptr)
      : created_(created), folders_(folders) {}
  ~TWin32Sink() override { Discard(); }
  TWin32Sink(const TWin32Sink&) = delete;
  TWin32Sink& operator=(const TWin32Sink&) = delete;

  // Asks the next Commit to give the complete file the name target as well, before its
  // handle closes, when nothing lies there (one step less than renaming it afterwards).
  // Commit calls beforePlacing, when given, right before it tries. Placed() tells whether
  // it did; otherwise the file keeps the name it was created under.
  void PlaceOnCommit(const std::string& target, std::function<void()> beforePlacing = nullptr) {
    placeAs_ = target;
    beforePlacing_ = std::move(beforePlacing);
  }
  bool Placed() const { return placed_; }

  void Create(const std::string& path) override;
  void Write(const uint8_t* data, size_t n) override;
  void Commit() override;
  void Discard() override;

 private:
  // Opens path into file_ with the given access, as a new file or else over the one found
  // there (by its bare name in its folder held open, else by its full path); false, with
  // GetLastError set by the last try, when it cannot.
  bool Open(const std::string& path, DWORD access);
  // The handle of path's folder held open and the bare name in it; null when there is none
  // to use.
  HANDLE FolderOf(const std::string& path, std::string& name);

  const SYSTEMTIME* created_;
  TOpenFolder* folders_;
  std::string path_;
  std::string placeAs_;
  std::function<void()> beforePlacing_;
  bool placed_ = false;
  TFileHandle file_;
};
