// Registry entries: WriteRegItem and ApplyRegItems (see Registry_win.h).
//
// Whether a key is new comes from the creation call itself (the platform reports "created"
// or "opened existing" atomically), so a key is logged exactly when this installation made
// it. The log's counter is written first as 0, every created key is appended as it is made,
// and the counter gets its final value at the end, also when a registry error ends the loop.
// A key whose parents were created with it also gets the highest of them in the log's own
// section (unlog::RegTopDetail), so the uninstaller can remove the whole chain it made; the
// registry section itself holds only its counter and keys.
#include "setup/system/Registry_win.h"

#include <cstring>

#include "setup/base/Error.h"
#include "setup/script/Macros.h"
#include "setup/script/RegistryRoot_win.h"
#include "setup/system/ApplyItems.h"
#include "setup/system/RegistryValues.h"
#include "setup/log/LogFormat.h"
#include "setup/log/UninstallLog.h"

namespace {

std::string LocaleText(LCTYPE type, const char* fallback) {
  char buffer[128] = {};
  const int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer);
  return n > 1 ? std::string(buffer) : std::string(fallback);
}

[[noreturn]] void ThrowSetDataFailed(const std::string& valueName) {
  throw TSetupError("Failed to set data for '" + valueName + "'");
}

void SetValue(HKEY key, const std::string& name, DWORD type, const void* data, DWORD size) {
  if (key == nullptr) ThrowSetDataFailed(name);
  const LONG rc = RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  if (rc != ERROR_SUCCESS) ThrowSetDataFailed(name);
}

void SetDouble(HKEY key, const std::string& name, double value) {
  unsigned char bytes[sizeof(double)];
  static_assert(sizeof(double) == 8, "registry day counts are 8-byte doubles");
  std::memcpy(bytes, &value, sizeof bytes);
  SetValue(key, name, REG_BINARY, bytes, sizeof bytes);
}

void SetDword(HKEY key, const std::string& name, uint32_t value) {
  const DWORD data = value;
  SetValue(key, name, REG_DWORD, &data, sizeof data);
}

}  // namespace

LONG CreateRegKey(HKEY root, const std::string& subKey, TRegKeyHandle& key, bool& created) {
  DWORD disposition = 0;
  const LONG rc = RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_READ | KEY_WRITE, nullptr, key.Receive(), &disposition);
  if (rc != ERROR_SUCCESS) key.Release();  // nothing was opened
  created = rc == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
  return rc;
}

double TextToFloat(const std::string& text) {
  const std::string separator = LocaleText(LOCALE_SDECIMAL, ".");
  return TextToFloat(text, separator[0]);
}

double TextToDate(const std::string& text) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return TextToDate(text, DateFormatFromPattern(LocaleText(LOCALE_SSHORTDATE, "d.M.yyyy"), now.wYear));
}

double TextToTime(const std::string& text) {
  TTimeFormat format;
  format.Separator = LocaleText(LOCALE_STIME, ":")[0];
  format.AmDesignator = LocaleText(LOCALE_S1159, "");
  format.PmDesignator = LocaleText(LOCALE_S2359, "");
  return TextToTime(text, format);
}

bool WriteRegItem(const TRegItem& item) {
  const TRegKeyPath path = ParseRegKey(item.Key);
  if (!path.Valid) return false;
  const HKEY root = RegRootHandle(path.Root);

  TRegKeyHandle key;
  bool created = false;
  if (CreateRegKey(root, path.SubKey, key, created) != ERROR_SUCCESS) {
    // Not created: it still counts as new (and is logged) unless it is there already, for
    // example without write access for this user.
    TRegKeyHandle probe;
    const LONG rc = RegOpenKeyExA(root, path.SubKey.c_str(), 0, KEY_READ, probe.Receive());
    if (rc != ERROR_SUCCESS) probe.Release();  // nothing was opened
    created = rc != ERROR_SUCCESS && rc != ERROR_ACCESS_DENIED;
  }

  switch (RegValueKindOf(item.ValueDataType)) {
    case TRegValueKind::Text:
      SetValue(key.Get(), item.ValueName, REG_SZ, item.ValueData.c_str(),
               static_cast<DWORD>(item.ValueData.size() + 1));
      break;
    case TRegValueKind::Integer:
      SetDword(key.Get(), item.ValueName, static_cast<uint32_t>(TextToInt(item.ValueData)));
      break;
    case TRegValueKind::Float:
      SetDouble(key.Get(), item.ValueName, TextToFloat(item.ValueData));
      break;
    case TRegValueKind::Boolean:
      SetDword(key.Get(), item.ValueName, TextToBool(item.ValueData) ? 1 : 0);
      break;
    case TRegValueKind::Date:
      SetDouble(key.Get(), item.ValueName, TextToDate(item.ValueData));
      break;
    case TRegValueKind::Time:
      SetDouble(key.Get(), item.ValueName, TextToTime(item.ValueData));
      break;
    case TRegValueKind::Other:
      break;
  }
  return created;
}

namespace {

// The highest key of item's chain that does not exist yet, as item's text names it; empty
// when the key itself exists.
std::string FirstMissingKey(const std::string& itemKey) {
  const TRegKeyPath path = ParseRegKey(itemKey);
  if (!path.Valid || path.SubKey.empty() || path.SubKey.size() > itemKey.size()) return std::string();
  const HKEY root = RegRootHandle(path.Root);
  const std::string rootText = itemKey.substr(0, itemKey.size() - path.SubKey.size());
  size_t end = 0;
  for (;;) {
    end = path.SubKey.find('\\', end + 1);
    const std::string part = path.SubKey.substr(0, end);
    TRegKeyHandle probe;
    const LONG rc = RegOpenKeyExA(root, part.c_str(), 0, KEY_READ, probe.Receive());
    if (rc != ERROR_SUCCESS) probe.Release();
    if (rc == ERROR_FILE_NOT_FOUND) return rootText + part;
    if (end == std::string::npos) return std::string();
  }
}

}  // namespace

bool ApplyRegItems(const TRegItems& list, const TExpander& expander,
                   const std::string& logPath, const std::string& logSection) {
  if (list.Count() == 0) return false;
  TUninstallLog log(logPath);
  int count = 0;
  log.WriteInteger(logSection, unlog::kRegCount, 0);
  ApplyEachItem(
      list,
      [&](TRegItem& item) {
        item.Key = expander.Expand(item.Key);
        item.ValueName = expander.Expand(item.ValueName);
        item.ValueData = expander.Expand(item.ValueData);
      },
      [&](TRegItem& item) {
        const std::string top = FirstMissingKey(item.Key);
        if (WriteRegItem(item)) {
          ++count;
          log.WriteString(logSection, unlog::RegKey(count), item.Key);
          if (!top.empty() && top.size() < item.Key.size())
            log.WriteString(unlog::kDetails, unlog::RegTopDetail(logSection, count), top);
        }
      },
      [&] {
        log.WriteInteger(logSection, unlog::kRegCount, count);
        log.Close();
      });
  return true;
}
