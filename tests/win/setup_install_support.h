// Helpers of the installation tests under wine64: folders and files, a package writer
// (stored blocks, optionally a damaged block or a missing record), a test main window that
// is the installation's view (progress reports and the version question), and a strict
// reader of the uninstall log's text.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "setup/app/RunState_win.h"
#include "setup/base/Error.h"
#include "setup/install/Install_win.h"
#include "setup/package/Package.h"
#include "setup/script/Items.h"
#include "setup/log/UninstallLog.h"

namespace install_test {

// A string value under HKEY_CURRENT_USER\key.
inline TRegItem UserStringItem(const std::string& key, const std::string& name, const std::string& data) {
  // The key is prefixed with HKEY_CURRENT_USER\, so callers pass only the path below it.
  TRegItem r;
  r.Key = "HKEY_CURRENT_USER\\" + key;
  r.ValueName = name;
  r.ValueData = data;
  r.ValueDataType = 1;
  return r;
}

// FreshFolder places every test folder under the current directory.
inline std::string Cwd() {
  char buf[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, buf);
  return buf;
}

// Cuts the module path at its last backslash, leaving the folder of the test executable.
inline std::string ExeFolder() {
  char buf[MAX_PATH];
  GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string s = buf;
  return s.substr(0, s.find_last_of('\\'));
}

inline std::string VersionDll(const std::string& name) {
  return ExeFolder() + "\\versions\\" + name + ".dll";
}

// Deletes depth first. Each entry's attributes are reset to normal before it is deleted, so
// read-only files and folders are removed too. Failures are ignored, and a folder that does not
// exist is left as it is.
inline void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string n = fd.cFileName;
      if (n == "." || n == "..") continue;
      const std::string full = dir + "\\" + n;
      SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(full);
      } else {
        DeleteFileA(full.c_str());
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

// Removes whatever an earlier run left, so each test starts from an empty folder.
inline std::string FreshFolder(const std::string& name) {
  const std::string dir = Cwd() + "\\" + name;
  RemoveTree(dir);
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// A folder of the same name counts as absent, so a log path taken by a folder is not reported as a
// file.
inline bool FileExists(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool FolderExists(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// CREATE_ALWAYS truncates an existing file, and empty data gives a file of zero bytes. If the file
// cannot be opened, nothing is written and no error is reported.
inline void PutFile(const std::string& path, const std::string& data) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  if (!data.empty()) ::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr);
  CloseHandle(h);
}

// Read and write sharing lets the log be read while the writer still holds it open. A file that
// cannot be opened gives "<missing>", the same marker that Value and ProfileString use.
inline std::string FileText(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (::ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

// The creation time is converted to local time and compared field by field down to the second.
inline bool CreationIsStart(const std::string& path, const TStartTime& t) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME created, local;
  SYSTEMTIME st;
  const bool ok = GetFileTime(h, &created, nullptr, nullptr) &&
                  FileTimeToLocalFileTime(&created, &local) && FileTimeToSystemTime(&local, &st);
  CloseHandle(h);
  return ok && st.wYear == t.Year && st.wMonth == t.Month && st.wDay == t.Day &&
         st.wHour == t.Hour && st.wMinute == t.Minute && st.wSecond == t.Second;
}

// True when a creation time set on a file in dir reads back (not so under wine 8).
inline bool PlatformKeepsCreationTime(const std::string& dir) {
  // Stamps a probe file with a known time and reads it back. The probe file is deleted again
  // whatever the result.
  const std::string probe = dir + "\\creation-probe.tmp";
  PutFile(probe, "x");
  TStartTime t;
  t.Year = 2001;
  t.Month = 3;
  t.Day = 1;
  t.Hour = 9;
  t.Minute = 5;
  const bool kept = StampCreationTime(probe, t) && CreationIsStart(probe, t);
  DeleteFileA(probe.c_str());
  return kept;
}

// Expand replaces each <InstallDir> in the text. The search resumes after the inserted text, so
// text inside installDir is never rescanned.
inline TInstallEnv TestEnv(const std::string& installDir) {
  TInstallEnv env;
  env.Expand = [installDir](const std::string& text) {
    std::string out = text;
    const std::string name = "<InstallDir>";
    for (size_t p = 0; (p = out.find(name, p)) != std::string::npos; p += installDir.size())
      out.replace(p, name.size(), installDir);
    return out;
  };
  env.Title = "Testovací program";
  env.Start.Year = 2001;
  env.Start.Month = 3;
  env.Start.Day = 1;
  env.Start.Hour = 9;
  env.Start.Minute = 5;
  env.Start.Second = 0;
  // The date and time texts are derived from Start, so they always match it.
  env.DateText = DateTextOf(env.Start);
  env.TimeText = TimeTextOf(env.Start);
  return env;
}

inline std::string ChooseLog(const std::string& dir) { return ChooseUninstallLogName(dir); }

// ---- packages ----

struct PkFile {
  std::string name;
  std::string data;
  // This only has an effect on files of 32768 bytes or more. A shorter file ends in block 0,
  // before the damaged block would be written.
  bool damaged = false;   // the second block's length is 65535
  // Later records keep consecutive offsets, because the omitted record takes no room.
  bool noRecord = false;  // file-table offset 0: the reader writes nothing
};

struct PkSection {
  uint8_t type = 0;
  std::vector<PkFile> files;
};

// Little-endian, low byte first.
inline void PutU16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

// Stored as two's complement through uint32_t, little-endian.
inline void PutI32(std::string& s, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) s += static_cast<char>((u >> (8 * i)) & 0xFF);
}

// Blocks of one file's data: stored blocks (kind byte 0x80), every one but the last
// holding 32768 bytes, the last fewer (an empty block when the size is a multiple).
inline std::string StoredBlocks(const std::string& data, bool damaged) {
  // Each block is a u16 length counting the kind byte, then the kind byte, then the data. 40000
  // bytes give blocks of length 32769 and 7233. 32768 bytes give one full block and a final block
  // of length 1.
  std::string out;
  size_t pos = 0;
  int block = 0;
  for (;;) {
    const size_t n = std::min<size_t>(data.size() - pos, 32768);
    if (damaged && block == 1) {
      PutU16(out, 0xFFFF);
      out += std::string(64, 'x');
      return out;
    }
    PutU16(out, static_cast<uint16_t>(n + 1));
    out += '\x80';
    out.append(data, pos, n);
    pos += n;
    ++block;
    if (n < 32768) return out;
  }
}

// The layout is a 55-byte header, 5 bytes per section, an 8-byte table entry per file (record
// offset and data size), and then the records. With one section holding one file, the table starts
// at 60 and the record at 68.
inline std::string BuildPackage(const std::vector<PkSection>& sections) {
  std::string head(55, '\0');
  head.replace(0, 3, "PAK");
  head[3] = 1;
  // The section count and the name lengths each take one byte.
  head[54] = static_cast<char>(sections.size());
  std::string dir;
  std::vector<const PkFile*> files;
  for (const PkSection& s : sections) {
    PutU16(dir, static_cast<uint16_t>(s.files.size()));
    dir += static_cast<char>(s.type);
    dir += '\0';
    dir += '\1';
    for (const PkFile& f : s.files) files.push_back(&f);
  }
  const size_t tableAt = 55 + dir.size();
  std::string records;
  std::string table;
  size_t at = tableAt + 8 * files.size();
  for (const PkFile* f : files) {
    std::string r;
    r += static_cast<char>(f->name.size());
    r += f->name;
    r += StoredBlocks(f->data, f->damaged);
    PutI32(table, f->noRecord ? 0 : static_cast<int32_t>(at + records.size()));
    PutI32(table, static_cast<int32_t>(f->data.size()));
    if (!f->noRecord) records += r;
  }
  // Byte 19 holds the low byte of the sum of the other 54 header bytes. It is filled in last,
  // after every other header byte has been set.
  unsigned sum = 0;
  for (int i = 0; i < 55; ++i)
    if (i != 19) sum += static_cast<unsigned char>(head[static_cast<size_t>(i)]);
  head[19] = static_cast<char>(sum & 0xFF);
  return head + dir + table + records;
}

// ---- the test main window ----

class TestWindow : public TInstallView {
 public:
  // Copying is deleted. Tests keep one window as a fixture member and connect it by reference.
  TestWindow() = default;
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  // env tells the user things through this window, as the program's main window is told.
  void Connect(TInstallEnv& env) {
    // Only Progress and AskConflict are replaced. The caller's other env members stay as they
    // were.
    const TInstallEnv callbacks = InstallCallbacks(copy, *this);
    env.Progress = callbacks.Progress;
    env.AskConflict = callbacks.AskConflict;
  }

  // Brings the counters, answer, hook and recorded conflict back to their initial values between
  // runs.
  void Reset() {
    progress = conflicts = 0;
    answer = 2;
    onProgress = nullptr;
    fileName.clear();
    description.clear();
    version.clear();
  }

  void CopyProgressed(const TDeCompress&) override {
    ++progress;
    if (onProgress) onProgress();
  }
  // Records the last conflict's details and returns the answer preset by the test.
  int AskConflict(const TVersionConflict& conflict) override {
    ++conflicts;
    fileName = conflict.FileName;
    description = conflict.Description;
    version = conflict.Version;
    return answer;
  }

  TCopyProgress copy;  // the copy's state, as the main window keeps it
  int progress = 0;
  int conflicts = 0;
  int answer = 2;
  std::string fileName, description, version;
  // Runs inside CopyProgressed after the counter is incremented.
  std::function<void()> onProgress;  // called on every progress report, while the copy waits
};

// ---- the uninstall log as text ----

struct LogSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;
  // Equality compares the keys in order and keeps duplicates, so it also checks the layout order.
  bool operator==(const LogSection& o) const { return name == o.name && keys == o.keys; }
};
using LogText = std::vector<LogSection>;

// gtest uses this to print a whole section on one line when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const LogSection& s) {
  os << "[" << s.name << "]";
  for (const auto& k : s.keys) os << " " << k.first << "=" << k.second << ";";
  return os;
}

