// The program group of the script's "Program Manager" section, created by sending the
// program manager's DDE command strings to the shell (service and topic "PROGMAN") through
// the DDE management library; and the list of existing program folders for the wizard.
// ApplyGroupItems drives it and records the group's name in the uninstall log.
//
// Runs on the main thread: the waits between commands
// pump the thread's window messages, so the main window keeps painting while the shell
// works. Failures of the conversation or of a command are silent: without a server every
// command returns false at once.
#pragma once

#include <windows.h>
#include <ddeml.h>

#include <string>
#include <vector>

#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"

// The DDE service and topic of the program manager: "PROGMAN", the shell's server. Tests
// point it at a server of their own.
extern const char* ProgManService;

// One conversation with the program manager, from construction to Close (or destruction).
class TProgMan {
 public:
  // Opens the conversation with service and topic ProgManService, then waits up to 3 s for
  // the server to settle.
  TProgMan();
  ~TProgMan();
  TProgMan(const TProgMan&) = delete;
  TProgMan& operator=(const TProgMan&) = delete;

  bool Connected() const { return connected_; }

  // Handles the thread's messages for at least minMs and until no transaction is pending,
  // at most maxMs. Returns at once without a conversation.
  void WaitIdle(DWORD minMs, DWORD maxMs);
  // Sends one command (zero-terminated) as a DDE execute request; true when accepted.
  bool Execute(const std::string& command);

  bool CreateGroup(const std::string& name);  // [CreateGroup("name")]
  bool AddItem(const std::string& path, const std::string& name);  // [AddItem("path","name")]
  bool Reload(const std::string& name);  // [Reload("name")]
  bool ExitProgman();                    // [ExitProgman(1)]
  void Close();

 private:
  static HDDEDATA CALLBACK Callback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2,
                                    HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);
  bool Command(const std::string& command);

  DWORD instance_ = 0;      // DDE management library instance, 0 when it failed
  HCONV conversation_ = nullptr;
  bool connected_ = false;  // the link to the server was opened and is still open
  bool pending_ = false;    // a transaction is under way
};

// Creates the group, then (when it was created) adds the items of list, taken as pairs of
// path and name (an odd last entry is ignored); reloads the group and ends the program
// manager in any case. Returns whether the group was created.
bool CreateProgramGroup(const std::string& group, const std::vector<std::string>& list);

// Appends the names of the folders in the user's PROGRAMS shell folder (entries whose
// attributes are exactly "directory" and whose names do not begin with a full stop) in the
// order of enumeration.
void ListProgramFolders(const TRegistryReader& registry, std::vector<std::string>& names);

// Creates the program group groupName (the wizard's choice) with the items of list whose
// programs exist, macros expanded by expander, and records the group's name in the
// uninstall log's section; true when the list had items.
bool ApplyGroupItems(const TGroupItems& list, const std::string& groupName,
                     const TExpander& expander, const std::string& logPath,
                     const std::string& logSection);
