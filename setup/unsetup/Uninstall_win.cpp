// The uninstaller's actions (see Uninstall_win.h).
#include "setup/unsetup/Uninstall_win.h"

#include <windows.h>
#include <shlobj.h>

#include "setup/base/Files_win.h"
#include "setup/base/Handles_win.h"
#include "setup/script/RegistryRoot.h"
#include "setup/script/RegistryRoot_win.h"
#include "setup/system/ProgramGroup_win.h"

namespace {

std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = {0};
  if (SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE)) return path;
  return std::string();
}

std::string WindowsFolder(bool system) {
  char path[MAX_PATH] = {0};
  const UINT n = system ? GetSystemDirectoryA(path, MAX_PATH) : GetWindowsDirectoryA(path, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
}

bool FolderExists(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderEmpty(const std::string& path) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return true;
  bool empty = true;
  do {
    const std::string n = fd.cFileName;
    if (n != "." && n != "..") empty = false;
  } while (empty && FindNextFileA(h, &fd));
  FindClose(h);
  return empty;
}

// root and sub-key of a logged key name.
bool OpenKeyName(const std::string& name, HKEY& root, std::string& sub) {
  const TRegKeyPath path = ParseRegKey(name);
  if (!path.Valid || path.SubKey.empty()) return false;
  root = RegRootHandle(path.Root);
  sub = path.SubKey;
  return true;
}

enum class TKeyState { Missing, Empty, HasSubKeys, HasValues };

TKeyState KeyState(HKEY root, const std::string& sub) {
  HKEY key;
  if (RegOpenKeyExA(root, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return TKeyState::Missing;
  DWORD subKeys = 0, values = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(key);
  if (subKeys > 0) return TKeyState::HasSubKeys;
  return values > 0 ? TKeyState::HasValues : TKeyState::Empty;
}

// Removes a key and everything below it.
void DeleteKeyTree(HKEY root, const std::string& sub) {
  HKEY key;
  if (RegOpenKeyExA(root, sub.c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return;
  char name[256];
  for (;;) {
    DWORD n = sizeof name;
    if (RegEnumKeyExA(key, 0, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::string child = sub + "\\" + name;
    DeleteKeyTree(root, child);
    if (KeyState(root, child) != TKeyState::Missing) break;  // could not go: stop, no loop
  }
  RegCloseKey(key);
  RegDeleteKeyA(root, sub.c_str());
}

std::string DefaultValue(HKEY root, const std::string& sub) {
  HKEY key;
  if (RegOpenKeyExA(root, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
  char data[1024];
  DWORD size = sizeof data - 1, type = 0;
  std::string out;
  if (RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(data), &size) ==
          ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    data[size] = '\0';
    out = data;
  }
  RegCloseKey(key);
  return out;
}

class TRunner {
 public:
  TRunner(const TUndoEnv& env, std::vector<TKeptItem>& kept, TDeferredSteps& deferred)
      : env_(env), kept_(kept), deferred_(deferred) {}

  void Run(const TUninstallPlan& plan) {
    for (size_t i = 0; i < plan.Steps.size(); ++i) {
      const TUndoStep& s = plan.Steps[i];
      if (env_.Progress) env_.Progress(i, plan.Steps.size(), s);
      switch (s.Kind) {
        case TUndoKind::Association: Association(s); break;
        case TUndoKind::ShortCut: ShortCut(s); break;
        case TUndoKind::ShortCutFolder:
        case TUndoKind::Folder: Folder(s); break;
        case TUndoKind::Group: Group(s); break;
        case TUndoKind::RegistryKey: Key(s); break;
        case TUndoKind::File: File(s); break;
        case TUndoKind::Log: Log(s); break;
        case TUndoKind::UninstallEntry:
          if (!failed_) Key(s);
          break;
      }
    }
    if (associations_) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  }

  bool Failed() const { return failed_; }

 private:
  void Keep(const TUndoStep& s, TKeptReason why) {
    kept_.push_back(TKeptItem{s.Kind, s.Path, why});
    if (why == TKeptReason::Failed) failed_ = true;
  }

  void Association(const TUndoStep& s) {
    const std::string type = DefaultValue(HKEY_CLASSES_ROOT, s.Path);
    if (KeyState(HKEY_CLASSES_ROOT, s.Path) == TKeyState::Missing) return;
    if (type.empty() || lstrcmpiA(type.c_str(), s.Type.c_str()) != 0) {
      Keep(s, TKeptReason::ForeignType);
      return;
    }
    associations_ = true;
    for (const TTypeBefore& t : s.TypesBefore)
      if (t.Restore) PutBack(t);
    if (!s.TypeWasThere) DeleteKeyTree(HKEY_CLASSES_ROOT, s.Type);
    for (const std::string& earlier : s.EarlierTypes) DeleteKeyTree(HKEY_CLASSES_ROOT, earlier);
    // The extension names again the type it named before; without one, the installation's
    // value goes, and the key with it when nothing else is left in it.
    TFoundValue before;
    before.Present = !s.Before.empty();
    before.Text = s.Before;
    if (!SetDefault(s.Path, before)) Keep(s, TKeptReason::Failed);
  }

  // Removes HKEY_CLASSES_ROOT\name's default value; false when there is no such key to open.
  static bool DeleteDefaultValue(const std::string& name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ | KEY_WRITE, &key) !=
        ERROR_SUCCESS) {
      return false;
    }
    RegDeleteValueA(key, "");
    RegCloseKey(key);
    return true;
  }

  // HKEY_CLASSES_ROOT\name's default value := value, the key made when missing; without a
  // value, the default value goes, and then the key too when nothing is left in it. False
  // when the system refused.
  static bool SetDefault(const std::string& name, const TFoundValue& value) {
    if (!value.Present) {
      if (!DeleteDefaultValue(name)) return true;
      return KeyState(HKEY_CLASSES_ROOT, name) != TKeyState::Empty ||
             RegDeleteKeyA(HKEY_CLASSES_ROOT, name.c_str()) == ERROR_SUCCESS;
    }
    HKEY key;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      return false;
    }
    const bool ok = RegSetValueExA(key, "", 0, value.Expand ? REG_EXPAND_SZ : REG_SZ,
                                   reinterpret_cast<const BYTE*>(value.Text.c_str()),
                                   static_cast<DWORD>(value.Text.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
  }

  // A document type that was there before gets back the values the installation wrote over;
  // keys the installation made under it for them go when they are left empty.
  void PutBack(const TTypeBefore& t) {
    bool ok = SetDefault(t.Name + "\\DefaultIcon", t.Icon);
    ok = SetDefault(t.Name + "\\shell\\open\\command", t.Command) && ok;
    for (const char* parent : {"\\shell\\open", "\\shell"}) {
      if (KeyState(HKEY_CLASSES_ROOT, t.Name + parent) == TKeyState::Empty)
        RegDeleteKeyA(HKEY_CLASSES_ROOT, (t.Name + parent).c_str());
    }
    // The type's own key stays, with or without a default value.
    if (t.Desc.Present) {
      ok = SetDefault(t.Name, t.Desc) && ok;
    } else {
      DeleteDefaultValue(t.Name);
    }
    if (!ok) {
      TUndoStep type;
      type.Kind = TUndoKind::Association;
      type.Path = t.Name;
      Keep(type, TKeptReason::Failed);
    }
  }

  void ShortCut(const TUndoStep& s) {
    if (!FileExists(s.Path)) return;
    SetFileAttributesA(s.Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileA(s.Path.c_str())) Keep(s, TKeptReason::Failed);
  }

  void Folder(const TUndoStep& s) {
    if (!FolderExists(s.Path)) return;
    if (!FolderEmpty(s.Path) && !env_.Deferred.empty() && PathWithin(env_.Deferred, s.Path) &&
        FileExists(env_.Deferred)) {
      deferred_.Steps.push_back(s);
      return;
    }
    if (!FolderEmpty(s.Path)) {
      Keep(s, TKeptReason::NotEmpty);
      return;
    }
    if (!RemoveDirectoryA(s.Path.c_str())) Keep(s, TKeptReason::Failed);
  }

  void Group(const TUndoStep& s) {
    TProgMan progman;
    if (!progman.Connected()) return;
    progman.WaitIdle(50, 1000);
    progman.Execute("[DeleteGroup(\"" + s.Path + "\")]");
    progman.WaitIdle(50, 2000);
    progman.ExitProgman();
    progman.Close();
  }

  void Key(const TUndoStep& s) {
    HKEY root;
    std::string sub;
    if (!OpenKeyName(s.Path, root, sub)) return;
    const TKeyState state = KeyState(root, sub);
    if (state == TKeyState::HasSubKeys) {
      Keep(s, TKeptReason::NotEmpty);
      return;
    }
    // A key already gone (or one the system never made: the installation records a key it
    // could not create) may still have left parents that were made with it.
    if (state != TKeyState::Missing && RegDeleteKeyA(root, sub.c_str()) != ERROR_SUCCESS) {
      Keep(s, TKeptReason::Failed);
      return;
    }
    // Parents the installation created with it go too, once nothing else is in them: a
    // parent that still holds a sibling the installation made goes after that sibling.
    HKEY topRoot;
    std::string top;
    if (!s.Top.empty() && OpenKeyName(s.Top, topRoot, top) && topRoot == root)
      chains_.push_back(TChain{root, sub, top});
    ClimbChains();
  }

  // Climbs every chain as far as its parents are empty, again and again while one of them
  // moves: a parent of one chain may hold only what another chain is about to remove.
  void ClimbChains() {
    for (bool moved = true; moved;) {
      moved = false;
      for (TChain& c : chains_) {
        while (c.Sub.size() > c.Top.size()) {
          const std::string parent = c.Sub.substr(0, c.Sub.find_last_of('\\'));
          const TKeyState state = KeyState(c.Root, parent);
          if (state != TKeyState::Missing &&
              (state != TKeyState::Empty || RegDeleteKeyA(c.Root, parent.c_str()) != ERROR_SUCCESS))
            break;
          c.Sub = parent;
          moved = true;
        }
      }
    }
  }

  void File(const TUndoStep& s) {
    if (!env_.Deferred.empty() && lstrcmpiA(s.Path.c_str(), env_.Deferred.c_str()) == 0) {
      deferred_.Steps.push_back(s);
      return;
    }
    const bool present = FileExists(s.Path);
    if (present && LastWriteTicks(s.Path) > env_.LogWritten) {
      Keep(s, TKeptReason::Changed);
      return;
    }
    if (!s.Backup.empty() && !FileExists(s.Backup)) {
      if (present) Keep(s, TKeptReason::BackupMissing);
      return;
    }
    if (present) {
      SetFileAttributesA(s.Path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileA(s.Path.c_str())) {
        Keep(s, TKeptReason::Failed);
        return;
      }
    }
    if (!s.Backup.empty() && !MoveFileA(s.Backup.c_str(), s.Path.c_str())) {
      TUndoStep backup;
      backup.Path = s.Backup;
      Keep(backup, TKeptReason::Failed);
    }
  }

  void Log(const TUndoStep& s) {
    // Kept while something could not be undone, so the uninstaller can be run again.
    if (failed_) return;
    SetFileAttributesA(s.Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileA(s.Path.c_str()) && FileExists(s.Path)) Keep(s, TKeptReason::Failed);
  }

  // A removed key and the highest parent the installation created with it.
  struct TChain {
    HKEY Root;
    std::string Sub;  // the deepest key of the chain that is gone
    std::string Top;
  };

  const TUndoEnv& env_;
  std::vector<TChain> chains_;
  std::vector<TKeptItem>& kept_;
  TDeferredSteps& deferred_;
  bool failed_ = false;
  bool associations_ = false;
};

}  // namespace

uint64_t LastWriteTicks(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

std::string FullLogPath(const std::string& path) {
  char full[MAX_PATH];
  char* name = nullptr;
  const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, &name);
  if (n == 0 || n >= MAX_PATH) return path;
  return std::string(full, n);
}

TPlanContext SystemPlanContext(const std::string& logPath,
                               std::vector<std::unique_ptr<TUninstallLogReader>>& others) {
  TPlanContext c;
  c.LogPath = logPath;
  c.SystemFolders = {WindowsFolder(false), WindowsFolder(true)};
  const int shellFolders[] = {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY,
                              CSIDL_PROGRAMS,         CSIDL_COMMON_PROGRAMS,
                              CSIDL_STARTMENU,        CSIDL_COMMON_STARTMENU,
                              CSIDL_STARTUP,          CSIDL_COMMON_STARTUP,
                              CSIDL_PERSONAL,         CSIDL_APPDATA,
                              CSIDL_PROGRAM_FILES,    CSIDL_PROGRAM_FILES_COMMON,
                              CSIDL_PROFILE,          CSIDL_FONTS};
  for (int f : shellFolders) c.SystemFolders.push_back(ShellFolder(f));
  const int places[] = {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PROGRAMS,
                        CSIDL_COMMON_PROGRAMS,  CSIDL_STARTMENU,  CSIDL_COMMON_STARTMENU,
                        CSIDL_STARTUP,          CSIDL_COMMON_STARTUP};
  for (int f : places) c.ShortCutPlaces.push_back(ShellFolder(f));

  // The other logs of the folder: DelList.lst and DelList<n>.lst.
  const std::string folder = ParentFolder(logPath);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\DelList*.lst").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const std::string path = folder + "\\" + fd.cFileName;
      if (lstrcmpiA(path.c_str(), logPath.c_str()) == 0) continue;
      std::unique_ptr<TUninstallLogReader> reader(new TUninstallLogReader);
      if (reader->Load(path) == TLogFileStatus::kOk) {
        c.OtherLogs.push_back(reader.get());
        others.push_back(std::move(reader));
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  return c;
}

bool RunUninstallPlan(const TUninstallPlan& plan, const TUndoEnv& env,
                      std::vector<TKeptItem>& kept, TDeferredSteps& deferred) {
  TRunner runner(env, kept, deferred);
  runner.Run(plan);
  return !runner.Failed();
}

void FinishDeferred(const TDeferredSteps& deferred, uint64_t logWritten) {
  TUninstallPlan plan;
  plan.Steps = deferred.Steps;
  TUndoEnv env;
  env.LogWritten = logWritten;
  std::vector<TKeptItem> kept;
  TDeferredSteps none;
  RunUninstallPlan(plan, env, kept, none);
}
