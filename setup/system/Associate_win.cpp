// File associations under HKEY_CLASSES_ROOT, and ApplyAssociations (see Associate_win.h).
//
// Every value written is the default (unnamed) string value of its key; keys are created
// when missing and existing values overwritten. The log gets the extensions after the loop,
// and also when a registry error ends it, so the uninstaller can still remove what was
// registered before the error. When at least one extension was registered the shell is
// told once that associations changed, so Explorer shows the new document type at once.
//
// Before an extension is registered, what its key and its document type held is read, and
// the log's own section keeps it (unlog::AssociateDetail): the uninstaller puts back a
// document type that was there before (a system type the script named, say) instead of
// removing it, and the type the extension named before.
#include "setup/system/Associate_win.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "setup/base/Error.h"
#include "setup/script/IniFile.h"
#include "setup/script/Macros.h"
#include "setup/system/ApplyItems.h"
#include "setup/system/CommandLine_win.h"
#include "setup/system/Registry_win.h"
#include "setup/log/LogFormat.h"
#include "setup/log/UninstallLog.h"

namespace {

// HKEY_CLASSES_ROOT\keyName's default value := value.
void WriteClassesValue(const std::string& keyName, const std::string& value) {
  TRegKeyHandle key;
  bool created = false;
  CreateRegKey(HKEY_CLASSES_ROOT, keyName, key, created);
  if (!key || RegSetValueExA(key.Get(), "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS) {
    throw TSetupError("Failed to set data for ''");
  }
}

// The keys of a prepared item.
void WriteClassesValues(const TAssociateItem& item) {
  WriteClassesValue(item.Ext, item.Key);
  WriteClassesValue(item.Key, item.Desc);
  if (!item.Icon.empty()) WriteClassesValue(item.Key + "\\DefaultIcon", item.Icon);
  WriteClassesValue(item.Key + "\\shell\\open\\command", OpenCommandOf(item.Prg));
}

}  // namespace

bool WriteAssociation(TAssociateItem& item) {
  if (!PrepareAssociation(item)) return false;
  WriteClassesValues(item);
  return true;
}

namespace {

// The default value of HKEY_CLASSES_ROOT\keyName as found.
struct TFoundDefault {
  bool KeyFound = false;   // the key is there
  bool Present = false;    // the key has a default value
  bool Expand = false;     // an expandable string
  bool Recordable = true;  // a string the log holds as it is (no line break, not too long)
  std::string Text;
};

TFoundDefault FindDefault(const std::string& keyName) {
  TFoundDefault found;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return found;
  found.KeyFound = true;
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, "", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    found.Present = true;
    std::string data(size, '\0');
    if (size > 0 && RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(&data[0]),
                                     &size) != ERROR_SUCCESS) {
      found.Recordable = false;
    }
    data.resize(std::min<size_t>(size, data.size()));
    while (!data.empty() && data.back() == '\0') data.pop_back();
    found.Text = data;
    found.Expand = type == REG_EXPAND_SZ;
    found.Recordable = found.Recordable && (type == REG_SZ || type == REG_EXPAND_SZ) &&
                       found.Text.size() <= kIniValueMax &&
                       found.Text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
  }
  RegCloseKey(key);
  return found;
}

// What an extension's key and its document type held before the installation wrote them.
struct TAssociationBefore {
  TFoundDefault Ext;
  bool TypeExisted = false;
  TFoundDefault Desc, Icon, Command;
};

TAssociationBefore FindBefore(const TAssociateItem& item) {
  TAssociationBefore before;
  before.Ext = FindDefault(item.Ext);
  before.Desc = FindDefault(item.Key);
  before.TypeExisted = before.Desc.KeyFound;
  if (before.TypeExisted) {
    before.Icon = FindDefault(item.Key + "\\DefaultIcon");
    before.Command = FindDefault(item.Key + "\\shell\\open\\command");
  }
  return before;
}

// In quotation marks, which the log's reader drops: blanks and quotation marks of the value
// itself stay.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

void LogBefore(TUninstallLog& log, const std::string& section, int n, const TAssociationBefore& b) {
  const TFoundDefault& ext = b.Ext;
  if (ext.Present && ext.Recordable && !ext.Expand && !ext.Text.empty())
    log.WriteString(unlog::kDetails, unlog::AssociateDetail(section, n, unlog::kBefore),
                    Quoted(ext.Text));
  if (!b.TypeExisted) return;
  const std::pair<const char*, const TFoundDefault*> values[] = {
      {unlog::kTypeDesc, &b.Desc}, {unlog::kTypeIcon, &b.Icon}, {unlog::kTypeCommand, &b.Command}};
  bool faithful = true;
  for (const auto& v : values) faithful = faithful && (!v.second->Present || v.second->Recordable);
  log.WriteString(unlog::kDetails, unlog::AssociateDetail(section, n, unlog::kTypeBefore),
                  faithful ? unlog::kTypeRestore : unlog::kTypeKept);
  if (!faithful) return;
  for (const auto& v : values) {
    if (!v.second->Present) continue;
    const std::string what = std::string(v.first) + (v.second->Expand ? unlog::kExpand : "");
    log.WriteString(unlog::kDetails, unlog::AssociateDetail(section, n, what.c_str()),
                    Quoted(v.second->Text));
  }
}

// An extension registered: its name, its document type and what was there before.
struct TRegistered {
  std::string Ext, Type;
  TAssociationBefore Before;
};

// "UnItems" and UnItem1 ... for the registered extensions; no keys at all for none. Each
// extension's document type goes into the log's own section (unlog::AssociateTypeDetail),
// so the uninstaller removes the extension only while it still names that type, with what
// was there before.
void LogExtensions(const std::string& logPath, const std::string& logSection,
                   const std::vector<TRegistered>& done) {
  if (done.empty()) return;
  TUninstallLog log(logPath);
  log.WriteInteger(logSection, unlog::kAssociateCount, static_cast<int64_t>(done.size()));
  for (size_t n = 0; n < done.size(); ++n)
    log.WriteString(logSection, unlog::AssociateKey(static_cast<int>(n) + 1), done[n].Ext);
  for (size_t n = 0; n < done.size(); ++n) {
    const int number = static_cast<int>(n) + 1;
    log.WriteString(unlog::kDetails, unlog::AssociateTypeDetail(logSection, number), done[n].Type);
    LogBefore(log, logSection, number, done[n].Before);
  }
  log.Close();
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace

bool ApplyAssociations(const TAssociateItems& list, const TExpander& expander,
                       const std::string& logPath, const std::string& logSection) {
  if (list.Count() == 0) return false;
  std::vector<TRegistered> done;
  ApplyEachItem(
      list,
      [&](TAssociateItem& item) {
        item.Key = expander.Expand(item.Key);
        item.Desc = expander.Expand(item.Desc);
        item.Icon = expander.Expand(item.Icon);
        item.Prg = expander.Expand(item.Prg);
      },
      [&](TAssociateItem& item) {
        if (!ProgramAvailable("\"" + item.Prg + "\"") || !PrepareAssociation(item)) return;
        TAssociationBefore before = FindBefore(item);
        WriteClassesValues(item);
        done.push_back(TRegistered{item.Ext, item.Key, std::move(before)});
      },
      [&] { LogExtensions(logPath, logSection, done); });
  return true;
}
