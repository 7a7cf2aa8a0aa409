// The extractor's run: one object, made by the program's entry and handed to everything it
// calls, alive until the process exits. The main thread owns everything here; while unpacking,
// the worker thread owns the extraction and output fields. The answer flags and the abort
// flag are written by both threads, so they are atomic.
//
// What the run shows and asks goes through `ask` (core/Asking.h), which the windows
// implement; nothing below the windows reaches them another way.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "extractor/base/Handles_win.h"
#include "extractor/base/MappedFile_win.h"
#include "extractor/base/PauseGate_win.h"
#include "extractor/core/Asking.h"
#include "extractor/core/Paths.h"
#include "extractor/core/SfxHeader.h"
#include "extractor/core/ZipDir.h"

namespace sfx {

enum class Mode { kSingleFile, kRelaunch, kVolume };

// The worker's reading of a single archive: a window of the own file (Extract_win.cpp).
struct ArchiveWindow {
  MappedView view;
  uint64_t at = 0;               // offset of the window in the own file
  uint32_t granularity = 0;      // the system's allocation granularity, once asked
};

// The output file being written and the folder it goes into (Output_win.cpp).
struct OutputState {
  FileHandle file;                       // the file being written
  char path[kMaxPath] = {};              // and its path, deleted when incomplete
  bool replacing = false;                // `file` is a temporary file that replaces final_path
  char final_path[kMaxPath] = {};        // the entry's path
  uint64_t position = 0;                 // where the next write goes
  char known_folder[kMaxPath] = {};      // the last folder an output went into
  FileHandle known_folder_handle;        // and that folder held open
  int files_begun = 0;                   // for the write-hold test seam
};

// The temporary folder this run made, held open so it cannot be swapped (TempFolder_win.cpp).
struct TempHold {
  FileHandle handle;
  BY_HANDLE_FILE_INFORMATION info{};     // what identifies the folder
  char path[kMaxPath] = {};
  bool race_waited = false;              // the race test seam has held once
};

// The processes recorded before the command starts (Launch_win.cpp).
struct ProcessRecord {
  DWORD* ids = nullptr;        // from the process heap; room for `capacity`
  size_t count = 0;
  size_t capacity = 0;         // 128 at first, 128 more each time it is full
  bool complete = false;       // the recording walk saw every process
  bool follow_up_allowed = true;  // the follow-up may still be looked for (once per run)
  DWORD scan_error = 0;        // the system error of the last incomplete walk
};

struct Run {
  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Asking* ask = nullptr;          // the windows (set by the entry before anything is shown)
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
  PauseGate pause;                       // the cancel question pauses the worker here
  ArchiveWindow window;
  char password[256] = {};
  uint64_t worker_done = 0;              // progress the worker has reported so far
  OutputState output;
  uint32_t files_extracted = 0;
  uint64_t bytes_extracted = 0;
  uint64_t progress_total = 1;
  uint64_t progress_done = 0;

  TempHold temp;
  ProcessRecord record;
};

// Releases the own file: unmaps it, marks it not mapped, resets the title.
void ReleaseArchive(Run& run);

// "title - text" without the main dialog, `text` alone with it.
void DialogCaption(const Run& run, const char* text, char* out, size_t size);

}  // namespace sfx
