// The uninstaller's plan (see UninstallPlan.h).
#include "setup/unsetup/UninstallPlan.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "setup/base/Error.h"
#include "setup/log/LogFormat.h"
#include "setup/script/RegistryRoot.h"
#include "setup/script/Text1250.h"

namespace {

// More entries than any installation makes: a larger counter is damage, not a list.
constexpr int kMaxEntries = 1000000;
constexpr size_t kMaxPath = 259;

// The uninstaller's own texts, for a log without "Dialog" keys.
const char* const kEnglishTexts[kUninstallTextCount] = {
    "Uninstall",
    "Remove the application",
    "This program removes the application from your computer: its files, folders, registry "
    "entries, program group, shortcuts and file associations.",
    "Files that Setup replaced during the installation are restored from their backup copies.",
    "Do you want to remove the application and all of its components?",
    "Application:",
    "Installed on:",
    "Uninstall log:",
    "&Remove",
    "Cancel",
    "&Yes",
    "&No",
    "Yes to &All",
    "&Close",
    "Removing the application. Please wait...",
    "Current item:",
    "Removing shortcuts",
    "Removing the program group",
    "Removing file associations",
    "Removing registry entries",
    "Removing files",
    "Restoring replaced files",
    "Removing folders",
    "Changed after the installation, kept:",
    "Outside the application's folders, left alone:",
    "Still used by another installation in this folder, kept:",
    "Now used by another program, left alone:",
    "Do you really want to stop? The parts of the application that have not been removed yet "
    "will stay on your computer.",
    "Uninstall Complete",
    "The application was removed from your computer.",
    "Some items could not be removed. You can delete them yourself:",
    "Not empty (it holds what the installation did not make), left in place:",
    "In use or protected, could not be removed:",
    "The backup copy of this file is missing, so the file was left in place:",
    "Windows must be restarted to finish removing the application. Do you want to restart now?",
    "Uninstall was stopped. Some parts of the application remain on your computer.",
    "Uninstall Error",
    "The uninstall log was not found:",
    "The uninstall log is damaged and cannot be used:",
    "You do not have the rights to remove this application. Log on as an administrator and "
    "try again.",
    "A registry key could not be removed:",
    "Another copy of the uninstaller is already running.",
};

// The registry sections, in the order their keys are read.
constexpr const char* kRegSections[] = {unlog::kRegs, unlog::kRegsBDE, unlog::kRegsUserScript,
                                        unlog::kRegsInstall};

std::string Upper(const std::string& s) { return UpperCase1250(s); }

// "C:\\A\\" and "C:\\A" are one folder.
std::string TrimSlash(const std::string& s) {
  std::string out = s;
  while (out.size() > 3 && out.back() == '\\') out.pop_back();
  return out;
}

bool IsDriveRoot(const std::string& path) {
  const std::string p = TrimSlash(path);
  if (p.size() <= 3 && p.size() >= 2 && p[1] == ':') return true;
  // \\server\share
  if (p.size() > 2 && p[0] == '\\' && p[1] == '\\') {
    const size_t server = p.find('\\', 2);
    if (server == std::string::npos) return true;
    return p.find('\\', server + 1) == std::string::npos;
  }
  return false;
}

// An absolute Windows path without empty, "." or ".." parts and without characters that
// no file name holds.
bool WellFormedPath(const std::string& path) {
  if (path.size() < 3 || path.size() > kMaxPath) return false;
  size_t start;
  const unsigned char first = static_cast<unsigned char>(path[0]);
  if (((first | 0x20) >= 'a' && (first | 0x20) <= 'z') && path[1] == ':' && path[2] == '\\') {
    start = 3;
  } else if (path[0] == '\\' && path[1] == '\\') {
    start = 2;
  } else {
    return false;
  }
  if (start == 3 && path.size() == 3) return true;
  const std::string rest = path.substr(start);
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t end = rest.find('\\', pos);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(pos, end - pos);
    if (part.empty() || part == "." || part == "..") {
      // A trailing backslash is allowed; empty parts inside are not.
      if (!(part.empty() && end == rest.size() && pos > 0)) return false;
    }
    for (char c : part) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' ||
          c == '*' || c == '/')
        return false;
    }
    pos = end + 1;
  }
  return true;
}

