// The numbered list sections of the installation script and the lists that own their
// records: registry entries, programs run at the end, program-group items, shortcuts, file
// associations and file sections.
//
// Script format: a count key (Regs, Runs or Items) and, for item n = 1 .. count, keys named
// prefix + n + field (Reg1Key, Run2CmdLine, Item3Name, Item10szDir). A count of 0, a
// negative or missing count gives an empty list; keys above the count are ignored; a missing
// item key gives its field's default. An absurd count (above kMaxListItems) is cut to the
// highest item number that has a key, and at most kMaxListItems, so it cannot exhaust
// memory. Load never checks values: empty names, unknown types and duplicates are stored
// as they are.
//
// Ownership: each list owns copies of its records. Add copies the caller's record in, Get
// copies one out (a bad index gives an empty record: empty texts, zeros, false); only
// TSectionItems takes a changed record back (Put). Nothing outside a list refers to a
// stored record.
//
// Data only: the actions that use the records (registry, program group, shortcuts,
// associations, programs at the end, file installation) are functions of setup/install/
// and setup/system/ that take a list.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "setup/package/Package.h"
#include "setup/script/Items.h"

class TIniFile;

// Counts above this are taken only as far as the section has numbered keys.
constexpr int32_t kMaxListItems = 65535;

// The operations every list shares.
template <typename Record>
class TItemList {
 public:
  TItemList() = default;
  TItemList(const TItemList&) = delete;
  TItemList& operator=(const TItemList&) = delete;

  void Clear() { items_.clear(); }
  void Add(const Record& item) { items_.push_back(item); }
  void Add(Record&& item) { items_.push_back(std::move(item)); }
  // Fills item with a copy of record index, or with an empty record for an index outside
  // 0 .. Count() - 1.
  void Get(int32_t index, Record& item) const {
    item = InRange(index) ? items_[static_cast<size_t>(index)] : Record();
  }
  Record Get(int32_t index) const {
    Record item;
    Get(index, item);
    return item;
  }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }

 protected:
  bool InRange(int32_t index) const { return index >= 0 && index < Count(); }
  std::vector<Record> items_;
};

// "Register", "BDE Register", "UnInstall Register", "UserScript Register": count key Regs,
// prefix Reg; an item's keys are read in the order Key, ValueName, ValueDataType, ValueData.
class TRegItems : public TItemList<TRegItem> {
 public:
  bool Load(const TIniFile& script, const std::string& section);
};

// "Last Running": count key Runs, prefix Run. CmdShow defaults to 1 (a normal window).
class TRunItems : public TItemList<TRunItem> {
 public:
  bool Load(const TIniFile& script, const std::string& section);
};

// "Program Manager": count key Items, prefix Item, and the group's name (GroupName,
// default "<AppTitle>", a macro text).
class TGroupItems : public TItemList<TGroupItem> {
 public:
  void Clear() {
    TItemList::Clear();
    groupName_.clear();
  }
  bool Load(const TIniFile& script, const std::string& section);

  const std::string& GroupName() const { return groupName_; }
  void SetGroupName(const std::string& name) { groupName_ = name; }

 private:
  std::string groupName_;
};

// "ShortCuts": count key Items, prefix Item.
class TShortCutItems : public TItemList<TShortCutItem> {
 public:
  bool Load(const TIniFile& script, const std::string& section);
};

// "Associate": count key Items, prefix Item.
class TAssociateItems : public TItemList<TAssociateItem> {
 public:
  bool Load(const TIniFile& script, const std::string& section);
};

// The rules that decide which file sections are installed and how much room they need, on
// records of the "Sections" list (TSectionItems applies them to its own).
//
// Recomputes Selected of every section. setupType: 0 every section, 1 required sections
// only, 2 custom (required, chosen, or every section when customList), other values none.
// The database-engine section (Type 8) is selected exactly when installBDE.
void SelectSections(std::vector<TSectionItem>& sections, uint8_t setupType, bool installBDE,
                    bool customList);
// Sum of DiskSize over the selected sections, plus 64 (a signed 32-bit sum).
int32_t RequiredSpace(const std::vector<TSectionItem>& sections);
// DiskSize of every section: its files rounded to clusters of the drive of folder (the
// installation folder), measured with geometry. The package counts its sections in one
// byte: section n is the n-th record.
void UpdateDiskSizes(std::vector<TSectionItem>& sections, const std::string& package,
                     const std::string& folder, TDriveGeometry geometry);

// "Sections": the file sections, count key Items, prefix Item, with the rules above.
class TSectionItems : public TItemList<TSectionItem> {
 public:
  bool Load(const TIniFile& script, const std::string& section);

  // Replaces record index by a copy of item; false, changing nothing, for a bad index.
  bool Put(int32_t index, const TSectionItem& item);

  // Every record, in order.
  const std::vector<TSectionItem>& Records() const { return items_; }

  // The rules above on this list's records.
  void SelectSections(uint8_t setupType, bool installBDE, bool customList) {
    ::SelectSections(items_, setupType, installBDE, customList);
  }
  int32_t RequiredSpace() const { return ::RequiredSpace(items_); }
  void UpdateDiskSizes(const std::string& package, const std::string& folder,
                       TDriveGeometry geometry) {
    ::UpdateDiskSizes(items_, package, folder, geometry);
  }
};
