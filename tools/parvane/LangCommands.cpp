// parvane lang build | list: makes a language library from a language table and icons, and
// prints one back in the table's own format (docs/language.md).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/parvane/Commands.h"
#include "tools/parvane/LangLibrary.h"
#include "tools/parvane/SfxBuild.h"  // ReadWholeFile, Cp1250ToUtf8

namespace parvane {
namespace {

// Reports a failed status on stderr with the tool's prefix and returns the exit code 1, which the
// command callbacks store.
int Fail(const ToolStatus& status) {
  std::fprintf(stderr, "parvane: %s\n", status.message.c_str());
  return 1;
}

// LANGUAGE=FILE.ico, LANGUAGE a number from 1 (at most three digits); false for anything else.
bool ParseIconArgument(const std::string& text, LangIconArgument* icon) {
  // The digits before '=' must number one to three and a path must follow. So "2=flag.ico" passes,
  // while "=x.ico", "1234=x.ico" and "2=" fail. Three digits also keep std::stoi far from
  // overflow.
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0 || eq > 3 || eq + 1 == text.size()) return false;
  const std::string number = text.substr(0, eq);
  if (number.find_first_not_of("0123456789") != std::string::npos) return false;
  icon->language = std::stoi(number);
  icon->path = text.substr(eq + 1);
  // Leading zeros pass here ("02=x" gives 2), but "0=x" fails because languages count from 1.
  return icon->language >= 1;
}

// Turns the --icon texts into language/path pairs and leaves reading, building and writing to
// MakeLangLibraryFile. The result is 0, or 1 from Fail.
int LangBuild(const std::string& table, const std::vector<std::string>& icon_texts,
              PeMachine machine, const std::string& out_path) {
  std::vector<LangIconArgument> icons;
  for (const std::string& text : icon_texts) {
    LangIconArgument icon;
    ParseIconArgument(text, &icon);  // the option's validator has accepted it
    icons.push_back(icon);
  }
  const ToolStatus status = MakeLangLibraryFile(table, icons, machine, out_path);
  return status.ok ? 0 : Fail(status);
}

int LangList(const std::string& path) {
  std::vector<uint8_t> image;
  LangLibraryContents c;
  const SfxStatus read = ReadWholeFile(path, &image);
  // A failed read becomes a ToolStatus, so both kinds of failure leave through Fail.
  const ToolStatus status = read.ok() ? ReadLangLibrary(image, &c) : ToolStatus::Error(read.error);
  if (!status.ok) return Fail(status);
  std::printf("# %s: %s library\n", path.c_str(), c.machine == PeMachine::kX64 ? "x64" : "x86");
  std::printf("# languages (string 1): %s\n", Cp1250ToUtf8(c.languageCount).c_str());
  std::printf("# entries (string 2): %s; strings present: %zu\n",
              Cp1250ToUtf8(c.entryCount).c_str(), c.entries.size());
  // Entry k is string k + 3 in the library. Strings that do not parse as
  // language;section;number;text are printed as comments under that string number, including the
  // empty strings that stand for missing ids.
  for (size_t k = 0; k < c.entries.size(); ++k) {
    LangEntry e;
    if (ParseLangEntryString(c.entries[k], &e))
      std::printf("%d\t%d\t%d\t%s\n", e.language, e.section, e.number, Cp1250ToUtf8(e.text).c_str());
    else
      std::printf("# string %zu is not an entry: %s\n", k + 3, Cp1250ToUtf8(c.entries[k]).c_str());
  }
  // Each icon line lists the size and bit count of every image its group names, and marks a group
  // whose images are not all in the library.
  for (const LangLibraryIcon& icon : c.icons) {
    std::printf("# icon %s:", Cp1250ToUtf8(icon.name).c_str());
    for (size_t i = 0; i < icon.rows.size(); ++i) {
      const IconImage& m = icon.rows[i].image;
      std::printf("%s %ux%u %u bits", i ? "," : "", m.width, m.height, m.bitCount);
    }
    std::printf("%s\n", icon.complete ? "" : " (images missing)");
  }
  return 0;
}

// Both subcommands bind these fields: first is the table or the library, second the output. lang
// requires exactly one subcommand, so only one set of bindings is ever filled.
struct LangArgs {
  std::string first;
  std::string second;
  std::vector<std::string> icons;
  std::string machine = "x86";
};

}  // namespace

void AddLangCommands(CLI::App& app, int* exit_code) {
  CLI::App* lang = app.add_subcommand("lang", "language libraries: the texts and icons of setup's windows (docs/language.md)");
  lang->require_subcommand(1);
  // Held by shared_ptr so the bound fields, and the copies the callbacks capture, stay alive after
  // this function returns.
  auto args = std::make_shared<LangArgs>();

  CLI::App* build = lang->add_subcommand("build", "make a language library from a text table");
  build->add_option("TEXTS", args->first, "the text table (docs/language.md)")->required();
  build->add_option("OUT.dll", args->second, "the library to write")->required();
  // The validator runs ParseIconArgument on each value and returns an empty string to accept it,
  // which is why LangBuild can parse again without checking.
  build->add_option("--icon", args->icons, "a language's icon, LANGUAGE=FILE.ico (repeatable)")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(CLI::Validator(
          [](std::string& text) {
            LangIconArgument icon;
            return ParseIconArgument(text, &icon)
                       ? std::string()
                       : "takes LANGUAGE=FILE.ico (LANGUAGE a number from 1), not '" + text + "'";
          },
          "LANGUAGE=FILE.ico"));
  build->add_option("--machine", args->machine, "the machine the library is for (default x86)")
      ->check(CLI::IsMember({"x86", "x64"}));
  build->callback([args, exit_code] {
    *exit_code = LangBuild(args->first, args->icons,
                           args->machine == "x64" ? PeMachine::kX64 : PeMachine::kX86, args->second);
  });

  CLI::App* list = lang->add_subcommand("list", "print the texts and icons of a language library");
  list->add_option("LIBRARY.dll", args->first, "the language library")->required();
  list->callback([args, exit_code] { *exit_code = LangList(args->first); });
}

}  // namespace parvane
