// Loading of the numbered list sections and the file-section rules. Each Load reads the
// count key, then for n = 1 .. count the keys prefix + n + field in the record's order.
#include "setup/script/ItemLists.h"

#include <algorithm>

#include "setup/package/Package.h"
#include "setup/script/IniFile.h"
#include "setup/script/Macros.h"
#include "setup/script/Text1250.h"

namespace {

// Reads the item keys of one numbered item: Key("Name") gives prefix + n + "Name".
class ItemKeys {
 public:
  ItemKeys(const TIniFile& ini, const std::string& section, const char* prefix, int32_t n)
      : ini_(ini), section_(section), stem_(prefix + std::to_string(n)) {}

  std::string Text(const char* field) const { return ini_.ReadString(section_, stem_ + field, ""); }
  int32_t Integer(const char* field, int32_t def) const {
    return ini_.ReadInteger(section_, stem_ + field, def);
  }
  uint8_t Byte(const char* field, uint8_t def) const { return ini_.ReadByte(section_, stem_ + field, def); }
  bool Bool(const char* field, bool def) const { return ini_.ReadBool(section_, stem_ + field, def); }

 private:
  const TIniFile& ini_;
  const std::string& section_;
  std::string stem_;
};

// The highest n of any key prefix + n + field in the section (0 when there is none).
int32_t HighestItemNumber(const TIniFile& ini, const std::string& section, const char* prefix) {
  const std::string upperPrefix = UpperCase1250(prefix);
  int32_t highest = 0;
  for (const std::string& key : ini.ReadSectionKeys(section)) {
    std::string upper = UpperCase1250(key);
    if (upper.compare(0, upperPrefix.size(), upperPrefix) != 0) continue;
    int64_t n = 0;
    size_t i = upperPrefix.size();
    for (; i < upper.size() && upper[i] >= '0' && upper[i] <= '9' && n <= kMaxListItems; ++i)
      n = n * 10 + (upper[i] - '0');
    if (i > upperPrefix.size() && n > highest) highest = static_cast<int32_t>(n);
  }
  return highest;
}

// Steps 2 to 6 of every Load: read the count, read and add each item. readItem fills one
// record from its keys.
template <typename List, typename Record, typename ReadItem>
bool LoadItems(List& list, const TIniFile& ini, const std::string& section, const char* countKey,
               const char* prefix, ReadItem readItem) {
  int32_t count = ini.ReadInteger(section, countKey, 0);
  if (count <= 0) return false;
  // A count beyond any real list (Items=2000000000) would make millions of empty records;
  // such a list ends with its last numbered item instead.
  if (count > kMaxListItems) count = std::min(count, HighestItemNumber(ini, section, prefix));
  for (int32_t n = 1; n <= count; ++n) {
    Record item;
    readItem(ItemKeys(ini, section, prefix, n), item);
    list.Add(item);
  }
  return true;
}

// Load from a path: a missing script leaves the list untouched.
template <typename List>
bool LoadFromPath(List& list, const std::string& script, const std::string& section) {
  TIniFile ini;
  if (ini.Load(script) == IniStatus::kMissing) return false;
  return list.Load(ini, section);
}

}  // namespace

// --- TRegItems

bool TRegItems::Load(const std::string& script, const std::string& section) {
  return LoadFromPath(*this, script, section);
}

bool TRegItems::Load(const TIniFile& script, const std::string& section) {
  Clear();
  return LoadItems<TRegItems, TRegItem>(*this, script, section, "Regs", "Reg",
                                        [](const ItemKeys& keys, TRegItem& item) {
                                          item.Key = keys.Text("Key");
                                          item.ValueName = keys.Text("ValueName");
                                          item.ValueDataType = keys.Byte("ValueDataType", 0);
                                          item.ValueData = keys.Text("ValueData");
                                        });
}

// --- TRunItems

bool TRunItems::Load(const std::string& script, const std::string& section) {
  return LoadFromPath(*this, script, section);
}

bool TRunItems::Load(const TIniFile& script, const std::string& section) {
  Clear();
  return LoadItems<TRunItems, TRunItem>(*this, script, section, "Runs", "Run",
                                        [](const ItemKeys& keys, TRunItem& item) {
                                          item.CmdLine = keys.Text("CmdLine");
                                          item.CmdShow = keys.Integer("CmdShow", 1);
                                          item.Wait = keys.Bool("Wait", false);
                                          item.Temp = keys.Text("Temp");
                                        });
}

