// File associations under HKEY_CLASSES_ROOT, and ApplyAssociations (see Associate_win.h).
//
// Every value written is the default (unnamed) string value of its key; keys are created
// when missing and existing values overwritten. The log gets the extensions after the loop,
// and also when a registry error ends it, so the uninstaller can still remove what was
// registered before the error. When at least one extension was registered the shell is
// told once that associations changed, so Explorer shows the new document type at once.
#include "setup/system/Associate_win.h"

#include <windows.h>
#include <shlobj.h>

#include <utility>
#include <vector>

#include "setup/base/Error.h"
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

}  // namespace

bool WriteAssociation(TAssociateItem& item) {
  if (!PrepareAssociation(item)) return false;
  WriteClassesValue(item.Ext, item.Key);
  WriteClassesValue(item.Key, item.Desc);
  if (!item.Icon.empty()) WriteClassesValue(item.Key + "\\DefaultIcon", item.Icon);
  WriteClassesValue(item.Key + "\\shell\\open\\command", OpenCommandOf(item.Prg));
  return true;
}

namespace {

// "UnItems" and UnItem1 ... for the registered extensions; no keys at all for none. Each
// extension's document type goes into the log's own section (unlog::AssociateTypeDetail),
// so the uninstaller removes the extension only while it still names that type.
void LogExtensions(const std::string& logPath, const std::string& logSection,
                   const std::vector<std::pair<std::string, std::string>>& done) {
  if (done.empty()) return;
  TUninstallLog log(logPath);
  log.WriteInteger(logSection, unlog::kAssociateCount, static_cast<int64_t>(done.size()));
  for (size_t n = 0; n < done.size(); ++n)
    log.WriteString(logSection, unlog::AssociateKey(static_cast<int>(n) + 1), done[n].first);
  for (size_t n = 0; n < done.size(); ++n)
    log.WriteString(unlog::kDetails, unlog::AssociateTypeDetail(logSection, static_cast<int>(n) + 1),
                    done[n].second);
  log.Close();
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace

bool ApplyAssociations(const TAssociateItems& list, const TExpander& expander,
                       const std::string& logPath, const std::string& logSection) {
  if (list.Count() == 0) return false;
  std::vector<std::pair<std::string, std::string>> done;  // extension, document type
  ApplyEachItem(
      list,
      [&](TAssociateItem& item) {
        item.Key = expander.Expand(item.Key);
        item.Desc = expander.Expand(item.Desc);
        item.Icon = expander.Expand(item.Icon);
        item.Prg = expander.Expand(item.Prg);
      },
      [&](TAssociateItem& item) {
        if (ProgramAvailable("\"" + item.Prg + "\"") && WriteAssociation(item))
          done.emplace_back(item.Ext, item.Key);
      },
      [&] { LogExtensions(logPath, logSection, done); });
  return true;
}
