// The expander and the text operations on script values.
//
// ReplaceAll streams the text once. Characters move from the input to the output (in runs
// up to the next byte that could end the name); when the output ends with the name, that is the leftmost occurrence of the name in the text as
// it is now (an earlier one would have ended earlier), so it is cut off the output and the
// value is pushed in front of the remaining input. Reading the value again finds names
// formed by the value and the text around it, exactly as a search from the start after
// every replacement would, in time proportional to the text.
//
// A value that contains the name would be found again forever; such a value is copied to
// the output as it is and the next match must start behind it. A budget on replacements
// keeps any other pathological chain finite as well.
#include "setup/script/Macros.h"

#include <cstring>
#include <vector>

#include "setup/script/Text1250.h"

namespace {

constexpr const char* kMacroNames[kMacroCount] = {
    "<InstallDir>", "<BDEInstallDir>", "<ProgramFilesDir>", "<CommonFilesDir>",
    "<WinDisk>",    "<WinDir>",        "<WinSysDir>",       "<FirstDisk>",
    "<Company>",    "<AppName>",       "<Version>",         "<AppTitle>",
    "<AppGroupName>", "<InstallDate>", "<InstallTime>",     "<DelListFile>",
    "<SHDesktop>",  "<SHFavorites>",   "<SHPrograms>",      "<SHStartMenu>",
    "<SHStartup>",
};

const char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

const char* MacroName(TMacro macro) { return kMacroNames[static_cast<int>(macro)]; }

std::string ReplaceAll(const std::string& text, const std::string& name, const std::string& value) {
  if (name.empty()) return text;
  const std::string upperName = UpperCase1250(name);
  const size_t nameLength = upperName.size();
  const bool selfReferencing = UpperCase1250(value).find(upperName) != std::string::npos;
  // Only a byte whose upper case is the name's last character can end a match.
  const unsigned char* upper = UpperTable1250();
  const unsigned char last = static_cast<unsigned char>(upperName.back());
  // Replacements beyond one per input character can only come from a value that keeps
  // rebuilding the name with its surroundings; past the budget, values are not re-read.
  size_t budget = text.size() + 16;

  std::string out;
  out.reserve(text.size());
  size_t barrier = 0;  // a match must start at or after this output position

  // Input still to read: the text, and values pushed in front of it.
  struct TPending {
    const std::string* source;
    size_t pos;
  };
  std::vector<TPending> input{{&text, 0}};
  while (!input.empty()) {
    TPending& top = input.back();
    const std::string& source = *top.source;
    if (top.pos == source.size()) {
      input.pop_back();
      continue;
    }
    // Copy up to and including the next byte that can end the name.
    size_t stop = top.pos;
    while (stop < source.size() && upper[static_cast<uint8_t>(source[stop])] != last) ++stop;
    if (stop == source.size()) {
      out.append(source, top.pos, stop - top.pos);
      top.pos = stop;
      continue;
    }
    out.append(source, top.pos, stop + 1 - top.pos);
    top.pos = stop + 1;
    if (out.size() < nameLength) continue;
    const size_t start = out.size() - nameLength;
    if (start < barrier) continue;
    size_t k = 0;
    while (k < nameLength && upper[static_cast<uint8_t>(out[start + k])] == static_cast<uint8_t>(upperName[k])) ++k;
    if (k < nameLength) continue;
    out.resize(start);
    if (selfReferencing || budget == 0) {
      out += value;
      barrier = out.size();
    } else {
      --budget;
      if (!value.empty()) input.push_back(TPending{&value, 0});  // top is not used after this
    }
  }
  return out;
}

TExpander TExpander::With(TMacro macro, std::string value) const {
  TExpander copy = *this;
  copy.Set(macro, std::move(value));
  return copy;
}

std::string TExpander::Expand(const std::string& text) const {
  std::string result = text;
  for (int i = 0; i < kMacroCount; ++i) result = ReplaceAll(result, kMacroNames[i], values_[i]);
  return ReplaceAll(result, "%NC%", "");
}

void TExpander::SetStart(const TSystemTime& start) {
  start_ = start;
  start_.Milliseconds = 0;
}

std::string ResolveRegistryValue(const TRegistryReader* registry, const std::string& text) {
  std::string upper = UpperCase1250(text);
  if (!StartsWith(upper, "REGISTRY:")) return text;
  upper.erase(0, 9);
  size_t semicolon = upper.find(';');
  if (semicolon == std::string::npos || semicolon == 0) return std::string();
  std::string keyPart = upper.substr(0, semicolon);
  std::string valueName = upper.substr(semicolon + 1);
  // Without a backslash the root's name itself is taken as the key path (and not found).
  const TRegKeyPath key = ParseRegKey(keyPart);
  if (!key.Valid) return std::string();

  std::string value;
  if (!registry || !registry->ReadString(key.Root, key.SubKey, valueName, value))
    return std::string();
  return value;
}

std::string ShellFolder(const TRegistryReader* registry, const std::string& name) {
  std::string value;
  if (!registry || !registry->ReadString(TRegRoot::CurrentUser, kShellFoldersKey, name, value))
    return std::string();
  return value;
}

std::string DateTextOf(const TSystemTime& t) {
  return std::to_string(t.Day) + "." + std::to_string(t.Month) + "." + std::to_string(t.Year);
}

std::string TimeTextOf(const TSystemTime& t) {
  return std::to_string(t.Hour) + ":" + std::to_string(t.Minute) + ":" + std::to_string(t.Second);
}

TExpander StartupExpander(const TStartupFacts& facts, const TRegistryReader* registry) {
  TExpander x;
  x.SetStart(facts.Now);
  const std::string winDisk = facts.WindowsDir.substr(0, 2);
  x.Set(TMacro::ProgramFilesDir, winDisk + "\\Program Files");
  x.Set(TMacro::CommonFilesDir, winDisk + "\\Program Files\\Common Files");
  x.Set(TMacro::WinDisk, winDisk);
  x.Set(TMacro::WinDir, facts.WindowsDir);
  x.Set(TMacro::WinSysDir, facts.SystemDir);
  x.Set(TMacro::FirstDisk, facts.FirstDisk);
  x.Set(TMacro::InstallDate, facts.ShortDate);
  x.Set(TMacro::InstallTime, facts.LongTime);
  x.Set(TMacro::SHDesktop, ShellFolder(registry, "DESKTOP"));
  x.Set(TMacro::SHFavorites, ShellFolder(registry, "FAVORITES"));
  x.Set(TMacro::SHPrograms, ShellFolder(registry, "PROGRAMS"));
  x.Set(TMacro::SHStartMenu, ShellFolder(registry, "START MENU"));
  x.Set(TMacro::SHStartup, ShellFolder(registry, "STARTUP"));
  return x;
}

std::string FirstFixedOrRemoteDrive(uint32_t driveMask, bool (*fixedOrRemote)(char letter)) {
  for (int i = 0; i < 26; ++i) {
    char letter = static_cast<char>('A' + i);
    if ((driveMask >> i & 1u) && fixedOrRemote && fixedOrRemote(letter))
      return std::string(1, letter) + ":";
  }
  return std::string();
}
