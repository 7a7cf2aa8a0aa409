// The start-up facts asked of Windows, and the registry reader behind "REGISTRY:"
// references and the shell folders.
#include "setup/script/Macros_win.h"

#include <vector>

#include "setup/base/Handles_win.h"
#include "setup/script/RegistryRoot_win.h"

namespace {

bool IsFixedOrRemote(char letter) {
  char root[] = {letter, ':', '\\', '\0'};
  UINT type = GetDriveTypeA(root);
  return type == DRIVE_FIXED || type == DRIVE_REMOTE;
}

// The text a query with a MAX_PATH buffer gives; empty when it fails or would not fit.
template <typename Query>
std::string PathQuery(Query query) {
  char buffer[MAX_PATH];
  UINT n = query(buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(buffer, n) : std::string();
}

std::string DateText(const SYSTEMTIME& st) {
  char buffer[256];
  int n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer) : std::string();
}

std::string TimeText(const SYSTEMTIME& st) {
  char buffer[256];
  // No flags: the user's long time format.
  int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer) : std::string();
}

}  // namespace

bool TWinRegistryReader::ReadString(TRegRoot root, const std::string& keyPath,
                                    const std::string& name, std::string& value) const {
  // A path written from the root ("\Software\...") is the same key.
  const char* path = keyPath.c_str();
  if (*path == '\\') ++path;
  TRegKeyHandle key;
  if (RegOpenKeyExA(RegRootHandle(root), path, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) {
    key.Release();  // nothing was opened
    return false;
  }
  std::vector<char> data(256);
  for (;;) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    LONG result = RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(data.data()), &size);
    if (result == ERROR_MORE_DATA) {
      data.resize(static_cast<size_t>(size) + 1);
      continue;
    }
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    // The stored text may or may not carry its terminator.
    size_t length = 0;
    while (length < size && data[length] != '\0') ++length;
    value.assign(data.data(), length);
    return true;
  }
}

TStartupFacts AskStartupFacts() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  now.wMilliseconds = 0;

  TStartupFacts facts;
  facts.Now = FromSystemTime(now);
  facts.WindowsDir = PathQuery([](char* b, UINT n) { return GetWindowsDirectoryA(b, n); });
  facts.SystemDir = PathQuery([](char* b, UINT n) { return GetSystemDirectoryA(b, n); });
  facts.FirstDisk = FirstFixedOrRemoteDrive(GetLogicalDrives(), &IsFixedOrRemote);
  facts.ShortDate = DateText(now);
  facts.LongTime = TimeText(now);
  return facts;
}