bool EndsWithLnk(const std::string& path) {
  return path.size() > 4 && Upper(path.substr(path.size() - 4)) == ".LNK";
}

// Reading the log; the first damage ends the reading with a TSetupError that names it.
class TLogEntries {
 public:
  explicit TLogEntries(const TUninstallLogReader& log) : log_(log) {}

  // The counter of a section; 0 when the section is missing.
  int Count(const std::string& section, const std::string& key) const {
    if (!log_.SectionExists(section)) return 0;
    if (!log_.ValueExists(section, key)) Damage(section, key, "is missing");
    const std::string text = log_.ReadString(section, key);
    bool digits = !text.empty() && text.size() <= 7;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    const int value = digits ? std::atoi(text.c_str()) : 0;
    if (!digits || value > kMaxEntries) Damage(section, key, "is not a count");
    return value;
  }

  std::string Value(const std::string& section, const std::string& key) const {
    if (!log_.ValueExists(section, key)) Damage(section, key, "is missing");
    return log_.ReadString(section, key);
  }

  // A counted entry: present and not empty (an installation never records nothing).
  std::string Entry(const std::string& section, const std::string& key) const {
    const std::string v = Value(section, key);
    if (v.empty()) Damage(section, key, "is empty");
    return v;
  }

  // A counted path: present and not empty. One that is not a full path is still the
  // installation's (a script may name a relative folder): it is kept, never acted on.
  std::string Path(const std::string& section, const std::string& key) const {
    const std::string v = Entry(section, key);
    return WellFormedPath(v) ? TrimSlash(v) : v;
  }

  [[noreturn]] static void Damage(const std::string& section, const std::string& key,
                                  const std::string& what) {
    throw TSetupError("[" + section + "] " + key + " " + what);
  }

  const TUninstallLogReader& log() const { return log_; }

 private:
  const TUninstallLogReader& log_;
};

// Deeper keys and folders first; among equals, the later entry first.
void DeepestFirst(std::vector<std::string>& items) {
  std::vector<std::pair<size_t, std::string>> order;
  for (const std::string& s : items)
    order.emplace_back(static_cast<size_t>(std::count(s.begin(), s.end(), '\\')), s);
  std::reverse(order.begin(), order.end());
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  items.clear();
  for (auto& o : order) items.push_back(o.second);
}

// Everything another log of the folder names, upper-cased, by kind.
struct TNamedElsewhere {
  std::set<std::string> Items;  // "kind|NAME"
  bool Has(TUndoKind kind, const std::string& name) const {
    return Items.count(std::to_string(static_cast<int>(kind)) + "|" + Upper(TrimSlash(name))) != 0;
  }
  // Some key another log names lies at or below key.
  bool HasWithin(const std::string& key) const {
    const std::string prefix = std::to_string(static_cast<int>(TUndoKind::RegistryKey)) + "|";
    for (auto i = Items.lower_bound(prefix);
         i != Items.end() && i->compare(0, prefix.size(), prefix) == 0; ++i)
      if (PathWithin(i->substr(prefix.size()), key)) return true;
    return false;
  }
  void Add(TUndoKind kind, const std::string& name) {
    // A key is known by the key the system acts on, however the log spells its root.
    const std::string canonical = kind == TUndoKind::RegistryKey ? CanonicalRegKey(name) : name;
    Items.insert(std::to_string(static_cast<int>(kind)) + "|" + Upper(TrimSlash(canonical)));
  }
};

