// Records of the installation script's numbered list sections (registry entries, programs
// run at the end, program-group items, shortcuts, associations, file sections).
// Plain values: every text is 8-bit Windows-1250 and may still contain macros; the part
// that acts on a record expands them. The list classes that own these records live in
// ItemLists.h.
#pragma once

#include <cstdint>
#include <string>

struct TRegItem {
  std::string Key;            // full key, starting with a root name such as HKEY_LOCAL_MACHINE
  std::string ValueName;      // empty: the key's default value
  std::string ValueData;      // the value as text
  uint8_t ValueDataType = 0;  // 0 key only, 1 text, 2 integer, 3 float, 4 Boolean, 5 date, 6 time
};

struct TRunItem {
  std::string CmdLine;
  int32_t CmdShow = 0;  // the list's Load gives 1 when the key is missing
  bool Wait = false;
  std::string Temp;
};

struct TGroupItem {
  std::string Name;
  std::string Path;
  std::string Temp;
};

struct TShortCutItem {
  std::string Name;
  std::string Path;       // folder the shortcut is created in
  std::string Arguments;
  std::string FileName;   // the program the shortcut starts
  std::string Temp;
};

struct TAssociateItem {
  std::string Ext;
  std::string Key;
  std::string Desc;
  std::string Icon;
  std::string Prg;
  std::string Temp;
};

// Section types.
enum : uint8_t {
  kSectionOrdinary = 0,
  kSectionUninstall = 4,   // hidden; selects the "UnInstall Register" entries
  kSectionDatabase = 8,    // the database-engine section
  kSectionText = 16,       // text files macro-expanded after copying
  kSectionUserScript = 32, // selects the "UserScript Register" entries
};

struct TSectionItem {
  std::string Name;
  std::string szDir;
  std::string InfoLine;
  int32_t FilesCount = 0;
  bool InstMust = false;
  bool InstInit = false;
  int32_t Size = 0;      // sum of the uncompressed sizes of the section's files
  int32_t DiskSize = 0;  // Size rounded to clusters of the installation drive
  uint8_t Type = 0;
  bool Selected = false;
};
