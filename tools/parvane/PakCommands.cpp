// parvane pak create | list | extract | check: building, inspecting and unpacking packages,
// and setup's start-up checks of a script and its package (with the same messages setup
// shows, its line breaks printed as new lines).
#include <CLI/CLI.hpp>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "setup/script/LoadReport.h"
#include "setup/script/Setup.h"
#include "tools/parvane/Commands.h"
#include "tools/parvane/FileIo.h"
#include "tools/parvane/Manifest.h"
#include "tools/parvane/PakExtract.h"
#include "tools/parvane/PakWriter.h"
#include "tools/parvane/ScriptText.h"
#include "tools/parvane/SfxBuild.h"

#ifndef _WIN32
#include <iconv.h>
#endif

namespace parvane {
namespace {

// Prints the failure on stderr with the tool's prefix and returns 1, the exit code every pak
// command gives on failure.
int Fail(const ToolStatus& status) {
  std::fprintf(stderr, "parvane: %s\n", status.message.c_str());
  return 1;
}

// Loads the manifest, then packs it. Either failure stops with its message and exit code 1, so the
// summary line appears only when the package was written.
int PakCreate(const std::string& manifest_path, const std::string& out_path) {
  Manifest manifest;
  ToolStatus status = LoadManifest(manifest_path, manifest);
  if (!status.ok) return Fail(status);
  PakStats stats;
  status = WritePackage(manifest, out_path, &stats);
  if (!status.ok) return Fail(status);
  // The counts come from WritePackage. The last number is the package's full length, including
  // header, section directory and file table.
  std::printf("%s: %zu sections, %" PRId64 " files, %" PRId64 " bytes packed into %" PRId64 "\n",
              out_path.c_str(), manifest.sections.size(), stats.files, stats.input_bytes,
              stats.package_bytes);
  return 0;
}

int PakList(const std::string& package) {
  const ToolStatus status = ListPackage(package, stdout);
  return status.ok ? 0 : Fail(status);
}

int PakExtract(const std::string& package, const std::string& dest_dir) {
  const ToolStatus status = ExtractPackage(package, dest_dir);
  return status.ok ? 0 : Fail(status);
}

// A file counts as present only when it can be opened for reading, so an unreadable file is
// reported as not found as well.
bool Exists(const std::string& path) {
  FILE* f = OpenFile(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The messages are Windows-1250 text, as setup shows them. A Windows console shows them as
// they are; elsewhere they are converted for the UTF-8 terminals of today.
std::string ForTerminal(const std::string& text) {
#ifdef _WIN32
  return text;
#else
  // If the converter cannot be opened, or the conversion below fails, the unconverted text is
  // returned, so the message is still printed.
  iconv_t cd = iconv_open("UTF-8", "CP1250");
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  // A Windows-1250 character becomes at most three UTF-8 bytes, so three times the input plus one
  // is always enough room. For example, a 10-byte message gets a 31-byte buffer, which is then cut
  // to what iconv wrote.
  std::string out(text.size() * 3 + 1, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* to = &out[0];
  size_t out_left = out.size();
  size_t r = iconv(cd, &in, &in_left, &to, &out_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return text;
  out.resize(out.size() - out_left);
  return out;
#endif
}

void PrintMessage(const std::string& text) {
  std::string out = ForTerminal(text);
  // Each carriage return becomes a new line, so the terminal breaks the message where setup breaks
  // it.
  for (char& c : out)
    if (c == '\r') c = '\n';
  std::fprintf(stderr, "%s\n", out.c_str());
}

// Checks in setup's order: both files must exist, then setup loads them, then its load flags must
// be clear. The script is tested first, so when both are missing only the script is reported.
int PakCheck(const std::string& script, const std::string& package) {
  for (const std::string& path : {script, package}) {
    if (!Exists(path)) {
      PrintMessage(FileNotFoundMessage(path));
      return 1;
    }
  }
  TSetup setup;
  try {
    // Setup's loader takes 8-bit names, so the paths are converted first. A load that throws ends
    // the check with the exception's text and exit code 1.
    setup.LoadSetup(SystemAnsiPath(script), SystemAnsiPath(package));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  // Any nonzero flag means a start-up check failed, and LoadFlagsMessage builds the message that
  // is printed for it.
  uint8_t flags = setup.Params.LoadFlags;
  if (flags != 0) {
    PrintMessage(LoadFlagsMessage(flags, script, package));
    return 1;
  }
  std::printf("ok: %s and %s belong together (%d sections)\n", script.c_str(), package.c_str(),
              static_cast<int>(setup.Sections.Count()));
  // setup reads the script as Windows-1250: UTF-8 text would show its letters garbled.
  std::vector<uint8_t> bytes;
  ScriptText text;
  // The encoding warning is advisory: it goes to stderr and leaves the exit code at 0. It is
  // silently skipped when the script cannot be read or decoded.
  if (ReadWholeFile(script, &bytes).ok() &&
      DecodeScript(std::string(bytes.begin(), bytes.end()), script, &text).ok && text.from_utf8)
    std::fprintf(stderr, "%s: warning: the script is UTF-8 text, but setup reads it as Windows-1250 and would "
                 "show its other letters garbled (parvane build converts a project's script)\n", script.c_str());
  return 0;
}

// The words of one pak command: at most two positional arguments.
struct PakArgs {
  std::string first;
  std::string second;
};

}  // namespace

void AddPakCommands(CLI::App& app, int* exit_code) {
  CLI::App* pak = app.add_subcommand("pak", "packages: the compressed files setup installs (docs/pak.md)");
  pak->require_subcommand(1);
  // One argument holder serves all four subcommands, because exactly one of them runs per
  // invocation. Each callback holds a copy of the shared pointer, so the holder outlives this
  // function, and exit_code must stay valid until parsing has run the callback.
  auto args = std::make_shared<PakArgs>();

  CLI::App* create = pak->add_subcommand("create", "compress the files a manifest names into a package");
  create->add_option("MANIFEST", args->first, "the manifest (docs/pak.md)")->required();
  create->add_option("OUT.pak", args->second, "the package to write")->required();
  create->callback([args, exit_code] { *exit_code = PakCreate(args->first, args->second); });

  CLI::App* list = pak->add_subcommand("list", "show the header, the sections and the files of a package");
  list->add_option("PKG.pak", args->first, "the package")->required();
  list->callback([args, exit_code] { *exit_code = PakList(args->first); });

  CLI::App* extract = pak->add_subcommand("extract", "unpack every file to DESTDIR/<section>/<name>");
  extract->add_option("PKG.pak", args->first, "the package")->required();
  extract->add_option("DESTDIR", args->second, "the folder to unpack into")->required();
  extract->callback([args, exit_code] { *exit_code = PakExtract(args->first, args->second); });

  CLI::App* check = pak->add_subcommand("check", "run setup's start-up checks on a script and its package");
  check->add_option("SCRIPT.iss", args->first, "the installation script")->required();
  check->add_option("PACKAGE.pak", args->second, "the package")->required();
  check->callback([args, exit_code] { *exit_code = PakCheck(args->first, args->second); });
}

}  // namespace parvane