// The number n of a key named prefix<n>suffix as Num writes it (no sign, no leading zero;
// names compared without regard to case), or 0.
int NumberedKey(const std::string& key, const std::string& prefix, const std::string& suffix) {
  if (key.size() <= prefix.size() + suffix.size()) return 0;
  const std::string k = Upper(key);
  if (k.compare(0, prefix.size(), Upper(prefix)) != 0 ||
      k.compare(k.size() - suffix.size(), suffix.size(), Upper(suffix)) != 0)
    return 0;
  const std::string digits = k.substr(prefix.size(), k.size() - prefix.size() - suffix.size());
  if (digits.size() > 7 || digits[0] == '0' ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::atoi(digits.c_str());
}

// The values of section[prefix<n>suffix] for n from 1 to the section's counter. Only the
// keys the section holds are visited, so a counter far above them costs nothing.
void AddNumbered(const TUninstallLogReader& log, const std::string& section,
                 const std::string& counter, const std::string& prefix,
                 const std::string& suffix, TUndoKind kind, TNamedElsewhere& out) {
  const int c = std::min(std::max(log.ReadInteger(section, counter, 0), 0), kMaxEntries);
  for (const std::string& key : log.KeyNames(section)) {
    const int n = NumberedKey(key, prefix, suffix);
    if (n >= 1 && n <= c) out.Add(kind, log.ReadString(section, key));
  }
}

void CollectOther(const TUninstallLogReader& log, TNamedElsewhere& out) {
  AddNumbered(log, unlog::kAssociates, unlog::kAssociateCount, unlog::kAssociatePrefix, "",
              TUndoKind::Association, out);
  AddNumbered(log, unlog::kShortCuts, unlog::kFileCount, unlog::kShortCutPrefix, "",
              TUndoKind::ShortCut, out);
  AddNumbered(log, unlog::kShortCuts, unlog::kFolderCount, unlog::kFolderPrefix, "",
              TUndoKind::ShortCutFolder, out);
  if (log.ValueExists(unlog::kGroups, unlog::kGroupName))
    out.Add(TUndoKind::Group, log.ReadString(unlog::kGroups, unlog::kGroupName));
  for (const char* s : kRegSections)
    AddNumbered(log, s, unlog::kRegCount, unlog::kRegPrefix, unlog::kRegSuffix,
                TUndoKind::RegistryKey, out);
  AddNumbered(log, unlog::kFolders, unlog::kFolderCount, unlog::kFolderPrefix, "",
              TUndoKind::Folder, out);
}

// The key one level below top on the way to key.
std::string FirstBelow(const std::string& top, const std::string& key) {
  const size_t end = key.find('\\', top.size() + 1);
  return end == std::string::npos ? key : key.substr(0, end);
}

// True for a key (in CanonicalRegKey's spelling) no uninstaller removes: the root itself, or
// a key right under a root other than HKEY_CLASSES_ROOT.
bool TooHighToRemove(const std::string& canonical) {
  const TRegKeyPath path = ParseRegKey(canonical);
  int parts = 0;
  size_t start = 0;
  while (start <= path.SubKey.size()) {
    size_t end = path.SubKey.find('\\', start);
    if (end == std::string::npos) end = path.SubKey.size();
    if (end > start) ++parts;
    start = end + 1;
  }
  return parts == 0 || (parts == 1 && path.Root != TRegRoot::ClassesRoot);
}

// A value the installation wrote into the log's own section for an entry, or where an older
// installation kept it, inside the entry's section; where says where it was found.
struct TDetail {
  std::string Value;
  std::string Where;  // "[Section] Key"
};
TDetail Detail(const TUninstallLogReader& log, const std::string& detail,
               const std::string& section, const std::string& oldKey) {
  if (log.ValueExists(unlog::kDetails, detail))
    return {log.ReadString(unlog::kDetails, detail), "[" + std::string(unlog::kDetails) + "] " + detail};
  return {log.ReadString(section, oldKey), "[" + section + "] " + oldKey};
}

// A registry key of the log as it was read.
struct TKeyEntry {
  std::string Key;  // CanonicalRegKey of the log's text; empty when it names no key
  std::string Text;  // the log's text
  std::string Top;   // canonical too; empty for none
};

// The order the installed files are undone in: last recorded first, the database engine's
// section before the others. The two file sections do not say how their files followed each
// other, so where both name one path, a record with a backup (it replaced an earlier copy)
// is undone before the record that put the first copy there: otherwise the backup would be
// put back after that copy was deleted, and stay.
std::vector<size_t> FileOrder(const std::vector<std::string>& files,
                              const std::vector<std::string>& backups) {
  std::vector<size_t> reversed;
  for (size_t i = files.size(); i-- > 0;) reversed.push_back(i);
  std::map<std::string, size_t> lastReplacement;  // path -> position in reversed
  for (size_t p = 0; p < reversed.size(); ++p)
    if (!backups[reversed[p]].empty()) lastReplacement[Upper(files[reversed[p]])] = p;
  std::vector<size_t> order;
  std::map<size_t, std::vector<size_t>> after;  // position -> records held back until it
  for (size_t p = 0; p < reversed.size(); ++p) {
    const size_t i = reversed[p];
    auto last = backups[i].empty() ? lastReplacement.find(Upper(files[i])) : lastReplacement.end();
    if (last != lastReplacement.end() && last->second > p) {
      after[last->second].push_back(i);
      continue;
    }
    order.push_back(i);
    auto held = after.find(p);
    if (held != after.end()) order.insert(order.end(), held->second.begin(), held->second.end());
  }
  return order;
}

// An association of the log: the extension, its document type, and what was there before.
struct TAssociationRecord {
  std::string Ext, Type;
  std::string Before;  // the type the extension named before, or empty
  TTypeBefore Found;   // its type as found; without a name: the installation made it
};

// Every entry of a log, read and checked before anything is decided.
struct TLogContents {
  std::vector<std::string> Dirs, LinkDirs, Links, Files, Backups;
  std::vector<TAssociationRecord> Associations;
  std::vector<TKeyEntry> Keys, EntryKeys;  // EntryKeys: those of UnRegsInstall
  std::string Group;                       // empty: no group
};

void ReadFiles(const TLogEntries& in, TLogContents& out) {
  const TUninstallLogReader& log = in.log();
  for (const char* s : {unlog::kFiles, unlog::kFilesBDE}) {
    // An installation records each file as soon as it is in place and writes the counter
    // when the copy ends; one that was stopped in between (the machine went down) leaves
    // entries past the counter, and they name files it made: they are read too, as long as
    // both keys of the next entry are there.
    const int c = in.Count(s, unlog::kFileCount);
    for (int n = 1; n <= kMaxEntries; ++n) {
      if (n > c && !(log.ValueExists(s, unlog::FilePathKey(n)) &&
                     log.ValueExists(s, unlog::FileBackUpKey(n))))
        break;
      out.Files.push_back(in.Path(s, unlog::FilePathKey(n)));
      const std::string backup = in.Value(s, unlog::FileBackUpKey(n));
      out.Backups.push_back(WellFormedPath(backup) ? TrimSlash(backup) : backup);
    }
  }
}

void ReadKeys(const TLogEntries& in, TLogContents& out) {
  for (const char* s : kRegSections) {
    for (int n = 1, c = in.Count(s, unlog::kRegCount); n <= c; ++n) {
      TKeyEntry e;
      e.Text = in.Entry(s, unlog::RegKey(n));
      e.Key = CanonicalRegKey(e.Text);
      // The highest created key of the chain: the key itself or one of its parents.
      const TDetail top = Detail(in.log(), unlog::RegTopDetail(s, n), s, unlog::OldRegTopKey(n));
      if (!top.Value.empty() && !e.Key.empty()) {
        e.Top = CanonicalRegKey(top.Value);
        if (e.Top.empty() || !PathWithin(e.Key, e.Top))
          throw TSetupError(top.Where + " is not a parent of its key: " + top.Value);
        if (TooHighToRemove(e.Top)) e.Top = e.Key;  // never up to a key right under its root
      }
      (std::string(s) == unlog::kRegsInstall ? out.EntryKeys : out.Keys).push_back(e);
    }
  }
}

// A value of the type as the installation found it: present with "Expand" after its name for
// an expandable string, without for a plain one; absent when there was none.
TFoundValue FoundValue(const TUninstallLogReader& log, int n, const char* what) {
  TFoundValue v;
  const std::string plain = unlog::AssociateDetail(unlog::kAssociates, n, what);
  const std::string expand = plain + unlog::kExpand;
  v.Expand = log.ValueExists(unlog::kDetails, expand);
  v.Present = v.Expand || log.ValueExists(unlog::kDetails, plain);
  if (v.Present) v.Text = log.ReadString(unlog::kDetails, v.Expand ? expand : plain);
  return v;
}

// What the n-th extension's key and its type held before (older logs: nothing recorded, and
// the type counts as the installation's own).
void ReadBefore(const TUninstallLogReader& log, int n, TAssociationRecord& record) {
  record.Before = log.ReadString(unlog::kDetails,
                                 unlog::AssociateDetail(unlog::kAssociates, n, unlog::kBefore));
  TTypeBefore& found = record.Found;
  const std::string state = unlog::AssociateDetail(unlog::kAssociates, n, unlog::kTypeBefore);
  if (log.ValueExists(unlog::kDetails, state)) {
    found.Name = record.Type;
    // Anything but a faithful record leaves the type as it is found.
    found.Restore = log.ReadString(unlog::kDetails, state) == unlog::kTypeRestore;
    if (found.Restore) {
      found.Desc = FoundValue(log, n, unlog::kTypeDesc);
      found.Icon = FoundValue(log, n, unlog::kTypeIcon);
      found.Command = FoundValue(log, n, unlog::kTypeCommand);
    }
  }
}

void ReadAssociations(const TLogEntries& in, TLogContents& out) {
  for (int n = 1, c = in.Count(unlog::kAssociates, unlog::kAssociateCount); n <= c; ++n) {
    const std::string ext = in.Entry(unlog::kAssociates, unlog::AssociateKey(n));
    // An installation writes one full stop and then a name without any.
    if (ext.size() < 2 || ext[0] != '.' || ext.find('.', 1) != std::string::npos)
      in.Damage(unlog::kAssociates, unlog::AssociateKey(n), "is not a file extension: " + ext);
    // The document type the installation registered; older logs name none, and then it is
    // the one the installation derives from the extension.
    std::string type = Detail(in.log(), unlog::AssociateTypeDetail(unlog::kAssociates, n),
                              unlog::kAssociates, unlog::OldAssociateTypeKey(n)).Value;
    if (type.empty()) type = ext.substr(1) + "_auto_file";
    TAssociationRecord record;
    record.Ext = ext;
    record.Type = type;
    ReadBefore(in.log(), n, record);
    out.Associations.push_back(record);
  }
}

TLogContents ReadLogContents(const TUninstallLogReader& log) {
  const TLogEntries in(log);
  TLogContents out;
  for (int n = 1, c = in.Count(unlog::kFolders, unlog::kFolderCount); n <= c; ++n)
    out.Dirs.push_back(in.Path(unlog::kFolders, unlog::FolderKey(n)));
  ReadFiles(in, out);
  ReadKeys(in, out);
  // The group as the installation named it; an empty name made no group.
  if (log.SectionExists(unlog::kGroups)) out.Group = in.Value(unlog::kGroups, unlog::kGroupName);
  const int nLinks = in.Count(unlog::kShortCuts, unlog::kFileCount);
  const int nLinkDirs = in.Count(unlog::kShortCuts, unlog::kFolderCount);
  for (int n = 1; n <= nLinks; ++n)
    out.Links.push_back(in.Path(unlog::kShortCuts, unlog::ShortCutKey(n)));
  for (int n = 1; n <= nLinkDirs; ++n)
    out.LinkDirs.push_back(in.Path(unlog::kShortCuts, unlog::FolderKey(n)));
  ReadAssociations(in, out);
  return out;
}

// The decisions for one log's entries, kind by kind in the order they run: each adds its
// steps to the plan, and the entries it leaves alone with their reasons.
class TPlanner {
 public:
  TPlanner(const TPlanContext& context, const TLogContents& log, TUninstallPlan& plan)
      : context_(context), log_(log), plan_(plan) {
    AddOwn(ParentFolder(context.LogPath));
    for (const std::string& d : log.Dirs) AddOwn(d);
    for (const std::string& d : log.LinkDirs) AddOwn(d);
    for (const TUninstallLogReader* other : context.OtherLogs)
      if (other != nullptr) CollectOther(*other, elsewhere_);
  }

  void Associations();
  void ShortCuts();
  void Group();
  void Keys(const std::vector<TKeyEntry>& entries, TUndoKind kind);
  void Files();
  void FoldersAndLog();

 private:
  // Drive roots and whatever is or holds one of the system's folders.
  bool SystemFolder(const std::string& folder) const {
    if (IsDriveRoot(folder)) return true;
    for (const std::string& s : context_.SystemFolders)
      if (!s.empty() && PathWithin(s, folder)) return true;
    return false;
  }
  void AddOwn(const std::string& folder) {
    if (WellFormedPath(folder) && !SystemFolder(folder)) own_.push_back(folder);
  }
  // path lies in one of the installation's own folders (strictly below it when asked).
  bool InOwn(const std::string& path, bool strictlyBelow) const {
    for (const std::string& f : own_)
      if (PathWithin(path, f) && (!strictlyBelow || Upper(TrimSlash(path)) != Upper(f))) return true;
    return false;
  }
  // path lies below one of the system's shortcut places.
  bool InPlaces(const std::string& path) const {
    for (const std::string& f : context_.ShortCutPlaces)
      if (!f.empty() && PathWithin(path, f) && Upper(TrimSlash(path)) != Upper(TrimSlash(f)))
        return true;
    return false;
  }
  void Skip(TUndoKind kind, const std::string& path, TKeptReason why) {
    plan_.Skipped.push_back(TKeptItem{kind, path, why});
  }
  TUndoStep& Step(TUndoKind kind, const std::string& path, const std::string& backup = "") {
    TUndoStep s;
    s.Kind = kind;
    s.Path = path;
    s.Backup = backup;
    plan_.Steps.push_back(s);
    return plan_.Steps.back();
  }

  const TPlanContext& context_;
  const TLogContents& log_;
  TUninstallPlan& plan_;
  std::vector<std::string> own_;  // the installation's own folders
  TNamedElsewhere elsewhere_;
};

// A name that is a path below another key (the script may name any extension and any
// document type) is not the installation's to remove.
bool ClassesName(const std::string& name) {
  return !name.empty() && name.size() <= 250 && name.find_first_of("\\/") == std::string::npos;
}

// Last registered first. An extension registered more than once names the type of its last
// registration; the types of the earlier ones go with that record's step. What was there
// before the installation is what the first record of an extension, or of a type, found.
void TPlanner::Associations() {
  const std::vector<TAssociationRecord>& records = log_.Associations;
  std::map<std::string, size_t> firstOfExtension, firstOfType;  // upper-cased -> record
  for (size_t i = records.size(); i-- > 0;) {
    firstOfExtension[Upper(records[i].Ext)] = i;
    firstOfType[Upper(records[i].Type)] = i;
  }
  // A type goes with the step: removed when the installation made it, else kept (and put
  // back when the log holds its values).
  auto addType = [&](TUndoStep& step, const std::string& type) {
    const TTypeBefore& found = records[firstOfType[Upper(type)]].Found;
    if (found.Name.empty()) {
      if (Upper(step.Type) != Upper(type)) step.EarlierTypes.push_back(type);
    } else {
      step.TypesBefore.push_back(found);
      if (Upper(step.Type) == Upper(type)) step.TypeWasThere = true;
    }
  };
  std::map<std::string, size_t> lastOfExtension;  // upper-cased extension -> its step, or kept
  constexpr size_t kKept = static_cast<size_t>(-1);
  for (size_t i = records.size(); i-- > 0;) {
    const std::string& ext = records[i].Ext;
    const std::string& type = records[i].Type;
    auto later = lastOfExtension.find(Upper(ext));
    if (later != lastOfExtension.end()) {
      if (later->second == kKept) continue;  // reported with its last record
      if (!ClassesName(type)) {
        Skip(TUndoKind::Association, ext, TKeptReason::Outside);
        continue;
      }
      TUndoStep& last = plan_.Steps[later->second];
      bool known = Upper(last.Type) == Upper(type);
      for (const std::string& t : last.EarlierTypes) known = known || Upper(t) == Upper(type);
      for (const TTypeBefore& t : last.TypesBefore)
        known = known || Upper(t.Name) == Upper(type);
      if (!known) addType(last, type);
      continue;
    }
    if (!ClassesName(ext) || !ClassesName(type)) {
      Skip(TUndoKind::Association, ext, TKeptReason::Outside);
      lastOfExtension[Upper(ext)] = kKept;
    } else if (elsewhere_.Has(TUndoKind::Association, ext)) {
      Skip(TUndoKind::Association, ext, TKeptReason::Shared);
      lastOfExtension[Upper(ext)] = kKept;
    } else {
      TUndoStep& step = Step(TUndoKind::Association, ext);
      step.Type = type;
      step.Before = records[firstOfExtension[Upper(ext)]].Before;
      addType(step, type);
      lastOfExtension[Upper(ext)] = plan_.Steps.size() - 1;
    }
  }
}

// The shortcut files, last first, then their folders, deepest first.
void TPlanner::ShortCuts() {
  for (auto it = log_.Links.rbegin(); it != log_.Links.rend(); ++it) {
    if (!WellFormedPath(*it) || !EndsWithLnk(*it) || SystemFolder(*it) ||
        !(InOwn(*it, true) || InPlaces(*it))) {
      Skip(TUndoKind::ShortCut, *it, TKeptReason::Outside);
    } else if (elsewhere_.Has(TUndoKind::ShortCut, *it)) {
      Skip(TUndoKind::ShortCut, *it, TKeptReason::Shared);
    } else {
      Step(TUndoKind::ShortCut, *it);
    }
  }
  std::vector<std::string> sorted = log_.LinkDirs;
  DeepestFirst(sorted);
  for (const std::string& d : sorted) {
    if (!WellFormedPath(d) || SystemFolder(d)) {
      Skip(TUndoKind::ShortCutFolder, d, TKeptReason::Outside);
    } else if (elsewhere_.Has(TUndoKind::ShortCutFolder, d) || elsewhere_.Has(TUndoKind::Folder, d)) {
      Skip(TUndoKind::ShortCutFolder, d, TKeptReason::Shared);
    } else {
      Step(TUndoKind::ShortCutFolder, d);
    }
  }
}

// A group name the shell would read as a path or that would end its command is not sent.
void TPlanner::Group() {
  const std::string& group = log_.Group;
  if (group.empty()) return;
  if (group.find_first_of("\\/:*?\"<>|[]") != std::string::npos) {
    Skip(TUndoKind::Group, group, TKeptReason::Outside);
  } else if (elsewhere_.Has(TUndoKind::Group, group)) {
    Skip(TUndoKind::Group, group, TKeptReason::Shared);
  } else {
    Step(TUndoKind::Group, group);
  }
}

// Deepest first. A text that names no key, or a key no uninstaller removes, stays as the log
// spells it; parents that another installation of the folder still names stay too.
void TPlanner::Keys(const std::vector<TKeyEntry>& entries, TUndoKind kind) {
  std::vector<std::string> list;
  for (const TKeyEntry& e : entries) {
    if (e.Key.empty() || TooHighToRemove(e.Key)) {
      Skip(kind, e.Key.empty() ? e.Text : e.Key, TKeptReason::Outside);
    } else if (std::find(list.begin(), list.end(), e.Key) == list.end()) {
      list.push_back(e.Key);
    }
  }
  DeepestFirst(list);
  for (const std::string& k : list) {
    std::string top;
    for (const TKeyEntry& e : entries)
      if (e.Key == k) top = e.Top;
    if (elsewhere_.Has(TUndoKind::RegistryKey, k)) {
      Skip(kind, k, TKeptReason::Shared);
      continue;
    }
    while (!top.empty() && Upper(top) != Upper(k) && elsewhere_.HasWithin(top))
      top = FirstBelow(top, k);
    Step(kind, k).Top = top;
  }
}

// Last recorded first: the database engine's, then the others (FileOrder).
void TPlanner::Files() {
  for (size_t i : FileOrder(log_.Files, log_.Backups)) {
    const std::string& f = log_.Files[i];
    const std::string& b = log_.Backups[i];
    if (!WellFormedPath(f) || !InOwn(f, true) ||
        (!b.empty() && (!WellFormedPath(b) || !InOwn(b, true)))) {
      Skip(TUndoKind::File, f, TKeptReason::Outside);
    } else {
      Step(TUndoKind::File, f, b);
    }
  }
}

// The created folders, deepest first, and the log itself just before the first of them
// that holds it.
void TPlanner::FoldersAndLog() {
  std::vector<std::string> sorted = log_.Dirs;
  DeepestFirst(sorted);
  bool logDone = false;
  for (const std::string& d : sorted) {
    if (!logDone && PathWithin(context_.LogPath, d)) {
      Step(TUndoKind::Log, context_.LogPath);
      logDone = true;
    }
    if (!WellFormedPath(d) || SystemFolder(d)) {
      Skip(TUndoKind::Folder, d, TKeptReason::Outside);
    } else if (elsewhere_.Has(TUndoKind::Folder, d)) {
      Skip(TUndoKind::Folder, d, TKeptReason::Shared);
    } else {
      Step(TUndoKind::Folder, d);
    }
  }
  if (!logDone) Step(TUndoKind::Log, context_.LogPath);
}

}  // namespace

