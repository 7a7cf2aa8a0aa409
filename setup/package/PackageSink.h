// Where extraction writes a file: a small sink interface, and the sink on the C library's
// files (portable; the authoring tool and the tests use it). PackageSink_win.h has the
// sink on Win32 file handles that the file installation uses.
//
// A sink holds at most one file at a time: Create opens it, Write appends, Commit closes it
// as complete, and Discard (also the destructor's duty) closes and removes a file that was
// not committed, so no half-written file stays behind. Errors throw TSetupError:
// "The file X cannot be created." and "The file X cannot be written (is the disk full?).".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class TFileSink {
 public:
  virtual ~TFileSink() = default;
  // Creates the file at path, replacing one that is there.
  virtual void Create(const std::string& path) = 0;
  virtual void Write(const uint8_t* data, size_t n) = 0;
  // Closes the file as complete; when its last bytes cannot be written it is removed and
  // the error thrown.
  virtual void Commit() = 0;
  // Closes and removes a file that was not committed; nothing happens without one.
  virtual void Discard() = 0;
};

class TStdioSink : public TFileSink {
 public:
  TStdioSink() = default;
  ~TStdioSink() override { Discard(); }
  TStdioSink(const TStdioSink&) = delete;
  TStdioSink& operator=(const TStdioSink&) = delete;

  void Create(const std::string& path) override;
  void Write(const uint8_t* data, size_t n) override;
  void Commit() override;
  void Discard() override;

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

// The texts of a sink's errors.
std::string CannotCreateText(const std::string& path);
std::string CannotWriteText(const std::string& path);