// Reads the log strictly: CR LF lines, "[LogSection]" or "Key=Value", empty lines only
// between sections; anything else becomes a section named "<bad line>".
inline LogText ReadLog(const std::string& path) {
  // For example, "[A]\r\nk=1\r\n" gives section A with k = "1". A key before any section becomes a
  // bad-line section, and an empty line is skipped. A missing file reads as "<missing>" and gives
  // one "<line without CR LF>" section.
  const std::string text = FileText(path);
  LogText out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      out.push_back({"<line without CR LF>", {}});
      break;
    }
    const std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      out.push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    const size_t eq = line.find('=');
    if (out.empty() || eq == std::string::npos) {
      out.push_back({"<bad line> " + line, {}});
      continue;
    }
    // The line is split at its first '=', so a value may itself contain '='.
    out.back().keys.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

// Searches every section with this name and returns the first matching key. It gives "<missing>"
// when nothing matches.
inline std::string Value(const LogText& log, const std::string& section, const std::string& key) {
  for (const LogSection& s : log) {
    if (s.name != section) continue;
    for (const auto& k : s.keys)
      if (k.first == key) return k.second;
  }
  return "<missing>";
}

// The platform's own INI reader.
inline std::string ProfileString(const std::string& path, const std::string& section,
                                 const std::string& key, const std::string& fallback = "<missing>") {
  // Values longer than the 4096-byte buffer come back truncated. The default fallback "<missing>"
  // matches Value's marker, so both readers can be compared directly.
  char buf[4096];
  GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(), buf, sizeof buf,
                           path.c_str());
  return buf;
}

}  // namespace install_test
