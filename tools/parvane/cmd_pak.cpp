// parvane pak create | list | extract: building, inspecting and unpacking packages.
#include <cinttypes>
#include <cstdio>

#include "tools/parvane/Command.h"
#include "tools/parvane/Manifest.h"
#include "tools/parvane/PakExtract.h"
#include "tools/parvane/PakWriter.h"

namespace {

// A failure of the work prints its message and exits with 1; a wrong argument count exits with 2
// instead.
int Fail(const ToolStatus& status) {
  std::fprintf(stderr, "parvane: %s\n", status.message.c_str());
  return 1;
}

int PakCreate(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: parvane pak create MANIFEST OUT.pak\n");
    return 2;
  }
  Manifest manifest;
  // The manifest must load before anything is written.
  ToolStatus status = LoadManifest(args[0], manifest);
  if (!status.ok) return Fail(status);
  PakStats stats;
  // stats is filled by WritePackage and only printed when it succeeds.
  status = WritePackage(manifest, args[1], &stats);
  if (!status.ok) return Fail(status);
  std::printf("%s: %zu sections, %" PRId64 " files, %" PRId64 " bytes packed into %" PRId64 "\n",
              args[1].c_str(), manifest.sections.size(), stats.files, stats.inputBytes,
              stats.packageBytes);
  return 0;
}

int PakList(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: parvane pak list PKG.pak\n");
    return 2;
  }
  // The listing goes to standard output, and only an error goes to stderr.
  const ToolStatus status = ListPackage(args[0], stdout);
  return status.ok ? 0 : Fail(status);
}

int PakExtract(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: parvane pak extract PKG.pak DESTDIR\n");
    return 2;
  }
  const ToolStatus status = ExtractPackage(args[0], args[1]);
  return status.ok ? 0 : Fail(status);
}

}  // namespace

// Each registration gives the group, the command name, the help line and the handler.
PARVANE_COMMAND("pak", "create", "MANIFEST OUT.pak   compress the files a manifest names into a package",
                PakCreate);
PARVANE_COMMAND("pak", "list", "PKG.pak   show the header, the sections and the files of a package",
                PakList);
PARVANE_COMMAND("pak", "extract",
                "PKG.pak DESTDIR   unpack every file to DESTDIR/<section>/<name>", PakExtract);
