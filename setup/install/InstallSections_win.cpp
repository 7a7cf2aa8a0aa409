// WriteUninstallHead and InstallSections: the folders, the log's head and every file of the
// selected sections, with version conflicts asked through the environment and backups.
//
// Per file: the new file is extracted, expanded (type 16) and stamped under its staging name
// ("~IVI_" name) and renamed to its own name only when it is complete: through the handle
// that wrote it, before it closes, when the system can and nothing lies under the name yet
// (a text section's file after its expansion, by name). When a file lies under that name,
// the versions are compared with the file in place (a refused conflict touches nothing);
// then the existing file is renamed to its backup name after its record is written, and the
// new file renamed to its own name (backups off: the new file replaces the old one in one
// rename). Where that cannot be done (a backup folder on another drive) the existing file
// is set aside ("IVI_" name, or "IVI<n>_" when a stray file holds that name), the new file
// renamed, and the set-aside file becomes the backup or is deleted (backups off). A
// TAsideGuard puts the user's file back under its own name whenever the step ends without
// installing the new file, and a TStagedSink removes the staged file, an exception
// included, so no path loses a file or leaves a half-written one.
//
// Log: the head and the folder section are written first, then both files sections with
// "UnFiles" = 0; the files section gets one "UnFile<n>Path"/"UnFile<n>BackUp" pair per
// installed file as soon as it is in place, and the "UnFiles" counters are written at the
// end and also when an error ends the copy. Each record reaches the disk as its file lands,
// so a run that is killed midway (the machine restarting) leaves a log that names every
// file it installed: the uninstaller also reads records past a counter.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>

#include "setup/base/Error.h"
#include "setup/base/Files_win.h"
#include "setup/install/Install_win.h"
#include "setup/package/PackageExtract.h"
#include "setup/package/PackageSink_win.h"
#include "setup/script/Macros_win.h"
#include "setup/log/LogFormat.h"
#include "setup/log/UninstallLog.h"

namespace {

std::string BackupFolder(const TInstallEnv& env) {
  return env.Expand ? env.Expand("<InstallDir>\\BackUp") : std::string("\\BackUp");
}

std::string Expanded(const TInstallEnv& env, const std::string& text) {
  return env.Expand ? env.Expand(text) : text;
}

// The user's file while the new one takes its name.
class TAsideGuard {
 public:
  explicit TAsideGuard(const std::string& target) : target_(target) {}
  // Renames the existing target to its aside name (nothing happens when it is not a file).
  // A file that cannot be renamed (another program holds it open) cannot be replaced either:
  // the step ends with the user's file where it was.
  void SetAside(const std::string& folder, const std::string& name) {
    const std::string& target = target_;
    if (!FileExists(target)) return;
    // The first free aside name; a stray file under "IVI_name" is left alone.
    for (unsigned n = 0; n < 10000; ++n) {
      const std::string aside = AsideName(folder, name, n);
      if (PathExists(aside)) continue;
      if (MoveFileA(target.c_str(), aside.c_str())) {
        path_ = aside;
        return;
      }
      break;
    }
    throw TSetupError("The file " + target +
                      " cannot be replaced: another program is using it, or it cannot be "
                      "moved.");
  }
  ~TAsideGuard() { Restore(); }
  TAsideGuard(const TAsideGuard&) = delete;
  TAsideGuard& operator=(const TAsideGuard&) = delete;

  bool Active() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  // Puts the user's file back under its own name (removing whatever lies there now).
  // False when it stays under its aside name.
  bool Restore() {
    if (path_.empty()) return true;
    if (FileExists(target_)) DeleteFileA(target_.c_str());
    if (!MoveFileA(path_.c_str(), target_.c_str())) return false;
    path_.clear();
    return true;
  }
  // The step is done with the file (it went to the backup or was deleted on purpose).
  void Release() { path_.clear(); }

 private:
  std::string target_;
  std::string path_;
};

// Writes the new file under its staging name, whatever name the extraction gives it, and
// removes it again on every path that does not rename it to its own name (Place). The
// errors name the file the user knows.
class TStagedSink : public TFileSink {
 public:
  TStagedSink(TWin32Sink& inner, const std::string& staged, const std::string& target)
      : inner_(inner), staged_(staged), target_(target) {}
  ~TStagedSink() override {
    Discard();
    if (complete_) DeleteFileA(staged_.c_str());
  }
  TStagedSink(const TStagedSink&) = delete;
  TStagedSink& operator=(const TStagedSink&) = delete;

