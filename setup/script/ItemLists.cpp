// Loading of the numbered list sections and the file-section rules. Each Load reads the
// count key, then the item keys prefix + n + field of n = 1 .. count (LoadItems).
#include "setup/script/ItemLists.h"

#include <algorithm>
#include <climits>

#include "setup/package/Package.h"
#include "setup/script/IniFile.h"
#include "setup/script/Text1250.h"

namespace {

// One field of a record: its name in the item keys, the kind of its value and how a value
// read from the script sets it.
template <typename Record>
struct TField {
  const char* name;
  TIniKind kind;
  void (*set)(Record& item, const std::string& value);
};

// The value rules of the script reader for the non-text fields: a malformed number keeps
// the field's default.
void SetInteger(int32_t& field, const std::string& value) { TIniFile::ParseInteger(value, field); }
void SetByte(uint8_t& field, const std::string& value) {
  int32_t v = field;
  if (TIniFile::ParseInteger(value, v)) field = static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFF);
}
void SetBool(bool& field, const std::string& value) {
  int32_t v = 0;
  if (TIniFile::ParseInteger(value, v)) field = v != 0;
}

// An item key split into its item number and field: prefix + n + field, n in decimal
// without leading zeros (the only form a key built from n can have).
struct TItemKey {
  int64_t n = 0;
  int field = -1;
  std::string name;  // as written, for the lookup
};

// Steps 2 to 6 of every Load: read the count, then the item keys. Instead of looking up
// count x fields names, the section's keys are read once and each one that names a field
// of an item 1 .. count fills that field; every other item field keeps the default of
// blank (so a missing key gives the field's default, keys of items above the count are
// ignored, and the first of duplicate keys wins, as with single lookups).
template <typename List, typename Record, size_t FieldCount>
bool LoadItems(List& list, const TIniFile& ini, const std::string& section, const char* countKey,
               const char* prefix, const TField<Record> (&fields)[FieldCount], const Record& blank) {
  if (ini.Tracing())
    for (const TField<Record>& f : fields) ini.NoteListField(section, prefix, countKey, f.name, f.kind);
  int32_t count = ini.ReadInteger(section, countKey, 0);
  if (count <= 0) return false;

  const std::string upperPrefix = UpperCase1250(prefix);
  std::string upperFields[FieldCount];
  for (size_t f = 0; f < FieldCount; ++f) upperFields[f] = UpperCase1250(fields[f].name);
  std::vector<TItemKey> keys;
  int64_t highest = 0;
  for (const std::string& name : ini.ReadSectionKeys(section)) {
    const std::string upper = UpperCase1250(name);
    if (upper.compare(0, upperPrefix.size(), upperPrefix) != 0) continue;
    size_t i = upperPrefix.size();
    if (i == upper.size() || upper[i] < '1' || upper[i] > '9') continue;
    TItemKey key;
    for (; i < upper.size() && upper[i] >= '0' && upper[i] <= '9'; ++i) {
      key.n = key.n * 10 + (upper[i] - '0');
      if (key.n > INT32_MAX) break;
    }
    if (key.n > INT32_MAX) continue;
    const std::string field = upper.substr(i);
    for (size_t f = 0; f < FieldCount; ++f)
      if (field == upperFields[f]) key.field = static_cast<int>(f);
    if (key.field < 0) continue;
    highest = std::max(highest, key.n);
    key.name = name;
    keys.push_back(std::move(key));
  }

  // A count beyond any real list (Items=2000000000) would make millions of empty records:
  // such a list ends with its last numbered item, and never has more than kMaxListItems.
  if (count > kMaxListItems) count = static_cast<int32_t>(std::min<int64_t>(highest, kMaxListItems));
  std::vector<Record> items(static_cast<size_t>(count), blank);
  for (const TItemKey& key : keys) {
    if (key.n > count) continue;
    fields[key.field].set(items[static_cast<size_t>(key.n - 1)], ini.ReadString(section, key.name, ""));
  }
  for (Record& item : items) list.Add(std::move(item));
  return true;
}

