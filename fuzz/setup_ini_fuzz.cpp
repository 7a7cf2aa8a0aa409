// Arbitrary bytes as an installation script: parse, then read what the loader reads
// (sections, keys, integers, Booleans, bytes) and the numbered lists. Checks the reader's
// promises: values never longer than 1023 characters, integers parsed consistently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "setup/script/IniFile.h"
#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"
#include "setup/script/Text1250.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIniFile ini;
  ini.Parse(reinterpret_cast<const char*>(data), size);

  // Names taken from the input itself: the first line's words.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string firstLine = text.substr(0, text.find('\n'));
  const std::string names[] = {"Parvane", "Sections", "S", "", firstLine, UpperCase1250(firstLine)};
  for (const std::string& section : names) {
    for (const std::string& key : ini.ReadSectionKeys(section)) {
      std::string value = ini.ReadString(section, key, "default");
      if (value.size() > kIniValueMax) std::abort();
      int32_t parsed = 0;
      bool ok = TIniFile::ParseInteger(value, parsed);
      int32_t read = ini.ReadInteger(section, key, 12345);
      if (ok ? read != parsed : read != 12345) std::abort();
      if (ini.ReadByte(section, key, 12345 & 0xFF) != static_cast<uint8_t>(static_cast<uint32_t>(read) & 0xFF))
        std::abort();
      (void)ini.ReadBool(section, key, true);
      // Names match in any case; a key without '=' is listed but reads as missing.
      if (ini.ValueExists(section, UpperCase1250(key)) != ini.ValueExists(section, key)) std::abort();
      if (!ini.ValueExists(section, key) && value != "default") std::abort();
    }
    (void)ini.ReadString(section, "Key", "");
  }

  // The list loaders on the same script.
  TSectionItems sections;
  sections.Load(ini, "Sections");
  TRegItems regs;
  regs.Load(ini, "S");
  TGroupItems groups;
  groups.Load(ini, firstLine);
  sections.SelectSections(static_cast<uint8_t>(size), size & 1, size & 2);
  (void)sections.RequiredSpace();

  // Values as macro texts.
  TExpander expander;
  expander.Set(TMacro::AppTitle, ini.ReadString("Parvane", "Title", "<AppTitle>x"));
  (void)expander.Expand(ini.ReadString("Parvane", "szDir", firstLine));
  (void)ResolveRegistryValue(nullptr, firstLine);
  return 0;
}