  // A leftover of an interrupted copy under the staging name is written over.
  void Create(const std::string&) override {
    try {
      inner_.Create(staged_);
    } catch (const TSetupError&) {
      throw TSetupError(CannotCreateText(target_));
    }
  }
  void Write(const uint8_t* data, size_t n) override {
    try {
      inner_.Write(data, n);
    } catch (const TSetupError&) {
      throw TSetupError(CannotWriteText(target_));
    }
  }
  void Commit() override {
    try {
      inner_.Commit();
    } catch (const TSetupError&) {
      throw TSetupError(CannotWriteText(target_));
    }
    complete_ = !inner_.Placed();
    placed_ = inner_.Placed();
  }
  void Discard() override { inner_.Discard(); }

  const std::string& Staged() const { return staged_; }
  // Asks the inner sink to rename the file to its own name as it completes, when nothing
  // lies there (the file still is complete before it takes its name), calling
  // beforePlacing right before it tries.
  void PlaceOnCommit(std::function<void()> beforePlacing) {
    inner_.PlaceOnCommit(target_, std::move(beforePlacing));
  }
  bool Placed() const { return placed_; }
  // The complete file was renamed to its own name by other means.
  void MarkPlaced() {
    complete_ = false;
    placed_ = true;
  }
  // Renames the complete file to its own name; false when something lies there.
  bool Place() {
    if (placed_) return true;
    if (!MoveFileA(staged_.c_str(), target_.c_str())) return false;
    complete_ = false;
    placed_ = true;
    return true;
  }

 private:
  TWin32Sink& inner_;
  std::string staged_, target_;
  bool complete_ = false;  // complete under the staging name
  bool placed_ = false;    // under its own name
};

// Deletes a file even when it is read-only.
bool RemoveFile(const std::string& path) {
  if (DeleteFileA(path.c_str())) return true;
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileA(path.c_str()) != 0;
}

// What lies in the folder being installed into, listed once when the copy reaches it, so
// that each file need not be looked up by name (a name that is not there costs a search
// of the whole folder on some systems). Names are compared as the file system does, long
// and short names alike. The listing only decides whether a new file's record may go
// into the log before the file takes its name; whether that succeeds is always the file
// system's answer.
class TFolderNames {
 public:
  // True when the listing of target's folder knows an item under target's name.
  bool Contains(const std::string& target) {
    const size_t slash = target.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash);
    if (!listed_ || !SameFolder(folder)) List(folder);
    return names_.count(Folded(target.substr(slash + 1))) != 0;
  }
  void Add(const std::string& target) {
    const size_t slash = target.find_last_of('\\');
    if (listed_ && SameFolder(slash == std::string::npos ? std::string() : target.substr(0, slash)))
      names_.insert(Folded(target.substr(slash + 1)));
  }

 private:
  static std::string Folded(std::string name) {
    if (!name.empty()) CharUpperBuffA(&name[0], static_cast<DWORD>(name.size()));
    return name;
  }
  bool SameFolder(const std::string& folder) const { return Folded(folder) == Folded(folder_); }
  void List(const std::string& folder) {
    listed_ = true;
    folder_ = folder;
    names_.clear();
    WIN32_FIND_DATAA item;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &item);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
      names_.insert(Folded(item.cFileName));
      if (item.cAlternateFileName[0] != '\0') names_.insert(Folded(item.cAlternateFileName));
    } while (FindNextFileA(find, &item));
    FindClose(find);
  }

  bool listed_ = false;
  std::string folder_;
  std::unordered_set<std::string> names_;
};

struct TCounters {
  TUninstallLog* Log;
  std::string Files;
  std::string FilesBDE;
  int Count = 0;
  int CountBDE = 0;
};

// Writes a file's record into the next entry of its section, or into entry n when given
// (n from an earlier call for the same file). Returns the entry; 0 for sections whose files
// are not logged.
int Record(TCounters& c, uint8_t type, const std::string& target, const std::string& backup,
           int n = 0) {
  std::string section;
  if (type == kSectionOrdinary || type == kSectionUninstall || type == kSectionText ||
      type == kSectionUserScript) {
    section = c.Files;
    if (n == 0) n = ++c.Count;
  } else if (type == kSectionDatabase) {
    section = c.FilesBDE;
    if (n == 0) n = ++c.CountBDE;
  } else {
    return 0;
  }
  c.Log->WriteStrings(section, {{unlog::FilePathKey(n), target}, {unlog::FileBackUpKey(n), backup}});
  return n;
}

