// parvane pak check SCRIPT.iss PACKAGE.pak: setup's start-up checks of a script and its
// package, with the same messages setup shows (its line breaks printed as new lines).
#include <cstdio>
#include <string>
#include <vector>

#include "setup/script/LoadReport.h"
#include "setup/script/Setup.h"
#include "tools/parvane/Command.h"

#ifndef _WIN32
#include <iconv.h>
#endif

namespace {

bool Exists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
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
  iconv_t cd = iconv_open("UTF-8", "CP1250");
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out(text.size() * 3 + 1, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* to = &out[0];
  size_t outLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return text;
  out.resize(out.size() - outLeft);
  return out;
#endif
}

void PrintMessage(const std::string& text) {
  std::string out = ForTerminal(text);
  for (char& c : out)
    if (c == '\r') c = '\n';
  std::fprintf(stderr, "%s\n", out.c_str());
}

int Check(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: parvane pak check SCRIPT.iss PACKAGE.pak\n");
    return 2;
  }
  const std::string& script = args[0];
  const std::string& package = args[1];
  for (const std::string& path : {script, package}) {
    if (!Exists(path)) {
      PrintMessage(FileNotFoundMessage(path));
      return 1;
    }
  }
  TSetup setup;
  try {
    setup.LoadSetup(script, package);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  uint8_t flags = setup.Params.LoadFlags;
  if (flags != 0) {
    PrintMessage(LoadFlagsMessage(flags, script, package));
    return 1;
  }
  std::printf("ok: %s and %s belong together (%d sections)\n", script.c_str(), package.c_str(),
              static_cast<int>(setup.Sections.Count()));
  return 0;
}

}  // namespace

PARVANE_COMMAND("pak", "check", "SCRIPT.iss PACKAGE.pak   run setup's start-up checks on a script and its package", Check);
