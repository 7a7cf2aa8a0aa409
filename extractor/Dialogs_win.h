// The per-file questions of the worker thread (overwrite, password) and the main dialog's
// entry point. Each dialog is owned by the main dialog when it exists (and then shown on its
// thread) and otherwise centred on the screen with "title - caption".
#pragma once

#include <windows.h>

#include <cstdint>

namespace sfx {

struct ExistingFile {
  const char* path = nullptr;
  uint64_t size = 0;
  FILETIME time{};        // last write, UTC
  DWORD attributes = 0;
};

enum class OverwriteAnswer { kYes, kSkip, kCancel };

// The overwrite question, or the remembered answer (skip all, overwrite all, overwrite
// protected files too). new_time is UTC.
OverwriteAnswer AskOverwrite(const ExistingFile& existing, const char* archive_name,
                             uint64_t new_size, const FILETIME& new_time);

enum class PasswordAnswer { kOk, kSkip, kSkipAll, kCancel };

// The password dialog for an entry: OK stores the typed password (at most 254 characters)
// in `password` (256 bytes).
PasswordAnswer AskPassword(const char* entry_name, char* password);

// "size, date, time" of a file in the user's locale (local time from a UTC file time).
void FileInfoText(uint64_t size, const FILETIME& time, char* out, size_t out_size);

// Shows the main dialog and returns its end value (the exit code).
int RunMainDialog();

}  // namespace sfx
