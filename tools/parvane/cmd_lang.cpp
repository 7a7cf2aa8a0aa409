// parvane lang build / list: makes a language library from a language table and icons,
// and prints one back in the table's own format.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/parvane/Command.h"
#include "tools/parvane/LangLibrary.h"
#include "tools/parvane/SfxBuild.h"  // ReadWholeFile, Cp1250ToUtf8

namespace {

// Usage mistakes exit with 2, while a failure of the work itself exits with 1.
int Usage(const char* command, const std::string& what) {
  std::fprintf(stderr, "parvane lang %s: %s (see docs/language.md)\n", command, what.c_str());
  return 2;
}

int Build(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::vector<LangIconArgument> icons;
  PeMachine machine = PeMachine::kX86;
  // Options and file names may come in any order; file names are collected in the order given.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--icon" || a == "--machine") {
      if (i + 1 >= args.size()) return Usage("build", a + " needs a value");
      // The value is consumed here, so the loop does not see it again.
      const std::string& v = args[++i];
      if (a == "--machine") {
        if (v == "x86") machine = PeMachine::kX86;
        else if (v == "x64") machine = PeMachine::kX64;
        else return Usage("build", "--machine is x86 or x64, not '" + v + "'");
        continue;
      }
      size_t eq = v.find('=');
      // With no '=', number is empty and the value is refused below.
      std::string number = v.substr(0, eq == std::string::npos ? 0 : eq);
      LangIconArgument icon;
      // Three digits at most keep std::stoi in range; eq + 1 == v.size() refuses an empty file
      // after the '='.
      if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos ||
          eq + 1 == v.size())
        return Usage("build", "--icon takes LANGUAGE=FILE.ico (LANGUAGE a number from 1), not '" + v + "'");
      icon.language = std::stoi(number);
      icon.path = v.substr(eq + 1);
      icons.push_back(icon);
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("build", "unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return Usage("build", "give the text table and the library to write");
  // The first file is the text table to read and the second is the library to write.
  ToolStatus st = MakeLangLibraryFile(files[0], icons, machine, files[1]);
  if (!st.ok) {
    std::fprintf(stderr, "parvane lang build: %s\n", st.message.c_str());
    return 1;
  }
  return 0;
}

// The library's texts are Windows-1250 and are converted to UTF-8 for printing.
std::string Utf8(const std::string& text1250) { return parvane::Cp1250ToUtf8(text1250); }

int List(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage("list", "give one language library");
  std::vector<uint8_t> image;
  LangLibraryContents c;
  parvane::SfxStatus read = parvane::ReadWholeFile(args[0], &image);
  // A read failure is turned into a ToolStatus so that both failures share one message path.
  ToolStatus st = read.ok() ? ReadLangLibrary(image, &c) : ToolStatus::Error(read.error);
  if (!st.ok) {
    std::fprintf(stderr, "parvane lang list: %s\n", st.message.c_str());
    return 1;
  }
  std::printf("# %s: %s library\n", args[0].c_str(), c.machine == PeMachine::kX64 ? "x64" : "x86");
  std::printf("# languages (string 1): %s\n", Utf8(c.languageCount).c_str());
  // The first number is the count the library states, and the second is the number of entry
  // strings found; they are printed side by side and may differ.
  std::printf("# entries (string 2): %s; strings present: %zu\n", Utf8(c.entryCount).c_str(), c.entries.size());
  for (size_t k = 0; k < c.entries.size(); ++k) {
    LangEntry e;
    // Entry strings start at string 3, after the two count strings, so a string that does not
    // parse is reported as k + 3.
    if (ParseLangEntryString(c.entries[k], &e))
      std::printf("%d\t%d\t%d\t%s\n", e.language, e.section, e.number, Utf8(e.text).c_str());
    else
      std::printf("# string %zu is not an entry: %s\n", k + 3, Utf8(c.entries[k]).c_str());
  }
  for (const LangLibraryIcon& icon : c.icons) {
    std::printf("# icon %s:", Utf8(icon.name).c_str());
    for (size_t i = 0; i < icon.rows.size(); ++i) {
      const IconImage& m = icon.rows[i].image;
      // All images of one icon go on one line, separated by commas.
      std::printf("%s %ux%u %u bits", i ? "," : "", m.width, m.height, m.bitCount);
    }
    std::printf("%s\n", icon.complete ? "" : " (images missing)");
  }
  return 0;
}

}  // namespace

PARVANE_COMMAND("lang", "build",
                "TEXTS OUT.dll [--icon LANGUAGE=FILE.ico ...] [--machine x86|x64]   make a "
                "language library from a text table",
                Build);
PARVANE_COMMAND("lang", "list", "LIBRARY.dll   print the texts and icons of a language library", List);
