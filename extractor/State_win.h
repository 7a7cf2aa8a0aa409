// The extractor's process state: one instance (`g`), created at start and alive until the
// process exits. The main thread owns everything here; while unpacking, the worker thread
// owns the extraction fields and the output file. The answer flags and the abort flag are
// written by both threads, so they are atomic.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "extractor/Handles_win.h"
#include "extractor/core/Paths.h"
#include "extractor/core/SfxHeader.h"
#include "extractor/core/ZipDir.h"

namespace sfx {

// Answer flags: remembered answers that apply to all later cases.
constexpr uint32_t kSkipNames = 0x001;        // entry-name errors
constexpr uint32_t kSkipCreate = 0x002;       // folder and file creation errors
constexpr uint32_t kSkipWrite = 0x004;        // write and file-position errors
constexpr uint32_t kSkipData = 0x008;         // data and CRC errors
constexpr uint32_t kSkipMethod = 0x010;       // unsupported methods
constexpr uint32_t kSkipExisting = 0x020;     // every existing file
constexpr uint32_t kOverwriteAll = 0x040;     // every existing file
constexpr uint32_t kOverwriteProtected = 0x080;  // also read-only, hidden and system files
constexpr uint32_t kSkipEncrypted = 0x100;    // every password-protected entry

// A file opened for reading and mapped read-only, viewed whole. Released (view, mapping,
// file) by ReleaseMapped or when it goes out of scope.
struct MappedFile {
  FileHandle file;
  Handle mapping;
  MappedView view;
  uint32_t size = 0;
  const uint8_t* base() const { return view.Get(); }
};

enum class Mode { kSingleFile, kRelaunch, kVolume };

struct Process {
  int family = 2;                 // 0 Windows 95/98/Me, 1 NT 4 and older, 2 NT 5 and newer
  HINSTANCE module = nullptr;
  HANDLE heap = nullptr;
  char title[256] = "Self-Extracting ZIP Archive";
  char own_path[kMaxPath] = {};   // the program's own file
  char* destination = nullptr;    // kMaxPath bytes from the heap
  Mode mode = Mode::kSingleFile;
  bool safe_mode = false;
  bool temp_given = false;        // -t was given (the destination was preset)
  bool remove_temp = false;       // the destination is a temporary folder to delete
  bool summary = false;
  MappedFile own;
  bool own_mapped = false;
  SfxHeader header;
  char* volume_path = nullptr;    // kMaxPath bytes from the heap (volume mode)
  std::atomic<uint32_t> answers{0};
  std::atomic<int> abort{0};
  HWND main_dialog = nullptr;     // none until the main dialog exists

  // The archive view the worker reads (checked by the read-fault handler).
  const uint8_t* view = nullptr;
  uint32_t view_size = 0;
  Eocd eocd;
  const uint8_t* central = nullptr;  // central directory
  uint32_t volume = 1;               // current volume number

  // Volume mode: the open volume (the view above lies in it) and the directory's heap copy.
  MappedFile volume_file;
  bool volume_open = false;
  HeapBlock central_copy;

  // Extraction.
  Handle worker;
  std::atomic<bool> worker_running{false};
  FileHandle output;                     // the file being written
  char output_path[kMaxPath] = {};       // and its path, deleted when incomplete
  uint32_t files_extracted = 0;
  uint64_t bytes_extracted = 0;
  uint64_t progress_total = 1;
  uint64_t progress_done = 0;
};

extern Process g;

// Opens a file for reading (shared for reading), maps it read-only and views it whole.
// Returns 0, or 3 to 7 (the message) with *error set to the system error (0 for 5).
int OpenAndMap(const char* path, MappedFile* file, DWORD* error);
void ReleaseMapped(MappedFile* file);
// Reads `size` bytes at file offset `at` without touching the file's mapping (pages read
// through a mapping stay in the process's working set). False unless all of them were read.
// It moves the file's position: no other thread may read the same handle meanwhile.
bool ReadAt(HANDLE file, uint64_t at, void* out, DWORD size);
// Releases the own file: unmaps it, marks it not mapped, resets the title.
void ReleaseArchive();

// "title - text" without the main dialog, `text` alone with it.
void DialogCaption(const char* text, char* out, size_t size);

}  // namespace sfx
