// parvane sfx create / info: builds a self-extracting archive from the extractor stub and
// a ZIP archive, and prints the header of one back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/parvane/Command.h"
#include "tools/parvane/SfxBuild.h"

namespace {

using parvane::SfxSettings;
using parvane::SfxStatus;

// A switch that takes no value; each one given ORs its bit into the flags.
struct FlagOption {
  const char* name;
  uint32_t bit;
  const char* help;
};

// Every bit here lies below 0x1000, clear of the base-folder kind in bits 12 to 15.
const FlagOption kFlags[] = {
    {"--temp-folder", 0x0001, "unpack into a new temporary sub-folder of the destination"},
    {"--fixed-folder", 0x0002, "the main dialog shows the folder read-only"},
    {"--delete-temp", 0x0004, "with --temp-folder: delete the temporary sub-folder at the end"},
    {"--auto-start", 0x0008, "start unpacking as soon as the main dialog is shown"},
    {"--summary", 0x0010, "show the summary message after unpacking"},
    {"--silent", 0x0020, "unpack without the main dialog"},
    {"--overwrite", 0x0040, "overwrite existing files without asking (also protected ones)"},
    {"--volumes", 0x0080, "volume set: the archive lies in separate volume files"},
    {"--numbered", 0x0100, "numbered volume file names"},
};

struct BaseKind {
  const char* name;
  uint32_t value;
};
// These are values for the 0xF000 nibble of the flags. "current" is 0, which Info also shows when
// no kind matches.
const BaseKind kBaseKinds[] = {
    {"temp", 0x1000}, {"windows", 0x2000}, {"system", 0x3000},
    {"registry", 0x4000}, {"env", 0x5000}, {"current", 0x0000},
};

// The predefined Windows registry root handles, each listed under its short and its long name.
const struct {
  const char* name;
  uint32_t value;
} kRoots[] = {
    {"HKCR", 0x80000000}, {"HKEY_CLASSES_ROOT", 0x80000000},
    {"HKCU", 0x80000001}, {"HKEY_CURRENT_USER", 0x80000001},
    {"HKLM", 0x80000002}, {"HKEY_LOCAL_MACHINE", 0x80000002},
    {"HKU", 0x80000003},  {"HKEY_USERS", 0x80000003},
};

// Base 0 takes decimal, 0x hex and leading-0 octal; trailing text or a value above 32 bits is
// refused.
bool ParseNumber(const std::string& text, uint32_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (*end || v > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

int Usage(const char* what) {
  std::fprintf(stderr, "parvane sfx create: %s (see docs/sfx.md)\n", what);
  return 2;
}

int Create(const std::vector<std::string>& args) {
  SfxSettings s;
  std::string stub_path, zip_path, out_path;
  // Without --base the kind is temp.
  uint32_t base_kind = 0x1000;
  uint32_t extra_flags = 0;
  std::string registry;  // ROOT\key\path for --base registry
  const struct {
    const char* name;
    std::string* target;
  } texts[] = {
      {"--stub", &stub_path},          {"--zip", &zip_path},
      {"--out", &out_path},            {"--title", &s.title},
      {"--description", &s.description}, {"--subfolder", &s.sub_folder},
      {"--about", &s.about},           {"--start-caption", &s.start_caption},
      {"--archive-name", &s.archive_name}, {"--base-value", &s.base_value},
      {"--registry-value", &s.registry_value}, {"--question-caption", &s.question_caption},
      {"--question-text", &s.question_text}, {"--wait-process", &s.wait_process},
      {"--command", &s.command},
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool done = false;
    // There is no break, so the whole table is scanned even after a match.
    for (const FlagOption& f : kFlags)
      if (a == f.name) {
        extra_flags |= f.bit;
        done = true;
      }
    if (done) continue;
    // Every option that is not a switch needs a value, so a final argument that is not a switch
    // fails here.
    if (i + 1 >= args.size()) return Usage(("unknown option or missing value: " + a).c_str());
    const std::string& v = args[i + 1];
    // A repeated text option keeps its last value.
    for (const auto& t : texts)
      if (a == t.name) {
        *t.target = v;
        done = true;
      }
    if (!done && a == "--base") {
      bool known = false;
      for (const BaseKind& k : kBaseKinds)
        if (v == k.name) {
          base_kind = k.value;
          known = true;
        }
      if (!known) return Usage(("unknown base-folder kind: " + v).c_str());
      done = true;
    }
    if (!done && a == "--question-style") {
      if (!ParseNumber(v, &s.question_style)) return Usage(("not a number: " + v).c_str());
      done = true;
    }
    if (!done && a == "--flags") {
      // --flags replaces every bit set so far, and switches after it add to it: "--silent --flags
      // 0" gives 0, while "--flags 0 --silent" gives 0x0020.
      if (!ParseNumber(v, &extra_flags)) return Usage(("not a number: " + v).c_str());
      done = true;
    }
    if (!done) return Usage(("unknown option: " + a).c_str());
    // Skips the value just consumed.
    ++i;
  }
  if (stub_path.empty() || zip_path.empty() || out_path.empty())
    return Usage("--stub, --zip and --out are required");
  // The base-folder nibble always comes from --base: with --flags 0x5021 and no --base, the flags
  // become 0x1021.
  s.flags = (extra_flags & ~0xF000u) | base_kind;
  if (base_kind == 0x4000) {
    // --base-value ROOT\key\path with --registry-value NAME
    size_t cut = s.base_value.find('\\');
    std::string root = s.base_value.substr(0, cut);
    bool known = false;
    for (const auto& r : kRoots)
      if (root == r.name) {
        s.registry_root = r.value;
        known = true;
      }
    // A known root with no backslash after it is refused as well.
    if (!known || cut == std::string::npos)
      return Usage("--base registry needs --base-value ROOT\\key\\path (ROOT: HKCR, HKCU, HKLM, HKU)");
    s.base_value = s.base_value.substr(cut + 1);
  } else if (base_kind == 0x5000 && s.base_value.empty()) {
    return Usage("--base env needs --base-value VARIABLE");
  }

  std::vector<uint8_t> stub, zip, out;
  // Each step runs only if every step before it succeeded, so the first failure is the one
  // reported and nothing is written after a failed build.
  SfxStatus st = parvane::ReadWholeFile(stub_path, &stub);
  if (st.ok()) st = parvane::ReadWholeFile(zip_path, &zip);
  if (st.ok()) st = parvane::BuildSfx(stub, zip, s, &out);
  if (st.ok()) st = parvane::WriteFileAtomic(out_path, out);
  if (!st.ok()) {
    std::fprintf(stderr, "parvane sfx create: %s\n", st.error.c_str());
    return 1;
  }
  return 0;
}

int Info(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "parvane sfx info: give one self-extracting file\n");
    return 2;
  }
  std::vector<uint8_t> file;
  SfxSettings s;
  uint32_t at = 0, size = 0, eocd = 0;
  SfxStatus st = parvane::ReadWholeFile(args[0], &file);
  // ReadSfx fills the settings along with the header offset, the header size and the end record
  // offset.
  if (st.ok()) st = parvane::ReadSfx(file, &s, &at, &size, &eocd);
  if (!st.ok()) {
    std::fprintf(stderr, "parvane sfx info: %s\n", st.error.c_str());
    return 1;
  }
  std::printf("header offset: %u\nheader size: %u\nflags: 0x%04X\n", at, size, s.flags);
  for (const FlagOption& f : kFlags)
    if (s.flags & f.bit) std::printf("  %s\n", f.name + 2);
  const char* kind = "current";
  for (const BaseKind& k : kBaseKinds)
    if ((s.flags & 0xF000) == k.value) kind = k.name;
  std::printf("base folder: %s (0x%04X)\n", kind, s.flags & 0xF000);
  if ((s.flags & 0xF000) == 0x4000)
    std::printf("base registry: 0x%08X\\%s value \"%s\"\n", s.registry_root, s.base_value.c_str(),
                s.registry_value.c_str());
  else if ((s.flags & 0xF000) == 0x5000)
    std::printf("base variable: %s\n", s.base_value.c_str());
  std::printf("end record offset: %u\n", eocd);
  std::printf("title: %s\n", s.title.c_str());
  std::printf("description: %s\n", s.description.c_str());
  std::printf("subfolder: %s\n", s.sub_folder.c_str());
  std::printf("about: %s\n", s.about.c_str());
  std::printf("start caption: %s\n", s.start_caption.c_str());
  std::printf("archive name: %s\n", s.archive_name.c_str());
  // A question style of 0xFFFFFFFF is printed as no question, with neither caption nor text.
  if (s.question_style == 0xFFFFFFFF) std::printf("question: none\n");
  else
    std::printf("question style: 0x%08X\nquestion caption: %s\nquestion text: %s\n", s.question_style,
                s.question_caption.c_str(), s.question_text.c_str());
  std::printf("wait process: %s\n", s.wait_process.c_str());
  std::printf("command: %s\n", s.command.c_str());
  return 0;
}

}  // namespace

// Registered under the group "sfx" with the help line shown by the tool.
PARVANE_COMMAND("sfx", "create",
                "--stub EXTRACTOR.exe --zip ARCHIVE.zip --out OUT.exe [options]   build a "
                "self-extracting archive (options: docs/sfx.md)",
                Create);
PARVANE_COMMAND("sfx", "info", "OUT.exe   print the header of a self-extracting archive", Info);
