// Program group over the program manager's DDE interface (see ProgramGroup.h).
//
// Design: the conversation uses the DDE management library as a client only. Commands go
// out as synchronous execute transactions, so the server's acknowledgement (accepted or
// not) is the command's result; the library pumps the thread's messages while it waits for
// the answer. The waits around each command give the shell time to create folders and
// links before the next one arrives; they also pump messages (MsgWaitForMultipleObjects,
// so the thread sleeps instead of spinning). A server that does not answer within
// kCommandTimeout counts as having rejected the command and as gone.
//
// Strings are ANSI (Windows-1250 in this program); the library converts them for a Unicode
// server.
#include "setup/system/ProgramGroup_win.h"

#include "setup/base/Handles_win.h"
#include "setup/script/Macros.h"
#include "setup/system/CommandLine_win.h"
#include "setup/log/LogFormat.h"
#include "setup/log/UninstallLog.h"

namespace {

constexpr DWORD kCommandTimeout = 10000;  // ms a server may take to answer one command

// Handles every message waiting in the thread's queue.
void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// A string handle of the library, freed with its owner. It stays here rather than with the
// owners of setup/base/Handles_win.h: freeing it needs the library instance it was made by,
// and only this file talks DDE.
class TDdeString {
 public:
  TDdeString(DWORD instance, const char* text)
      : instance_(instance), handle_(DdeCreateStringHandleA(instance, text, CP_WINANSI)) {}
  ~TDdeString() {
    if (handle_ != nullptr) DdeFreeStringHandle(instance_, handle_);
  }
  TDdeString(const TDdeString&) = delete;
  TDdeString& operator=(const TDdeString&) = delete;
  HSZ Get() const { return handle_; }

 private:
  DWORD instance_;
  HSZ handle_;
};

}  // namespace

HDDEDATA CALLBACK TProgMan::Callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  // A client-only instance gets no transactions worth answering; disconnects are noticed
  // when the next command fails.
  return nullptr;
}

const char* ProgManService = "PROGMAN";

TProgMan::TProgMan() {
  // Let the main window catch up before the shell starts working.
  PumpMessages();
  if (DdeInitializeA(&instance_, &TProgMan::Callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
    instance_ = 0;
    return;
  }
  {
    TDdeString serviceName(instance_, ProgManService);
    TDdeString topicName(instance_, ProgManService);
    if (serviceName.Get() != nullptr && topicName.Get() != nullptr) {
      conversation_ = DdeConnect(instance_, serviceName.Get(), topicName.Get(), nullptr);
    }
  }
  connected_ = conversation_ != nullptr;
  WaitIdle(0, 3000);
}

TProgMan::~TProgMan() {
  Close();
  if (instance_ != 0) DdeUninitialize(instance_);
}

void TProgMan::WaitIdle(DWORD minMs, DWORD maxMs) {
  if (!connected_) return;
  const DWORD start = GetTickCount();
  for (;;) {
    PumpMessages();
    // Unsigned difference: correct also when the tick counter wraps.
    const DWORD elapsed = GetTickCount() - start;
    if ((elapsed >= minMs && !pending_) || elapsed >= maxMs) return;
    const DWORD left = (pending_ ? maxMs : minMs) - elapsed;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, left < 10 ? left : 10, QS_ALLINPUT);
  }
}

bool TProgMan::Execute(const std::string& command) {
  if (!connected_) return false;
  const std::string text(command.c_str());  // sent up to its terminating zero
  pending_ = true;
  DWORD result = 0;
  HDDEDATA answer = DdeClientTransaction(
      reinterpret_cast<LPBYTE>(const_cast<char*>(text.c_str())), static_cast<DWORD>(text.size() + 1),
      conversation_, nullptr, CF_TEXT, XTYP_EXECUTE, kCommandTimeout, &result);
  pending_ = false;
  if (answer == nullptr) {
    // A server that went away, or one that let a command time out, gets no more commands:
    // the rest of the group would only add one timeout after another.
    const UINT error = DdeGetLastError(instance_);
    if (error == DMLERR_NO_CONV_ESTABLISHED || error == DMLERR_EXECACKTIMEOUT) connected_ = false;
  }
  return answer != nullptr && (result & DDE_FACK) != 0;
}

bool TProgMan::Command(const std::string& command) {
  WaitIdle(50, 1000);
  const bool ok = Execute(command);
  WaitIdle(50, 2000);
  return ok;
}

bool TProgMan::CreateGroup(const std::string& name) {
  return Command("[CreateGroup(\"" + name + "\")]");
}

bool TProgMan::AddItem(const std::string& path, const std::string& name) {
  const std::string command = "[AddItem(\"" + path + "\",\"" + name + "\")]";
  WaitIdle(100, 1000);
  const bool ok = Execute(command);
  WaitIdle(300, 3000);
  return ok;
}

bool TProgMan::Reload(const std::string& name) { return Command("[Reload(\"" + name + "\")]"); }

bool TProgMan::ExitProgman() { return Command("[ExitProgman(1)]"); }

void TProgMan::Close() {
  WaitIdle(250, 5000);
  if (conversation_ != nullptr) DdeDisconnect(conversation_);
  conversation_ = nullptr;
  connected_ = false;
}

bool CreateProgramGroup(const std::string& group, const std::vector<std::string>& list) {
  TProgMan progMan;
  const bool ok = progMan.CreateGroup(group);
  if (ok) {
    for (size_t i = 0; i + 1 < list.size(); i += 2) progMan.AddItem(list[i], list[i + 1]);
  }
  progMan.Reload(group);
  progMan.ExitProgman();
  progMan.Close();
  return ok;
}

void ListProgramFolders(const TRegistryReader& registry, std::vector<std::string>& names) {
  const std::string folder = ShellFolder(&registry, "PROGRAMS");
  if (folder.empty()) return;  // no PROGRAMS folder: nothing to list (not the current one)
  WIN32_FIND_DATAA data;
  TFindHandle find(FindFirstFileA((folder + "\\*").c_str(), &data));
  if (!find) return;
  do {
    if (data.dwFileAttributes == FILE_ATTRIBUTE_DIRECTORY && data.cFileName[0] != '.') {
      names.push_back(data.cFileName);
    }
  } while (FindNextFileA(find.Get(), &data));
}

bool ApplyGroupItems(const TGroupItems& list, const std::string& groupName,
                     const TExpander& expander, const std::string& logPath,
                     const std::string& logSection) {
  if (list.Count() == 0) return false;
  std::vector<std::string> pairs;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TGroupItem item = list.Get(i);
    const std::string path = expander.Expand(item.Path);
    const std::string name = expander.Expand(item.Name);
    if (ProgramAvailable("\"" + path + "\"")) {
      pairs.push_back(path);
      pairs.push_back(name);
    }
  }
  // The log names the group as it was sent: a name that still holds macros (the script's
  // default "<AppTitle>" when the wizard did not ask) would not be found by the uninstaller.
  const std::string group = expander.Expand(groupName);
  CreateProgramGroup(group, pairs);
  TUninstallLog log(logPath);
  log.WriteString(logSection, unlog::kGroupName, group);
  log.Close();
  return true;
}