bool PathWithin(const std::string& path, const std::string& folder) {
  const std::string p = Upper(TrimSlash(path));
  const std::string f = Upper(TrimSlash(folder));
  if (f.empty() || p.size() < f.size() || p.compare(0, f.size(), f) != 0) return false;
  return p.size() == f.size() || f.back() == '\\' || p[f.size()] == '\\';
}

std::string ParentFolder(const std::string& path) {
  const std::string p = TrimSlash(path);
  const size_t slash = p.find_last_of('\\');
  if (slash == std::string::npos) return std::string();
  if (slash == 2 && p[1] == ':') return p.substr(0, 3);
  return p.substr(0, slash);
}

std::string UninstallText(const TUninstallLogReader& log, int n) {
  if (n < 1 || n > kUninstallTextCount) return std::string();
  const std::string key = unlog::DialogKey(n);
  if (log.ValueExists(unlog::kHead, key)) {
    const std::string text = log.ReadString(unlog::kHead, key);
    if (!text.empty()) return text;
  }
  return kEnglishTexts[n - 1];
}

std::string KeptReasonText(const TUninstallLogReader& log, TKeptReason reason) {
  switch (reason) {
    case TKeptReason::Changed: return UninstallText(log, 24);
    case TKeptReason::Outside: return UninstallText(log, 25);
    case TKeptReason::Shared: return UninstallText(log, 26);
    case TKeptReason::ForeignType: return UninstallText(log, 27);
    case TKeptReason::NotEmpty: return UninstallText(log, 32);
    case TKeptReason::Failed: return UninstallText(log, 33);
    case TKeptReason::BackupMissing: return UninstallText(log, 34);
  }
  return std::string();
}

