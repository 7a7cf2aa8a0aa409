// Language libraries (Language.dll): a language table and icons written as a resource-only
// library, and read back.
//
// What the library holds, as setup reads it:
//   string 1         the number of languages, in decimal
//   string 2         the number of entries, in decimal
//   string k + 2     entry k (k from 1), "language;section;number;text", in table order
//   icon NAME        for each language given an icon: NAME is the language's text (0, 2),
//                    upper-cased as the system upper-cases the name setup asks for
// Strings are stored as UTF-16 converted from Windows-1250, so a program that reads them
// through the ANSI functions under the Windows-1250 code page gets the table's bytes back.
// Every resource has the neutral language.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/parvane/IconFile.h"
#include "tools/parvane/LangTable.h"
#include "tools/parvane/ToolStatus.h"
#include "tools/parvane/PeResource.h"

namespace parvane {

struct LangIconSource {
  int language = 0;                // whose text (0, 2) names the icon
  std::string origin;              // file name, for messages
  std::vector<uint8_t> iconFile;   // the .ico file's bytes
};

// The library's image. Fails when an icon's language is not in the table or has no text
// (0, 2), when one language is given two icons, when two icons would get the same name,
// and on icon files that cannot be read.
ToolStatus BuildLangLibrary(const LangTable& table, const std::vector<LangIconSource>& icons,
                            PeMachine machine, std::vector<uint8_t>* image);

// The resource name of an icon named by a Windows-1250 text.
std::u16string IconResourceName(const std::string& text1250);

struct LangLibraryIcon {
  std::string name;               // Windows-1250
  std::vector<GroupIconRow> rows; // the images its group names
  bool complete = true;           // every image the group names is present
};

struct LangLibraryContents {
  PeMachine machine = PeMachine::kX86;
  std::string languageCount;   // string 1 as it stands (Windows-1250)
  std::string entryCount;      // string 2 as it stands
  std::vector<std::string> entries;  // strings 3, 4, ... up to the last one present
  std::vector<LangLibraryIcon> icons;
};

// Reads what setup reads from a library. Strings the code page cannot hold come back as '?'.
ToolStatus ReadLangLibrary(const std::vector<uint8_t>& image, LangLibraryContents* contents);

// The whole of `parvane lang build`: reads the table and the icon files ("LANG=FILE"
// arguments resolved by the caller), builds the library and writes it to outPath through a
// temporary name, so on any error nothing is written and an existing file stays as it was.
struct LangIconArgument {
  int language = 0;
  std::string path;
};
ToolStatus MakeLangLibraryFile(const std::string& tablePath, const std::vector<LangIconArgument>& icons,
                               PeMachine machine, const std::string& outPath);

}  // namespace parvane