// The fields of each record, in the order of the record (TRegItem: the script's order).
const TField<TRegItem> kRegFields[] = {
    {"Key", TIniKind::kText, [](TRegItem& r, const std::string& v) { r.Key = v; }},
    {"ValueName", TIniKind::kText, [](TRegItem& r, const std::string& v) { r.ValueName = v; }},
    {"ValueDataType", TIniKind::kByte, [](TRegItem& r, const std::string& v) { SetByte(r.ValueDataType, v); }},
    {"ValueData", TIniKind::kText, [](TRegItem& r, const std::string& v) { r.ValueData = v; }},
};
const TField<TRunItem> kRunFields[] = {
    {"CmdLine", TIniKind::kText, [](TRunItem& r, const std::string& v) { r.CmdLine = v; }},
    {"CmdShow", TIniKind::kInteger, [](TRunItem& r, const std::string& v) { SetInteger(r.CmdShow, v); }},
    {"Wait", TIniKind::kBool, [](TRunItem& r, const std::string& v) { SetBool(r.Wait, v); }},
    {"Temp", TIniKind::kText, [](TRunItem& r, const std::string& v) { r.Temp = v; }},
};
const TField<TGroupItem> kGroupFields[] = {
    {"Name", TIniKind::kText, [](TGroupItem& r, const std::string& v) { r.Name = v; }},
    {"Path", TIniKind::kText, [](TGroupItem& r, const std::string& v) { r.Path = v; }},
    {"Temp", TIniKind::kText, [](TGroupItem& r, const std::string& v) { r.Temp = v; }},
};
const TField<TShortCutItem> kShortCutFields[] = {
    {"Name", TIniKind::kText, [](TShortCutItem& r, const std::string& v) { r.Name = v; }},
    {"Path", TIniKind::kText, [](TShortCutItem& r, const std::string& v) { r.Path = v; }},
    {"Arguments", TIniKind::kText, [](TShortCutItem& r, const std::string& v) { r.Arguments = v; }},
    {"FileName", TIniKind::kText, [](TShortCutItem& r, const std::string& v) { r.FileName = v; }},
    {"Temp", TIniKind::kText, [](TShortCutItem& r, const std::string& v) { r.Temp = v; }},
};
const TField<TAssociateItem> kAssociateFields[] = {
    {"Ext", TIniKind::kText, [](TAssociateItem& r, const std::string& v) { r.Ext = v; }},
    {"Key", TIniKind::kText, [](TAssociateItem& r, const std::string& v) { r.Key = v; }},
    {"Desc", TIniKind::kText, [](TAssociateItem& r, const std::string& v) { r.Desc = v; }},
    {"Icon", TIniKind::kText, [](TAssociateItem& r, const std::string& v) { r.Icon = v; }},
    {"Prg", TIniKind::kText, [](TAssociateItem& r, const std::string& v) { r.Prg = v; }},
    {"Temp", TIniKind::kText, [](TAssociateItem& r, const std::string& v) { r.Temp = v; }},
};
const TField<TSectionItem> kSectionFields[] = {
    {"Name", TIniKind::kText, [](TSectionItem& r, const std::string& v) { r.Name = v; }},
    {"szDir", TIniKind::kText, [](TSectionItem& r, const std::string& v) { r.szDir = v; }},
    {"InfoLine", TIniKind::kText, [](TSectionItem& r, const std::string& v) { r.InfoLine = v; }},
    {"FilesCount", TIniKind::kInteger, [](TSectionItem& r, const std::string& v) { SetInteger(r.FilesCount, v); }},
    {"InstMust", TIniKind::kBool, [](TSectionItem& r, const std::string& v) { SetBool(r.InstMust, v); }},
    {"InstInit", TIniKind::kBool, [](TSectionItem& r, const std::string& v) { SetBool(r.InstInit, v); }},
    {"Type", TIniKind::kByte, [](TSectionItem& r, const std::string& v) { SetByte(r.Type, v); }},
};

TRunItem BlankRunItem() {
  TRunItem item;
  item.CmdShow = 1;  // a normal window when the script gives no CmdShow
  return item;
}

}  // namespace

// --- TRegItems

bool TRegItems::Load(const TIniFile& script, const std::string& section) {
  Clear();
  return LoadItems(*this, script, section, "Regs", "Reg", kRegFields, TRegItem());
}

// --- TRunItems

bool TRunItems::Load(const TIniFile& script, const std::string& section) {
  Clear();
  return LoadItems(*this, script, section, "Runs", "Run", kRunFields, BlankRunItem());
}

// --- TGroupItems

bool TGroupItems::Load(const TIniFile& script, const std::string& section) {
  Clear();
  groupName_ = script.ReadString(section, "GroupName", "<AppTitle>");
  return LoadItems(*this, script, section, "Items", "Item", kGroupFields, TGroupItem());
}

// --- TShortCutItems

bool TShortCutItems::Load(const TIniFile& script, const std::string& section) {
  Clear();
  return LoadItems(*this, script, section, "Items", "Item", kShortCutFields, TShortCutItem());
}

// --- TAssociateItems

bool TAssociateItems::Load(const TIniFile& script, const std::string& section) {
  Clear();
  return LoadItems(*this, script, section, "Items", "Item", kAssociateFields, TAssociateItem());
}

// --- TSectionItems

bool TSectionItems::Load(const TIniFile& script, const std::string& section) {
  Clear();
  return LoadItems(*this, script, section, "Items", "Item", kSectionFields, TSectionItem());
}

bool TSectionItems::Put(int32_t index, const TSectionItem& item) {
  if (!InRange(index)) return false;
  items_[static_cast<size_t>(index)] = item;
  return true;
}

void SelectSections(std::vector<TSectionItem>& sections, uint8_t setupType, bool installBDE,
                    bool customList) {
  for (TSectionItem& s : sections) {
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

int32_t RequiredSpace(const std::vector<TSectionItem>& sections) {
  // A signed 32-bit sum that wraps like the platform's integer arithmetic.
  uint32_t sum = 0;
  for (const TSectionItem& s : sections)
    if (s.Selected) sum += static_cast<uint32_t>(s.DiskSize);
  return static_cast<int32_t>(sum + 64u);
}

void UpdateDiskSizes(std::vector<TSectionItem>& sections, const std::string& package,
                     const std::string& folder, TDriveGeometry geometry) {
  for (size_t s = 0; s < sections.size(); ++s) {
    // A package counts its sections in one byte; a longer list is never accepted.
    sections[s].DiskSize = SectionDiskSize(package, static_cast<uint8_t>(s), folder, geometry);
  }
}