std::string SummaryText(const TUninstallLogReader& log, const std::vector<TKeptItem>& kept) {
  if (kept.empty()) return UninstallText(log, 30) + "\r\n";
  std::string out = UninstallText(log, 31) + "\r\n";
  for (const TKeptItem& k : kept) out += KeptReasonText(log, k.Reason) + " " + k.Path + "\r\n";
  return out;
}

TUninstallPlan MakeUninstallPlan(const TUninstallLogReader& log, const TPlanContext& context) {
  if (!log.SectionExists(unlog::kHead))
    throw TSetupError("the section [UnParvane] is missing: this is not an uninstall log");
  const TLogContents contents = ReadLogContents(log);
  if (!WellFormedPath(context.LogPath)) throw TSetupError("the log's own path is not a full path");
  TUninstallPlan plan;
  plan.Title = log.ReadString(unlog::kHead, unlog::kTitle);
  plan.Date = log.ReadString(unlog::kHead, unlog::kInstallDate);
  plan.Time = log.ReadString(unlog::kHead, unlog::kInstallTime);
  TPlanner planner(context, contents, plan);
  planner.Associations();
  planner.ShortCuts();
  planner.Group();
  planner.Keys(contents.Keys, TUndoKind::RegistryKey);
  planner.Files();
  planner.FoldersAndLog();
  planner.Keys(contents.EntryKeys, TUndoKind::UninstallEntry);  // the uninstaller's own entry
  return plan;
}
