/*
 * Builds the start-up error text by walking kFlagTexts in order; each set defect bit adds its
 * English line, its Czech line and then one or both file names, all joined by bare carriage
 * returns.
 */
#include "setup/script/LoadReport.h"

namespace {

struct TFlagText {
  uint8_t bit;
  const char* english;
  const char* czech;
};

// Order matters: the box lists the defects in this order.
constexpr TFlagText kFlagTexts[] = {
    {kLoadBadIdentifier, "File identifier corrupt:", "Špatný identifikátor souboru:"},
    {kLoadHeadUnreadable, "File head can't loaded:", "Nemohu načíst hlavičku souboru:"},
    {kLoadBadChecksum, "File head not correct:", "Poškozena hlavička souboru:"},
    {kLoadBadVersion, "File version incorrect:", "Neodpovídá verze souboru:"},
    {kLoadNotCompatible, "Files not compatible:", "Neodpovídá slučitelnost souborů:"},
};

}  // namespace

std::string LoadFlagsMessage(uint8_t flags, const std::string& scriptFile,
                             const std::string& packageFile) {
  std::string text;
  for (const TFlagText& f : kFlagTexts) {
    if (!(flags & f.bit)) continue;
    text += f.english;
    text += '\r';
    text += f.czech;
    // Only the incompatibility block names both the script and the package. Every other block
    // names only the package and ends with an empty line. Bit 128 has no entry, so it adds no
    // text.
    if (f.bit == kLoadNotCompatible) {
      // Always the last block: both files, no line break after them.
      text += '\r' + scriptFile + '\r' + packageFile;
    } else {
      text += '\r' + packageFile + "\r\r";
    }
  }
  return text;
}

std::string FileNotFoundMessage(const std::string& path) { return "File not found:\r\r" + path; }
