// File names as UTF-8 text: see FileIo.h.
#include "tools/parvane/FileIo.h"

#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace parvane {

#ifdef _WIN32
namespace {

// Makes two passes: the first call, with a null buffer, returns the count of UTF-16 units; the
// second fills a string of exactly that length. Empty text returns at once, because a zero-length
// conversion returns 0.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return L"";
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

// Uses the same two-pass sizing as Wide. With CP_ACP, characters the ANSI code page lacks become
// the system's default character, since no replacement is given.
std::string Narrow(const std::wstring& text, UINT code_page) {
  if (text.empty()) return "";
  int n = WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                      nullptr);
  return out;
}

}  // namespace

std::FILE* OpenFile(const std::string& path, const char* mode) {
  // _wfopen takes the mode as wide text too, so "rb" is converted like the path.
  return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}
std::filesystem::path FsPath(const std::string& path) { return std::filesystem::path(Wide(path)); }
std::string PathText(const std::filesystem::path& path) { return Narrow(path.wstring(), CP_UTF8); }
std::string SystemAnsiPath(const std::string& path) { return Narrow(Wide(path), CP_ACP); }
bool RemoveFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }
// MOVEFILE_REPLACE_EXISTING lets the staged file replace one already in the output folder.
bool MoveOver(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// On Windows argv is ignored and the UTF-16 command line is split again. If that split fails, the
// original argv and argc are returned unchanged.
char** Utf8Arguments(int argc, char** argv, int* count) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wide) {
    *count = argc;
    return argv;
  }
  // These are static, so the strings and the pointer array outlive the call, as the header
  // promises.
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  for (int i = 0; i < n; ++i) texts.push_back(Narrow(wide[i], CP_UTF8));
  LocalFree(wide);
  // Pointers are taken only after every string is in place. A later push_back could move short
  // strings' buffers and leave earlier pointers dangling.
  for (std::string& t : texts) pointers.push_back(&t[0]);
  // The final null keeps the argv convention that argv[count] is null.
  pointers.push_back(nullptr);
  *count = n;
  return pointers.data();
}
#else
std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }
std::filesystem::path FsPath(const std::string& path) { return std::filesystem::path(path); }
std::string PathText(const std::filesystem::path& path) { return path.string(); }
std::string SystemAnsiPath(const std::string& path) { return path; }
bool RemoveFile(const std::string& path) { return std::remove(path.c_str()) == 0; }
bool MoveOver(const std::string& from, const std::string& to) {
  // On POSIX systems rename replaces an existing target file, which matches MoveOver's Windows
  // form.
  return std::rename(from.c_str(), to.c_str()) == 0;
}
char** Utf8Arguments(int argc, char** argv, int* count) {
  *count = argc;
  return argv;
}
#endif

}  // namespace parvane