// Replaces the user's file at target with the complete staged file in as few steps as the
// system allows, so that a run that ends suddenly at any moment leaves the user's file where
// the log finds it. With backups (backupFolder given): the record naming the backup is written
// first, then the user's file is renamed to its backup name and the new file takes its
// place; until the rename the uninstaller finds no backup and leaves the user's file alone,
// after it it puts the backup back. Without backups the new file replaces the user's in one
// rename and is recorded after it. False, with nothing changed and entry naming the staged
// file, when it cannot be done this way (a backup folder on another drive, a system without
// the rename); the caller then sets the user's file aside.
bool ReplaceInPlace(TStagedSink& sink, const std::string& name, const std::string& target,
                    const std::string& staged, uint8_t type, const std::string* backupFolder,
                    TCounters& counters, int& entry) {
  if (backupFolder == nullptr) {
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExA(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(target.c_str(), attributes);
      return false;
    }
    sink.MarkPlaced();
    entry = Record(counters, type, target, std::string(), entry);
    return true;
  }
  // The user's file is opened for the rename first: one that another program holds open or
  // that may not be renamed goes the other way before the log names anything.
  TFileHandle user(CreateFileA(target.c_str(), DELETE | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!user) return false;
  const std::string backup = FreeBackupName(*backupFolder, name);
  entry = Record(counters, type, target, backup, entry);
  // A rename never copies: a backup folder on another drive makes it fail.
  const bool moved = RenameOpenFile(user.Get(), backup);
  user.Reset();
  if (!moved) {
    Record(counters, type, staged, std::string(), entry);
    return false;
  }
  if (sink.Place()) return true;
  // Something took the name meanwhile: the user's file goes back, and the entry names the
  // staged file again. If it cannot go back, the record keeps naming its backup.
  if (MoveFileExA(backup.c_str(), target.c_str(), 0)) Record(counters, type, staged, std::string(), entry);
  throw TSetupError(CannotCreateText(target));
}

void InstallFile(TPackageSource& package, int32_t f, const std::string& folder, uint8_t type,
                 const TInstallEnv& env, bool keepBackups, TCounters& counters,
                 TFolderNames& present, TOpenFolder& folders) {
  // The creation time is set by the handle that writes the file.
  const SYSTEMTIME created = ToSystemTime(env.Start);
  TWin32Sink files(&created, &folders);
  const std::string name = package.StoredName(f);
  if (name.empty()) {
    // No record: the reader writes nothing (it still reports the empty file).
    TExtractTarget into{folder, &files, env.Progress};
    package.Extract(f, into);
    return;
  }
  const std::string target = folder + "\\" + name;
  TStagedSink sink(files, StagingName(folder, name), target);
  // In the common case, nothing under the name yet, the file takes its name as it completes,
  // and its record reaches the log right before: a run that ends suddenly leaves no
  // installed file that the log does not name (at worst a record of a file that is not
  // there, which the uninstaller passes over). A text section's file is expanded under its
  // staging name before it takes its own.
  int entry = 0;
  if (type != kSectionText) {
    const bool absent = !present.Contains(target);
    sink.PlaceOnCommit([&] {
      if (absent) entry = Record(counters, type, target, std::string());
    });
  }
  TExtractTarget into{folder, &sink, env.Progress};
  if (package.Extract(f, into).empty()) return;  // nothing written: the file on disk stays
  if (sink.Placed()) {
    if (entry == 0) Record(counters, type, target, std::string());
    present.Add(target);
    return;
  }
  // Another program put a file under the name meanwhile: until the step ends, the entry
  // names the staged file (the user's file is no record of ours).
  if (entry != 0) Record(counters, type, sink.Staged(), std::string(), entry);
  const std::string& staged = sink.Staged();
  // A text section's file is written once more by the expansion and is stamped again after
  // it.
  if (type == kSectionText) {
    try {
      ExpandTextFile(staged, env.Expand);
    } catch (const TSetupError&) {
      throw TSetupError(CannotWriteText(target));
    }
    StampCreationTime(staged, env.Start);
  }

  // Something lies under the name (or the system cannot rename through a handle): the
  // versions are compared while the user's file is still in its place.
  std::string backup = BackupFolder(env);
  TAsideGuard aside(target);
  if (!sink.Place()) {
    if (!FileExists(target)) throw TSetupError(CannotCreateText(target));
    TFileInfo oldInfo, newInfo;
    ReadFileInfo(target, oldInfo);
    ReadFileInfo(staged, newInfo);
    if (oldInfo.HasTranslation && newInfo.HasTranslation &&
        VersionGreater(oldInfo.VersionNumbers, newInfo.VersionNumbers)) {
      TFileInfo asked;
      ReadFileInfo(target, asked);
      TVersionConflict conflict;
      conflict.FileName = name;
      conflict.Description = asked.FileDescription;
      conflict.Version = asked.FileVersion;
      const int answer = env.AskConflict ? env.AskConflict(conflict) : 0;
      if (answer == 1) return;  // the file on disk stays; the new one goes with the sink
    }
    if (ReplaceInPlace(sink, name, target, staged, type, keepBackups ? &backup : nullptr, counters, entry)) {
      present.Add(target);
      return;
    }
    aside.SetAside(folder, name);
    if (!sink.Place()) throw TSetupError(CannotCreateText(target));  // the guard puts it back
  }

  if (!aside.Active()) {
    backup.clear();
  } else if (!keepBackups) {
    // A file that cannot be deleted stays beside the new one; the log says where.
    backup = RemoveFile(aside.Path()) ? std::string() : aside.Path();
  } else if (!MoveToBackUp(aside.Path(), name, backup)) {
    backup = aside.Path();  // it stays beside the new one; the log says where
  }
  aside.Release();
  Record(counters, type, target, backup, entry);
  present.Add(target);
}

}  // namespace

