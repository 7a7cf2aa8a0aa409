// setup_run_marker.exe: the program that the run tests start. It waits, then leaves a
// marker file with what it was given, and ends with the requested exit code.
//   setup_run_marker.exe <marker file> <exit code> <milliseconds to wait> [anything ...]
//   setup_run_marker.exe <marker file> <exit code> until=<file> [anything ...]
//                        (waits until <file> exists, a minute at most: the test holds it)
//   setup_run_marker.exe <document ending in .pvrun>   (started through its association:
//                                                       marker <document>.marker, code 0)
// The marker holds the raw command line, each parsed argument, and the window state of the
// start-up information, one per line. It is written under a temporary name and renamed, so
// a test never sees half of it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string marker;
  int code = 0;
  int waitMs = 0;
  const char* until = nullptr;
  const size_t len = std::strlen(argv[1]);
  if (len > 6 && _stricmp(argv[1] + len - 6, ".pvrun") == 0) {
    marker = std::string(argv[1]) + ".marker";
  } else {
    marker = argv[1];
    if (argc > 2) code = std::atoi(argv[2]);
    if (argc > 3 && std::strncmp(argv[3], "until=", 6) == 0) until = argv[3] + 6;
    else if (argc > 3) waitMs = std::atoi(argv[3]);
  }
  Sleep(static_cast<DWORD>(waitMs));
  for (int i = 0; until && i < 1200 && GetFileAttributesA(until) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);

  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  std::string text = std::string("cmdline=") + GetCommandLineA() + "\n";
  for (int i = 1; i < argc; ++i) text += std::string("arg=") + argv[i] + "\n";
  char show[64];
  std::snprintf(show, sizeof show, "show=%u uses=%d\n", static_cast<unsigned>(startup.wShowWindow),
                (startup.dwFlags & STARTF_USESHOWWINDOW) ? 1 : 0);
  text += show;

  const std::string temp = marker + ".tmp";
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
  MoveFileExA(temp.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING);
  return code;
}
