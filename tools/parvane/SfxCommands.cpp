// parvane sfx create | info: builds a self-extracting archive from the extractor stub and a
// ZIP archive, and prints the header of one back.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "extractor/core/SfxHeader.h"
#include "tools/parvane/Commands.h"
#include "tools/parvane/FileIo.h"
#include "tools/parvane/SfxBuild.h"
#include "tools/parvane/VolumeSplit.h"

namespace parvane {
namespace {

// Pairs one on/off option of `sfx create` with the header flag bit it sets. `sfx info` prints the
// same name without its leading "--" (name + 2) when the bit is set.
struct FlagOption {
  const char* name;
  uint32_t bit;
  const char* help;
};

// AddSfxCommands registers one flag callback per entry, which ORs the bit into
// CreateArgs::flag_bits, and SfxInfo lists every entry whose bit is set. An entry added here
// therefore shows up in both commands.
const FlagOption kFlags[] = {
    {"--temp-folder", sfx::kFlagTempFolder, "unpack into a new temporary sub-folder of the destination"},
    {"--fixed-folder", sfx::kFlagFixedFolder, "the main dialog shows the folder read-only"},
    {"--delete-temp", sfx::kFlagDeleteTemp, "with --temp-folder: delete the temporary sub-folder at the end"},
    {"--auto-start", sfx::kFlagAutoStart, "start unpacking as soon as the main dialog is shown"},
    {"--summary", sfx::kFlagSummary, "show the summary message after unpacking"},
    {"--silent", sfx::kFlagSilent, "unpack without the main dialog"},
    {"--overwrite", sfx::kFlagOverwrite, "overwrite existing files without asking (also protected ones)"},
    {"--numbered", sfx::kFlagNumbered, "with --volumes: numbered volume files (data01.zip, ...) beside OUT.exe"},
};

// Printed by `sfx info` for the bits that --volumes and --volume-sizes set.
const FlagOption kVolumeFlag = {"--volumes", sfx::kFlagVolumes, ""};

// Maps a --base name to the base-folder kind value kept in the header flags, inside
// sfx::kBaseKindMask.
struct BaseKind {
  const char* name;
  uint32_t value;
};
// SfxCreate looks entries up by name and SfxInfo by value; in SfxInfo a kind that matches no entry
// prints as "current", its default.
const BaseKind kBaseKinds[] = {
    {"temp", sfx::kBaseTemp},         {"windows", sfx::kBaseWindows}, {"system", sfx::kBaseSystem},
    {"registry", sfx::kBaseRegistry}, {"env", sfx::kBaseEnv},         {"current", sfx::kBaseCurrent},
};

// Both spellings of a root map to the same value, the number of the matching Windows predefined
// registry key, which is what goes into SfxSettings::registry_root.
const struct {
  const char* name;
  uint32_t value;
} kRoots[] = {
    {"HKCR", 0x80000000}, {"HKEY_CLASSES_ROOT", 0x80000000},
    {"HKCU", 0x80000001}, {"HKEY_CURRENT_USER", 0x80000001},
    {"HKLM", 0x80000002}, {"HKEY_LOCAL_MACHINE", 0x80000002},
    {"HKU", 0x80000003},  {"HKEY_USERS", 0x80000003},
};

// strtoull with base 0 reads decimal, 0x-hex and leading-zero octal, so "0x24" gives 36 and "010"
// gives 8. Any text left over, as in "12k", fails because end does not stop on the terminator, and
// values above 32 bits are refused.
bool ParseNumber(const std::string& text, uint32_t* value) {
  // Without this check an empty string would be accepted as 0, since strtoull would stop at once
  // on the terminator.
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (*end || v > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

// Usage errors exit with 2, so a script can tell them from the 1 returned for read, build and
// write failures.
int Usage(const std::string& what) {
  std::fprintf(stderr, "parvane sfx create: %s (see docs/sfx.md)\n", what.c_str());
  return 2;
}

// What `sfx create` was given, before it is checked.
struct CreateArgs {
  // The text options write straight into this. flags, question_style, registry_root and the cut
  // base_value are filled in later by SfxCreate from the raw fields below.
  SfxSettings settings;
  std::string stub_path, zip_path, out_path;
  // Matches SfxSettings' default flags, kBaseTemp, so leaving out --base changes nothing.
  std::string base = "temp";
  std::string question_style;  // a number, or empty
  std::string flags;           // a number, or empty
  uint32_t flag_bits = 0;      // from the flag options
  std::string volume_size;     // --volumes: a size, or empty
  std::string volume_sizes;    // --volume-sizes: sizes separated by commas, or empty
};

// The volume sizes of --volume-sizes A,B,... followed by --volumes SIZE (which then stands
// for every further volume); false with the text that is not a size.
bool VolumeSizes(const CreateArgs& a, std::vector<uint64_t>* sizes, std::string* bad) {
  std::string list = a.volume_sizes;
  // The loop only runs for a non-empty list. Because at may equal list.size(), a trailing comma
  // yields an empty last piece, and ParseVolumeSize decides on it. For example, "100k,2M" gives
  // "100k", then at = 5 gives "2M", then at = 8 ends the loop.
  for (size_t at = 0; !list.empty() && at <= list.size();) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    std::string one = list.substr(at, comma - at);
    uint64_t size = 0;
    if (!ParseVolumeSize(one, &size)) {
      *bad = one;
      return false;
    }
    sizes->push_back(size);
    at = comma + 1;
  }
  // With only --volumes the result is that single size; with neither option it stays empty, which
  // SfxCreate reads as "no volume set".
  if (!a.volume_size.empty()) {
    uint64_t size = 0;
    if (!ParseVolumeSize(a.volume_size, &size)) {
      *bad = a.volume_size;
      return false;
    }
    sizes->push_back(size);
  }
  return true;
}

// The default archive name of a volume set: OUT's name with the extension .zip.
std::string DefaultArchiveName(const std::string& out_path) {
  // Keeps what follows the last slash or backslash, for example "dist/setup.exe" gives
  // "setup.exe".
  std::string name = out_path.substr(out_path.find_last_of("/\\") == std::string::npos
                                         ? 0
                                         : out_path.find_last_of("/\\") + 1);
  size_t dot = name.rfind('.');
  // Only the last extension is replaced: "setup.exe" gives "setup.zip" and "a.b.exe" gives
  // "a.b.zip". A name whose only dot is its first character keeps it, so ".exe" gives ".exe.zip".
  return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".zip";
}

// Builds the program and every volume in memory, then works out the volume paths, refuses a path
// equal to OUT, and makes missing folders. All files are handed to WriteFilesAtomic together, so
// nothing is renamed into place unless every file was written.
int WriteVolumeSet(const CreateArgs& a, const std::vector<uint8_t>& stub, const std::vector<uint8_t>& zip,
                   const std::vector<uint64_t>& sizes) {
  const SfxSettings& s = a.settings;
  std::vector<uint8_t> out;
  VolumeSet set;
  std::vector<std::string> paths;
  SfxStatus st = BuildSfxVolumes(stub, zip, s, sizes, &out, &set);
  // One path per built volume; paths[i] belongs to set.volumes[i], and the pairing below relies on
  // that.
  if (st.ok())
    st = VolumeFilePaths(a.out_path, s.archive_name, (s.flags & sfx::kFlagNumbered) != 0, set.volumes.size(),
                         &paths);
  // Holds pointers into out and set, which live until this function returns, after
  // WriteFilesAtomic.
  std::vector<std::pair<std::string, const std::vector<uint8_t>*>> files;
  if (st.ok()) {
    files.push_back({a.out_path, &out});
    for (size_t i = 0; i < paths.size(); ++i) {
      // Compares the normalized spellings only, without touching the disk. Once st holds the
      // error, every later step is skipped.
      if (FsPath(paths[i]).lexically_normal() == FsPath(a.out_path).lexically_normal())
        st = SfxStatus{"volume file " + paths[i] + " would replace the self-extracting file"};
      files.push_back({paths[i], &set.volumes[i]});
    }
  }
  for (size_t i = 0; st.ok() && i < paths.size(); ++i) {
    // The disk folders of an unnumbered set are made as needed.
    std::error_code ec;
    std::filesystem::path folder = FsPath(paths[i]).parent_path();
    // create_directory makes only the last level; if its parent is missing too, ec is set and the
    // build stops with that message.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      std::filesystem::create_directory(folder, ec);
      if (ec) st = SfxStatus{"cannot create the folder " + PathText(folder) + ": " + ec.message()};
    }
  }
  if (st.ok()) st = WriteFilesAtomic(files);
  if (!st.ok()) {
    std::fprintf(stderr, "parvane sfx create: %s\n", st.error.c_str());
    return 1;
  }
  // The count is the number of volume files; the program file is printed first and is not part of
  // the count.
  std::printf("%s: %zu volumes\n", a.out_path.c_str(), paths.size());
  for (const std::string& p : paths) std::printf("  %s\n", p.c_str());
  return 0;
}

// All usage errors (exit 2) are found before any file is read. Files are read and written only
// after the settings are complete.
int SfxCreate(CreateArgs& a) {
  SfxSettings& s = a.settings;
  uint32_t base_kind = 0;
  bool known = false;
  // No break: the names are distinct, so at most one entry matches.
  for (const BaseKind& k : kBaseKinds)
    if (a.base == k.name) {
      base_kind = k.value;
      known = true;
    }
  if (!known) return Usage("unknown base-folder kind: " + a.base);
  if (!a.question_style.empty() && !ParseNumber(a.question_style, &s.question_style))
    return Usage("not a number: " + a.question_style);
  uint32_t extra_flags = 0;
  if (!a.flags.empty() && !ParseNumber(a.flags, &extra_flags)) return Usage("not a number: " + a.flags);
  // The base-kind bits are cleared from both --flags and the flag options, then set from --base,
  // so --flags cannot choose the base kind.
  s.flags = ((extra_flags | a.flag_bits) & ~sfx::kBaseKindMask) | base_kind;
  std::vector<uint64_t> sizes;
  std::string bad;
  if (!VolumeSizes(a, &sizes, &bad))
    return Usage("not a volume size: \"" + bad + "\" (a number of bytes up to 4 GiB - 1, optionally with k or M)");
  // A volume flag given through --flags alone is refused, because a volume set needs at least one
  // size.
  if (sizes.empty() && (s.flags & sfx::kFlagVolumes))
    return Usage("the volume flag (0x80) needs --volumes SIZE or --volume-sizes A,B,...");
  if (sizes.empty() && (a.flag_bits & sfx::kFlagNumbered))
    return Usage("--numbered needs --volumes SIZE or --volume-sizes A,B,...");
  // Giving any size turns the volume flag on by itself, so --flags is not needed for it.
  if (!sizes.empty()) {
    s.flags |= sfx::kFlagVolumes;
    if (s.archive_name.empty()) s.archive_name = DefaultArchiveName(a.out_path);
  }
  if (base_kind == sfx::kBaseRegistry) {
    // --base-value ROOT\key\path with --registry-value NAME
    size_t cut = s.base_value.find('\\');
    std::string root = s.base_value.substr(0, cut);
    known = false;
    for (const auto& r : kRoots)
      if (root == r.name) {
        s.registry_root = r.value;
        known = true;
      }
    if (!known || cut == std::string::npos)
      return Usage("--base registry needs --base-value ROOT\\key\\path (ROOT: HKCR, HKCU, HKLM, HKU)");
    s.base_value = s.base_value.substr(cut + 1);
  } else if (base_kind == sfx::kBaseEnv && s.base_value.empty()) {
    return Usage("--base env needs --base-value VARIABLE");
  }

  std::vector<uint8_t> stub, zip, out;
  SfxStatus st = ReadWholeFile(a.stub_path, &stub);
  if (st.ok()) st = ReadWholeFile(a.zip_path, &zip);
  // Volume sets leave here; WriteVolumeSet reports its own errors and prints its own summary.
  if (st.ok() && !sizes.empty()) return WriteVolumeSet(a, stub, zip, sizes);
  if (st.ok()) st = BuildSfx(stub, zip, s, &out);
  if (st.ok()) st = WriteFileAtomic(a.out_path, out);
  if (!st.ok()) {
    std::fprintf(stderr, "parvane sfx create: %s\n", st.error.c_str());
    return 1;
  }
  return 0;
}

// Reads the header with ReadSfx, so a file ReadSfx refuses exits with 1 and prints nothing on
// stdout.
int SfxInfo(const std::string& path) {
  std::vector<uint8_t> file;
  SfxSettings s;
  uint32_t at = 0, size = 0, eocd = 0;
  SfxStatus st = ReadWholeFile(path, &file);
  if (st.ok()) st = ReadSfx(file, &s, &at, &size, &eocd);
  if (!st.ok()) {
    std::fprintf(stderr, "parvane sfx info: %s\n", st.error.c_str());
    return 1;
  }
  std::printf("header offset: %u\nheader size: %u\nflags: 0x%04X\n", at, size, s.flags);
  // The volume bit is printed first and separately because kFlags has no option for it; --volumes
  // and --volume-sizes set it.
  if (s.flags & kVolumeFlag.bit) std::printf("  %s\n", kVolumeFlag.name + 2);
  for (const FlagOption& f : kFlags)
    if (s.flags & f.bit) std::printf("  %s\n", f.name + 2);
  // Only the masked bits are the base kind; the other bits were listed above.
  const uint32_t base_kind = s.flags & sfx::kBaseKindMask;
  const char* kind = "current";
  for (const BaseKind& k : kBaseKinds)
    if (base_kind == k.value) kind = k.name;
  std::printf("base folder: %s (0x%04X)\n", kind, base_kind);
  if (base_kind == sfx::kBaseRegistry)
    std::printf("base registry: 0x%08X\\%s value \"%s\"\n", s.registry_root, s.base_value.c_str(),
                s.registry_value.c_str());
  else if (base_kind == sfx::kBaseEnv)
    std::printf("base variable: %s\n", s.base_value.c_str());
  std::printf("end record offset: %u\n", eocd);
  std::printf("title: %s\n", s.title.c_str());
  std::printf("description: %s\n", s.description.c_str());
  std::printf("subfolder: %s\n", s.sub_folder.c_str());
  std::printf("about: %s\n", s.about.c_str());
  std::printf("start caption: %s\n", s.start_caption.c_str());
  std::printf("archive name: %s\n", s.archive_name.c_str());
  // The caption and text are shown only when a question is set.
  if (s.question_style == sfx::kNoQuestion) std::printf("question: none\n");
  else
    std::printf("question style: 0x%08X\nquestion caption: %s\nquestion text: %s\n", s.question_style,
                s.question_caption.c_str(), s.question_text.c_str());
  std::printf("wait process: %s\n", s.wait_process.c_str());
  std::printf("command: %s\n", s.command.c_str());
  return 0;
}

}  // namespace

// The option targets point into *a and *path. The callbacks hold these shared pointers, so the
// targets stay alive as long as the app does. exit_code must also outlive parsing, because the
// callbacks write through it.
void AddSfxCommands(CLI::App& app, int* exit_code) {
  CLI::App* sfx_group = app.add_subcommand("sfx", "self-extracting archives: the extractor, its header and a ZIP archive (docs/sfx.md)");
  // Exactly one of create and info must be given.
  sfx_group->require_subcommand(1);

  auto a = std::make_shared<CreateArgs>();
  SfxSettings& s = a->settings;
  CLI::App* create = sfx_group->add_subcommand("create", "build a self-extracting archive");
  create->add_option("--stub", a->stub_path, "the extractor program (a stripped extractor.exe)")
      ->required()->type_name("EXTRACTOR.exe");
  create->add_option("--zip", a->zip_path, "the ZIP archive to append")->required()->type_name("ARCHIVE.zip");
  create->add_option("--out", a->out_path, "the self-extracting file to write")->required()->type_name("OUT.exe");
  // Each entry binds an option to a string field of the settings. An option that is not given
  // leaves the field's default, such as the title.
  const struct {
    const char* name;
    std::string* target;
    const char* type;
    const char* help;
  } texts[] = {
      {"--title", &s.title, "TEXT", "caption of the program's windows and messages"},
      {"--description", &s.description, "TEXT", "description shown in the main dialog"},
      {"--subfolder", &s.sub_folder, "PATH", "sub-folder joined to the base folder"},
      {"--about", &s.about, "TEXT", "text of the main dialog's about section"},
      {"--start-caption", &s.start_caption, "TEXT", "caption of the main dialog's start button"},
      {"--archive-name", &s.archive_name, "NAME", "file name of the first volume beside the program"},
      {"--base-value", &s.base_value, "VALUE", "registry key (ROOT\\key\\path) or variable of the base folder"},
      {"--registry-value", &s.registry_value, "NAME", "with --base registry: the value's name"},
      {"--question-caption", &s.question_caption, "TEXT", "caption of the start-up question"},
      {"--question-text", &s.question_text, "TEXT", "text of the start-up question"},
      {"--wait-process", &s.wait_process, "NAME", "executable name of a process to wait for after the command"},
      {"--command", &s.command, "\"PROGRAM ARGS\"", "command to run after unpacking"},
  };
  for (const auto& t : texts) create->add_option(t.name, *t.target, t.help)->type_name(t.type);
  create->add_option("--base", a->base, "base folder: temp (default), windows, system, registry, env, current")
      ->type_name("KIND");
  create->add_option("--question-style", a->question_style,
                     "message-box style of the start-up question (e.g. 0x24); default none")
      ->type_name("N");
  create->add_option("--flags", a->flags, "any other header flag bits, as a number")->type_name("N");
  create->add_option("--volumes", a->volume_size,
                     "volume set: split the archive into volume files of at most SIZE bytes (k, M: KiB, MiB)")
      ->type_name("SIZE");
  create->add_option("--volume-sizes", a->volume_sizes,
                     "volume set: the most bytes of volumes 1, 2, ... (the last size, or --volumes, for the rest)")
      ->type_name("A,B,...");
  // bit is copied into the lambda, and the lambda shares ownership of a.
  for (const FlagOption& f : kFlags) {
    const uint32_t bit = f.bit;
    create->add_flag_callback(f.name, [a, bit] { a->flag_bits |= bit; }, f.help);
  }
  // Runs only when `create` was parsed; SfxCreate then checks what CLI11 could not.
  create->callback([a, exit_code] { *exit_code = SfxCreate(*a); });

  auto path = std::make_shared<std::string>();
  CLI::App* info = sfx_group->add_subcommand("info", "print the header of a self-extracting archive");
  info->add_option("OUT.exe", *path, "the self-extracting file")->required();
  info->callback([path, exit_code] { *exit_code = SfxInfo(*path); });
}

}  // namespace parvane