void WriteUninstallHead(const std::vector<TSectionItem>& sections, const TInstallEnv& env,
                        const std::string& logPath, const std::string& dirSection) {
  if (sections.empty()) return;
  std::vector<std::string> created;
  int64_t total = 0;
  CreateFolderChain(BackupFolder(env), created);
  for (const TSectionItem& s : sections) {
    if (!s.Selected) continue;
    total += s.Size;
    CreateFolderChain(Expanded(env, s.szDir), created);
  }
  TUninstallLog log(logPath);
  log.WriteString(unlog::kHead, unlog::kTitle, env.Title);
  log.WriteString(unlog::kHead, unlog::kInstallDate, env.DateText);
  log.WriteString(unlog::kHead, unlog::kInstallTime, env.TimeText);
  log.EraseSection(dirSection);
  log.WriteInteger(dirSection, unlog::kFolderCount, 0);
  if (!created.empty()) {
    log.WriteInteger(dirSection, unlog::kFolderCount, static_cast<int64_t>(created.size()));
    for (size_t n = 0; n < created.size(); ++n)
      log.WriteString(dirSection, unlog::FolderKey(static_cast<int>(n) + 1), created[n]);
  }
  if (env.Progress != nullptr)
    env.Progress->Record.TotalSize = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

void InstallSections(const std::vector<TSectionItem>& sections, const TInstallEnv& env,
                     const std::string& logPath, const std::string& filesSection,
                     bool keepBackups, const std::string& package) {
  if (sections.empty()) return;
  WriteUninstallHead(sections, env, logPath, unlog::kFolders);

  TUninstallLog log(logPath);
  TCounters c{&log, filesSection, filesSection + "BDE"};
  TFolderNames present;
  TOpenFolder folders;  // the folder being installed into, held open while its files come
  log.WriteInteger(c.Files, unlog::kFileCount, 0);
  log.WriteInteger(c.FilesBDE, unlog::kFileCount, 0);
  auto writeCounters = [&] {
    log.WriteInteger(c.Files, unlog::kFileCount, c.Count);
    log.WriteInteger(c.FilesBDE, unlog::kFileCount, c.CountBDE);
    log.Close();
  };
  try {
    // The package is opened when the first file is needed and closed when the copy ends.
    std::unique_ptr<TPackageSource> source;
    int32_t base = 0;
    for (const TSectionItem& s : sections) {
      if (s.Selected && s.FilesCount > 0) {
        if (!source) source.reset(new TPackageSource(package));
        const std::string folder = Expanded(env, s.szDir);
        for (int32_t f = base; f < base + s.FilesCount; ++f)
          InstallFile(*source, f, folder, s.Type, env, keepBackups, c, present, folders);
      }
      base += s.FilesCount;
    }
  } catch (...) {
    writeCounters();
    throw;
  }
  writeCounters();
}
