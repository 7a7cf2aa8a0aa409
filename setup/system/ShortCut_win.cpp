// Shortcut files through the shell's ShellLink object, and TShortCutItems::ApplyShortCuts
// (see ShortCut.h).
//
// COM is initialised for the duration of one CreateShortCut (an apartment that the thread
// already has is reused), and the interfaces are released by their wrappers on every path.
// ApplyShortCuts writes its counters as 0 first and its entries after the loop; when an
// error (a ShellLink object that cannot be created) ends the loop, the links and folders
// made so far are still recorded before the error goes on, so the uninstaller can remove
// them.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <vector>

#include "setup/package/Install.h"
#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"
#include "setup/system/CommandLine.h"
#include "setup/system/ShortCut.h"
#include "setup/log/UninstallLog.h"

namespace {

// COM on this thread for one operation.
class TComScope {
 public:
  TComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~TComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();  // S_FALSE also needs its balance
  }
  TComScope(const TComScope&) = delete;
  TComScope& operator=(const TComScope&) = delete;

 private:
  HRESULT result_;
};

// One interface pointer, released with its owner.
template <typename T>
class TComPtr {
 public:
  TComPtr() = default;
  ~TComPtr() {
    if (ptr_ != nullptr) ptr_->Release();
  }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  T* operator->() const { return ptr_; }
  T* Get() const { return ptr_; }
  void** Receive() { return reinterpret_cast<void**>(&ptr_); }

 private:
  T* ptr_ = nullptr;
};

std::wstring Wide(const std::string& text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buffer.data(), n);
  return std::wstring(buffer.data());
}

[[noreturn]] void ThrowComError(HRESULT hr) {
  char text[512] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(hr), 0, text, sizeof text, nullptr);
  std::string message(text, n);
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' '))
    message.pop_back();
  if (message.empty()) {
    char code[32];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    message = std::string("OLE error ") + code;
  }
  throw ShellLinkError(message);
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
  if (FAILED(persistFile->Save(Wide(link).c_str(), FALSE))) return std::string();
  return link;
}

namespace {

void LogShortCuts(const std::string& logPath, const std::string& logSection,
                  const std::vector<std::string>& links, const std::vector<std::string>& folders) {
  TUninstallLog log(logPath);
  if (!links.empty()) {
    log.WriteInteger(logSection, "UnFiles", static_cast<int64_t>(links.size()));
    for (size_t n = 0; n < links.size(); ++n) {
      log.WriteString(logSection, "UnFile" + std::to_string(n + 1), links[n]);
    }
  }
  if (!folders.empty()) {
    log.WriteInteger(logSection, "UnDirs", static_cast<int64_t>(folders.size()));
    for (size_t n = 0; n < folders.size(); ++n) {
      log.WriteString(logSection, "UnDir" + std::to_string(n + 1), folders[n]);
    }
  }
  log.Close();
}

}  // namespace

bool TShortCutItems::ApplyShortCuts(const std::string& logPath, const std::string& logSection) {
  if (Count() == 0) return false;
  {
    TUninstallLog log(logPath);
    log.WriteInteger(logSection, "UnFiles", 0);
    log.WriteInteger(logSection, "UnDirs", 0);
  }  // the counters are on disk before any folder or link is made

  std::vector<std::string> links;
  std::vector<std::string> folders;  // created folders, parents first, in creation order
  try {
    for (int32_t i = 0; i < Count(); ++i) {
      TShortCutItem item = Get(i);
      item.Name = ExpandMacros(item.Name);
      item.Path = ExpandMacros(item.Path);
      item.Arguments = ExpandMacros(item.Arguments);
      item.FileName = ExpandMacros(item.FileName);
      if (!ProgramAvailable("\"" + item.FileName + "\"")) continue;  // target missing: skipped
      CreateFolderChain(item.Path, folders);
      const std::string link = CreateShortCut(item);
      if (!link.empty()) links.push_back(link);
    }
  } catch (...) {
    LogShortCuts(logPath, logSection, links, folders);
    throw;
  }
  LogShortCuts(logPath, logSection, links, folders);
  return true;
}
