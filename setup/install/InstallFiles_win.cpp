// The file-system steps of the file installation: folder chains, the creation time stamp,
// backups, version information (version.dll, loaded at run time from the system folder),
// free disk space and the size text with the user's separators.
//
// None of these report errors by exceptions: each returns what it could do, as the
// installation treats all of them as best effort.
#include <windows.h>

#include <memory>

#include "setup/base/Files_win.h"
#include "setup/base/Handles_win.h"
#include "setup/base/Proc_win.h"
#include "setup/install/Install_win.h"
#include "setup/script/Macros_win.h"

namespace {

// The version-information functions, from version.dll in the system folder. Loaded once on
// first use and released when the program ends.
class TVersionApi {
 public:
  using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);

  // Built on the first call and shared by every later call, so version.dll is loaded at most once
  // per run.
  static const TVersionApi& Get() {
    static TVersionApi api;
    return api;
  }
  TVersionApi(const TVersionApi&) = delete;
  TVersionApi& operator=(const TVersionApi&) = delete;

  // Callers must check this before calling any of the three pointers; a single missing entry point
  // disables all version reading.
  bool Ready() const { return size != nullptr && info != nullptr && query != nullptr; }

  SizeFn size = nullptr;
  InfoFn info = nullptr;
  QueryFn query = nullptr;

 private:
  TVersionApi() {
    char dir[MAX_PATH];
    const UINT n = GetSystemDirectoryA(dir, MAX_PATH);
    // A result of MAX_PATH or more is the buffer size the folder would need. Either failure leaves
    // all three pointers null, so Ready() is false.
    if (n == 0 || n >= MAX_PATH) return;
    std::string path(dir, n);
    if (path.back() != '\\') path += '\\';
    // Loading by full system path means the loader does not search other folders for version.dll.
    module_.Reset(LoadLibraryA((path + "version.dll").c_str()));
    size = LookUp<SizeFn>(module_.Get(), "GetFileVersionInfoSizeA");
    info = LookUp<InfoFn>(module_.Get(), "GetFileVersionInfoA");
    query = LookUp<QueryFn>(module_.Get(), "VerQueryValueA");
  }
  TModule module_;
};

// Text up to the first zero byte, never past len bytes.
std::string BoundedText(const void* p, UINT len) {
  const char* s = static_cast<const char*>(p);
  size_t n = 0;
  while (n < len && s[n] != 0) ++n;
  return std::string(s, n);
}

std::string QueryString(const TVersionApi& api, const void* block, const std::string& name) {
  void* value = nullptr;
  UINT len = 0;
  // A failed or empty query gives an empty string, so a missing field reads as "".
  if (!api.query(block, name.c_str(), &value, &len) || value == nullptr || len == 0)
    return std::string();
  return BoundedText(value, len);
}

}  // namespace

// Folders that already exist make CreateDirectoryA fail and are skipped. Parents come first, so
// created lists, in order, only the folders this run made. The result is always true.
bool CreateFolderChain(const std::string& folder, std::vector<std::string>& created) {
  for (const std::string& step : FolderChainSteps(folder)) {
    if (CreateDirectoryA(step.c_str(), nullptr)) created.push_back(step);
  }
  return true;
}

void ReadFileInfo(const std::string& path, TFileInfo& info) {
  // Each early return leaves HasTranslation false and the other fields as they were.
  info.HasTranslation = false;
  if (!FileExists(path)) return;
  const TVersionApi& api = TVersionApi::Get();
  if (!api.Ready()) return;
  DWORD handle = 0;
  const DWORD size = api.size(path.c_str(), &handle);
  if (size == 0) return;
  std::unique_ptr<char[]> block(new char[size]);
  if (!api.info(path.c_str(), 0, size, block.get())) return;

  void* value = nullptr;
  UINT len = 0;
  std::string translation;
  if (api.query(block.get(), "\\VarFileInfo\\Translation", &value, &len) && value != nullptr)
    translation = BoundedText(value, len);
  if (!translation.empty()) {
    info.HasTranslation = true;
  } else {
    // With no translation, four zero bytes stand in, which TranslationName turns into "00000000".
    // Real bytes 09 04 B0 04 become "040904B0" through its 1,0,3,2 order.
    translation.assign(4, '\0');
  }
  info.Translation = TranslationName(translation);
  const std::string table = "\\StringFileInfo\\" + info.Translation + "\\";
  info.FileDescription = QueryString(api, block.get(), table + "FileDescription");
  info.FileVersion = QueryString(api, block.get(), table + "FileVersion");
  // An empty or missing FileVersion makes all four numbers 0.
  ParseVersionNumbers(info.FileVersion, info.VersionNumbers);
}

// The result is false only when the file cannot be opened with write access. The result of
// SetCreationTime is not checked.
bool StampCreationTime(const std::string& path, const TStartTime& start) {
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  SetCreationTime(file.Get(), ToSystemTime(start));
  return true;
}

std::string FreeBackupName(const std::string& folder, const std::string& name) {
  std::string candidate = BackupName(folder, name, 0);
  // The plain name is tried first, then BU1_, BU2_, and so on. If a.dll and BU1_a.dll exist, the
  // result is BU2_a.dll.
  for (unsigned n = 1; PathExists(candidate); ++n) candidate = BackupName(folder, name, n);
  return candidate;
}

bool MoveToBackUp(const std::string& file, const std::string& name, std::string& folder) {
  // folder is in and out: it holds the chosen backup path even when the move fails.
  folder = FreeBackupName(folder, name);
  return MoveFileA(file.c_str(), folder.c_str()) != 0;
}

int64_t DiskFreeSpace(const std::string& path) {
  if (path.empty()) return -1;
  std::string root;
  // "\\srv\share\x" gives "\\srv\share\". A path with no backslash after the server name is used
  // whole with "\" added. Any other path uses its first character as a drive letter.
  if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    // A network path: its share is the root.
    const size_t server = path.find('\\', 2);
    const size_t share = server == std::string::npos ? server : path.find('\\', server + 1);
    root = (share == std::string::npos ? path : path.substr(0, share)) + "\\";
  } else {
    root = std::string(1, path[0]) + ":\\";
  }
  OSVERSIONINFOA v = {};
  v.dwOSVersionInfoSize = sizeof v;
  GetVersionExA(&v);
  const bool extended = v.dwPlatformId == VER_PLATFORM_WIN32_NT ||
                        (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS &&
                         LOWORD(v.dwBuildNumber) > 1000);
  if (extended) {
    using FreeExFn = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    const FreeExFn fn = KernelFunction<FreeExFn>("GetDiskFreeSpaceExA");
    ULARGE_INTEGER avail, total, free;
    if (fn == nullptr || !fn(root.c_str(), &avail, &total, &free)) return -1;
    // This returns the volume's total free bytes, not the part available to the caller.
    return static_cast<int64_t>(free.QuadPart);
  }
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                         &clusters))
    return -1;
  // The widening to 64 bits comes before the products. For example, 1,000,000 clusters × 512 × 8
  // is 4,096,000,000, past the DWORD range.
  return int64_t{freeClusters} * bytesPerSector * sectorsPerCluster;
}

std::string SizeText(int64_t value, bool inKB) {
  char thousands[8] = {0}, decimal[8] = {0};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousands, sizeof thousands) == 0)
    thousands[0] = ',';
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, sizeof decimal) == 0 ||
      decimal[0] == 0)
    decimal[0] = '.';
  return FormatSizeText(value, inKB, thousands[0], decimal[0]);
}
