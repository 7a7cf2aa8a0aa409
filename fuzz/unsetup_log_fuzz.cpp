// An uninstall log over arbitrary bytes, read as the uninstaller reads it: every section and
// key, the plan (with the log's folder taken from the log, and a second log of the same
// folder when the input holds a form feed: the bytes after the first one), the texts of the
// uninstaller's window and its summary; then the same bytes as an existing log that setup
// adds to. Checks:
// - a refused log names its damage and plans nothing; a usable one plans the log itself
//   exactly once and its steps come in the order of the kinds (folders and the log mixed);
// - every file, shortcut folder and folder the plan removes is well inside a folder the log
//   names (or the log's own folder) and is never a drive root, nor a system folder or one
//   that holds it; a registry key removed lies at least two levels below its root (except
//   under HKEY_CLASSES_ROOT);
// - every text of the window is there;
// - a key written into the log reads back as written and every other value stays as it was.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "setup/base/Error.h"
#include "setup/log/LogFile.h"
#include "setup/log/UninstallLog.h"
#include "setup/log/UninstallLogReader.h"
#include "setup/script/Text1250.h"
#include "setup/unsetup/UninstallPlan.h"

namespace {

class TMemoryFile : public TLogFile {
 public:
  explicit TMemoryFile(std::string& bytes) : bytes_(bytes) {}
  TLogFileStatus ReadAll(std::string& text) override {
    text = bytes_;
    return TLogFileStatus::kOk;
  }
  bool WriteTail(uint64_t offset, const std::string& bytes) override {
    if (offset > bytes_.size()) std::abort();  // a tail never leaves a gap
    bytes_.resize(static_cast<size_t>(offset));
    bytes_ += bytes;
    return true;
  }
  void Close() override {}

 private:
  std::string& bytes_;
};

const char* const kSystemFolders[] = {"C:\\Windows", "C:\\Windows\\System32", "C:\\Menu", "C:\\Desk"};

int Rank(TUndoKind kind) {
  return kind == TUndoKind::Log ? static_cast<int>(TUndoKind::Folder) : static_cast<int>(kind);
}

bool IsRoot(const std::string& path) {
  if (path.size() <= 3 && path.size() >= 2 && path[1] == ':') return true;
  if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    const size_t server = path.find('\\', 2);
    return server == std::string::npos || path.find('\\', server + 1) == std::string::npos;
  }
  return false;
}

// Every (section, key) of a log with its value ("\x01" for a key that reads as missing).
std::vector<std::pair<std::string, std::string>> Values(const TUninstallLogReader& log) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& section : log.SectionNames()) {
    for (const std::string& key : log.KeyNames(section)) {
      out.emplace_back(section + "\n" + key,
                       log.ValueExists(section, key) ? log.ReadString(section, key) : "\x01");
    }
  }
  return out;
}