// --- TGroupItems

bool TGroupItems::Load(const std::string& script, const std::string& section) {
  return LoadFromPath(*this, script, section);
}

bool TGroupItems::Load(const TIniFile& script, const std::string& section) {
  Clear();
  groupName_ = script.ReadString(section, "GroupName", "<AppTitle>");
  return LoadItems<TGroupItems, TGroupItem>(*this, script, section, "Items", "Item",
                                            [](const ItemKeys& keys, TGroupItem& item) {
                                              item.Name = keys.Text("Name");
                                              item.Path = keys.Text("Path");
                                              item.Temp = keys.Text("Temp");
                                            });
}

// --- TShortCutItems

bool TShortCutItems::Load(const std::string& script, const std::string& section) {
  return LoadFromPath(*this, script, section);
}

bool TShortCutItems::Load(const TIniFile& script, const std::string& section) {
  Clear();
  return LoadItems<TShortCutItems, TShortCutItem>(*this, script, section, "Items", "Item",
                                                  [](const ItemKeys& keys, TShortCutItem& item) {
                                                    item.Name = keys.Text("Name");
                                                    item.Path = keys.Text("Path");
                                                    item.Arguments = keys.Text("Arguments");
                                                    item.FileName = keys.Text("FileName");
                                                    item.Temp = keys.Text("Temp");
                                                  });
}

// --- TAssociateItems

bool TAssociateItems::Load(const std::string& script, const std::string& section) {
  return LoadFromPath(*this, script, section);
}

bool TAssociateItems::Load(const TIniFile& script, const std::string& section) {
  Clear();
  return LoadItems<TAssociateItems, TAssociateItem>(*this, script, section, "Items", "Item",
                                                    [](const ItemKeys& keys, TAssociateItem& item) {
                                                      item.Ext = keys.Text("Ext");
                                                      item.Key = keys.Text("Key");
                                                      item.Desc = keys.Text("Desc");
                                                      item.Icon = keys.Text("Icon");
                                                      item.Prg = keys.Text("Prg");
                                                      item.Temp = keys.Text("Temp");
                                                    });
}

// --- TSectionItems

bool TSectionItems::Load(const std::string& script, const std::string& section) {
  return LoadFromPath(*this, script, section);
}

bool TSectionItems::Load(const TIniFile& script, const std::string& section) {
  Clear();
  return LoadItems<TSectionItems, TSectionItem>(*this, script, section, "Items", "Item",
                                                [](const ItemKeys& keys, TSectionItem& item) {
                                                  item.Name = keys.Text("Name");
                                                  item.szDir = keys.Text("szDir");
                                                  item.InfoLine = keys.Text("InfoLine");
                                                  item.FilesCount = keys.Integer("FilesCount", 0);
                                                  item.InstMust = keys.Bool("InstMust", false);
                                                  item.InstInit = keys.Bool("InstInit", false);
                                                  item.Type = keys.Byte("Type", 0);
                                                });
}

bool TSectionItems::Put(int32_t index, const TSectionItem& item) {
  if (!InRange(index)) return false;
  items_[static_cast<size_t>(index)] = item;
  return true;
}

void TSectionItems::SelectSections(uint8_t setupType, bool installBDE, bool customList) {
  for (TSectionItem& s : items_) {
    s.Selected = false;
    if (s.Type == kSectionDatabase) {
      s.Selected = installBDE;
      continue;
    }
    switch (setupType) {
      case 0: s.Selected = true; break;
      case 1: s.Selected = s.InstMust; break;
      case 2: s.Selected = s.InstMust || s.InstInit || customList; break;
      default: break;
    }
  }
}

int32_t TSectionItems::RequiredSpace() const {
  // A signed 32-bit sum that wraps like the platform's integer arithmetic.
  uint32_t sum = 0;
  for (const TSectionItem& s : items_)
    if (s.Selected) sum += static_cast<uint32_t>(s.DiskSize);
  return static_cast<int32_t>(sum + 64u);
}

void TSectionItems::UpdateDiskSizes(const std::string& package) {
  const std::string folder = MacroValue(TMacro::InstallDir);
  for (int32_t s = 0; s < Count(); ++s) {
    TSectionItem item;
    Get(s, item);
    // A package counts its sections in one byte; a longer list is never accepted.
    item.DiskSize = SectionDiskSize(package, static_cast<uint8_t>(s), folder);
    Put(s, item);
  }
}
