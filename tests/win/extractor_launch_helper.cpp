// extractor_launch_helper.exe: the command the launch tests put into their archives (and,
// renamed, the follow-up process). It works in its current directory, which the extractor
// makes the folder it unpacked into.
//   spawn FOLLOW.exe DIR      starts FOLLOW.exe (a copy of this program beside it) with
//                             "hold DIR" and ends at once
//   hold DIR                  writes DIR\held, then runs until DIR\release exists
//   readonly [DIR]            leaves a read-only file and a read-only folder holding a
//                             read-only file (with DIR: then holds as "hold DIR" does)
//   exit                      ends at once
//   lock FILE SHARE DIR       opens FILE for reading with the sharing SHARE ("none": no
//                             sharing at all, "read": reading only), writes DIR\held, and
//                             keeps it open until DIR\release exists (the extractor's fault
//                             tests: a file another program holds open)
// Exit code 0, or 2 for a wrong command line.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteText(const std::string& path, const std::string& text) {
  // Written under a temporary name and renamed, so a test never reads half of it.
  const std::string temp = path + ".part";
  if (FILE* f = std::fopen(temp.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

int Spawn(const char* follow_up, const char* dir) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder(self);
  folder.resize(folder.find_last_of('\\') + 1);
  std::string command = "\"" + folder + follow_up + "\" hold \"" + dir + "\"";
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return 3;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}

int Hold(const std::string& dir) {
  WriteText(dir + "\\held", "held");
  while (!Exists(dir + "\\release")) Sleep(50);
  return 0;
}

int ReadOnly() {
  WriteText("locked.txt", "read-only");
  SetFileAttributesA("locked.txt", FILE_ATTRIBUTE_READONLY);
  CreateDirectoryA("locked folder", nullptr);
  WriteText("locked folder\\inner.txt", "read-only too");
  SetFileAttributesA("locked folder\\inner.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesA("locked folder", FILE_ATTRIBUTE_READONLY);
  return 0;
}

int Lock(const std::string& file, const std::string& share, const std::string& dir) {
  DWORD mode = share == "read" ? FILE_SHARE_READ : 0;
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, mode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 3;
  int code = Hold(dir);
  CloseHandle(h);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "spawn" && argc == 4) return Spawn(argv[2], argv[3]);
  if (mode == "hold" && argc == 3) return Hold(argv[2]);
  if (mode == "readonly" && argc == 2) return ReadOnly();
  if (mode == "readonly" && argc == 3) return ReadOnly() == 0 ? Hold(argv[2]) : 1;
  if (mode == "exit" && argc == 2) return 0;
  if (mode == "lock" && argc == 5) return Lock(argv[2], argv[3], argv[4]);
  return 2;
}