void CheckPlan(const TUninstallLogReader& log, const TUninstallLogReader* other) {
  TPlanContext context;
  // The log lies in the first folder it names, when that is a path at all.
  std::string folder = log.ReadString("UnDir", "UnDir1");
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  context.LogPath = folder.size() >= 3 && folder.size() < 200 ? folder + "\\DelList.lst"
                                                               : "C:\\Prog\\DelList.lst";
  for (const char* s : kSystemFolders) context.SystemFolders.push_back(s);
  context.ShortCutPlaces = {"C:\\Menu", "C:\\Desk"};
  if (other != nullptr) context.OtherLogs.push_back(other);

  TUninstallPlan plan;
  try {
    plan = MakeUninstallPlan(log, context);
  } catch (const TSetupError& damage) {
    // A refusal always says why.
    if (damage.what()[0] == '\0') std::abort();
    return;
  }

  // The folders an entry may lie in: the log's own and those the log says were created.
  std::vector<std::string> own = {ParentFolder(context.LogPath)};
  for (int n = 1, c = log.ReadInteger("UnDir", "UnDirs", 0); n <= c; ++n)
    own.push_back(log.ReadString("UnDir", "UnDir" + std::to_string(n)));
  for (int n = 1, c = log.ReadInteger("UnShortCuts", "UnDirs", 0); n <= c; ++n)
    own.push_back(log.ReadString("UnShortCuts", "UnDir" + std::to_string(n)));
  auto strictlyInOwn = [&](const std::string& path) {
    for (const std::string& f : own)
      if (!IsRoot(f) && PathWithin(path, f) && !PathWithin(f, path)) return true;
    return false;
  };
  auto systemOrAbove = [&](const std::string& path) {
    if (IsRoot(path)) return true;
    for (const char* s : kSystemFolders)
      if (PathWithin(s, path)) return true;
    return false;
  };

  int logs = 0, rank = 0;
  for (const TUndoStep& s : plan.Steps) {
    if (Rank(s.Kind) < rank) std::abort();
    rank = Rank(s.Kind);
    switch (s.Kind) {
      case TUndoKind::Log:
        ++logs;
        if (s.Path != context.LogPath) std::abort();
        break;
      case TUndoKind::File:
        if (!strictlyInOwn(s.Path) || (!s.Backup.empty() && !strictlyInOwn(s.Backup))) std::abort();
        break;
      case TUndoKind::ShortCut:
        if (UpperCase1250(s.Path.substr(s.Path.size() < 4 ? 0 : s.Path.size() - 4)) != ".LNK")
          std::abort();
        break;
      case TUndoKind::Folder:
      case TUndoKind::ShortCutFolder:
        if (systemOrAbove(s.Path)) std::abort();
        break;
      case TUndoKind::RegistryKey:
      case TUndoKind::UninstallEntry: {
        const size_t first = s.Path.find('\\');
        if (first == std::string::npos) std::abort();
        const bool classes = UpperCase1250(s.Path.substr(0, first)) == "HKEY_CLASSES_ROOT";
        if (!classes && s.Path.find('\\', first + 1) == std::string::npos) std::abort();
        if (!s.Top.empty() && !PathWithin(s.Path, s.Top)) std::abort();
        break;
      }
      default:
        break;
    }
  }
  if (logs != 1) std::abort();
  (void)SummaryText(log, plan.Skipped);
}

void CheckAddingTo(const std::string& text, const TUninstallLogReader& before) {
  const std::vector<std::string> sections = before.SectionNames();
  const std::string section = sections.empty() ? std::string("UnParvane") : sections.front();
  const std::string key = "UnFile1Path";
  std::string disk = text;
  {
    TUninstallLog log("C:\\Prog\\DelList.lst", std::unique_ptr<TLogFile>(new TMemoryFile(disk)));
    log.WriteString(section, key, "C:\\Prog\\a.txt");
    log.WriteInteger("UnFuzzAdded", "UnItems", 7);
    if (log.ReadString(section, key) != "C:\\Prog\\a.txt") std::abort();
    log.Close();
    if (log.Failed()) std::abort();
  }
  TUninstallLogReader after;
  after.Parse(disk);
  if (after.ReadString(section, key) != "C:\\Prog\\a.txt") std::abort();
  if (after.ReadInteger("UnFuzzAdded", "UnItems", 0) != 7) std::abort();
  // Everything else reads as it did.
  const std::string written = TIniFile::LookupName(section) + "\n" + TIniFile::LookupName(key);
  for (const auto& v : Values(before)) {
    const size_t cut = v.first.find('\n');
    const std::string s = v.first.substr(0, cut);
    const std::string k = v.first.substr(cut + 1);
    if (TIniFile::LookupName(s) + "\n" + TIniFile::LookupName(k) == written) continue;
    if (TIniFile::LookupName(s) == TIniFile::LookupName("UnFuzzAdded")) continue;
    const std::string now = after.ValueExists(s, k) ? after.ReadString(s, k) : "\x01";
    if (now != v.second) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t feed = input.find('\f');
  const std::string text = input.substr(0, feed);

  TUninstallLogReader log;
  log.Parse(text);
  for (const auto& v : Values(log)) (void)v;
  for (int n = 1; n <= kUninstallTextCount; ++n)
    if (UninstallText(log, n).empty()) std::abort();

  if (feed != std::string::npos) {
    TUninstallLogReader other;
    other.Parse(input.substr(feed + 1));
    CheckPlan(log, &other);
  } else {
    CheckPlan(log, nullptr);
  }
  CheckAddingTo(text, log);
  return 0;
}
