// Shortcut files through the shell's ShellLink object, and ApplyShortCuts (see
// ShortCut_win.h).
//
// COM is initialised for the duration of one CreateShortCut (an apartment that the thread
// already has is reused), and the interfaces are released by their wrappers on every path.
// ApplyShortCuts writes its counters as 0 first and its entries after the loop; when an
// error (a ShellLink object that cannot be created) ends the loop, the links and folders
// made so far are still recorded before the error goes on, so the uninstaller can remove
// them.
#include "setup/system/ShortCut_win.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <vector>

#include "setup/base/Error_win.h"
#include "setup/base/Files_win.h"
#include "setup/base/Handles_win.h"
#include "setup/install/Install_win.h"
#include "setup/script/Macros.h"
#include "setup/system/ApplyItems.h"
#include "setup/system/CommandLine_win.h"
#include "setup/log/LogFormat.h"
#include "setup/log/UninstallLog.h"

namespace {

[[noreturn]] void ThrowComError(HRESULT hr) {
  std::string message = Win32ErrorText(static_cast<DWORD>(hr));
  if (message.empty()) {
    char code[32];
    wsprintfA(code, "0x%08lX", static_cast<unsigned long>(hr));
    message = std::string("OLE error ") + code;
  }
  throw TSetupError(message);
}

}  // namespace

std::string CreateShortCut(const TShortCutItem& item) {
  const std::string link = ShortCutPath(item);
  TComScope com;
  TComPtr<IShellLinkA> shellLink;
  const HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkA, shellLink.Receive());
  if (FAILED(hr)) ThrowComError(hr);
  TComPtr<IPersistFile> persistFile;
  if (FAILED(shellLink->QueryInterface(IID_IPersistFile, persistFile.Receive()))) {
    return std::string();
  }

  // The arguments go over as one quoted argument; empty arguments give "".
  shellLink->SetArguments(("\"" + item.Arguments + "\"").c_str());
  shellLink->SetPath(item.FileName.c_str());
  shellLink->SetWorkingDirectory(PathFolder(item.FileName).c_str());
  // A link that could not be saved is not this installation's file: an existing file of
  // that name must not be logged for the uninstaller to delete.
  const std::vector<wchar_t> wideLink = WideText(link);
  if (wideLink.empty() || FAILED(persistFile->Save(wideLink.data(), FALSE))) return std::string();
  return link;
}

namespace {

void LogShortCuts(const std::string& logPath, const std::string& logSection,
                  const std::vector<std::string>& links, const std::vector<std::string>& folders) {
  TUninstallLog log(logPath);
  if (!links.empty()) {
    log.WriteInteger(logSection, unlog::kFileCount, static_cast<int64_t>(links.size()));
    for (size_t n = 0; n < links.size(); ++n) {
      log.WriteString(logSection, unlog::ShortCutKey(static_cast<int>(n) + 1), links[n]);
    }
  }
  if (!folders.empty()) {
    log.WriteInteger(logSection, unlog::kFolderCount, static_cast<int64_t>(folders.size()));
    for (size_t n = 0; n < folders.size(); ++n) {
      log.WriteString(logSection, unlog::FolderKey(static_cast<int>(n) + 1), folders[n]);
    }
  }
  log.Close();
}

}  // namespace

bool ApplyShortCuts(const TShortCutItems& list, const TExpander& expander,
                    const std::string& logPath, const std::string& logSection) {
  if (list.Count() == 0) return false;
  {
    TUninstallLog log(logPath);
    log.WriteInteger(logSection, unlog::kFileCount, 0);
    log.WriteInteger(logSection, unlog::kFolderCount, 0);
  }  // the counters are on disk before any folder or link is made

  std::vector<std::string> links;
  std::vector<std::string> folders;  // created folders, parents first, in creation order
  ApplyEachItem(
      list,
      [&](TShortCutItem& item) {
        item.Name = expander.Expand(item.Name);
        item.Path = expander.Expand(item.Path);
        item.Arguments = expander.Expand(item.Arguments);
        item.FileName = expander.Expand(item.FileName);
      },
      [&](TShortCutItem& item) {
        if (!ProgramAvailable("\"" + item.FileName + "\"")) return;  // target missing: skipped
        CreateFolderChain(item.Path, folders);
        const std::string link = CreateShortCut(item);
        if (!link.empty()) links.push_back(link);
      },
      [&] { LogShortCuts(logPath, logSection, links, folders); });
  return true;
}
