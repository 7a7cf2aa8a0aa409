// The package reader over an arbitrary file: the header, every section (counts, sizes,
// disk sizes on a made-up drive) and every file (stored name, extraction into a fresh
// temporary folder). Damage must come out as TSetupError; anything written must be a
// plain file directly inside the section's folder.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "setup/package/Package.h"

namespace {

bool FakeDrive(const std::string&, uint32_t& spc, uint32_t& bps) {
  spc = 8;
  bps = 512;
  return true;
}

std::string& WorkDir() {
  static std::string dir = [] {
    // A memory-backed folder when there is one: the reader opens the package many times.
    char templ[] = "/dev/shm/pakfuzzXXXXXX";
    const char* made = mkdtemp(templ);
    if (made == nullptr) std::abort();
    return std::string(made);
  }();
  return dir;
}

void EmptyFolder(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (std::remove((folder + "/" + name).c_str()) != 0) std::abort();  // only plain files expected
  }
  closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string package = WorkDir() + "/fuzz.pak";
  const std::string folder = WorkDir() + "/out";
  mkdir(folder.c_str(), 0700);
  if (std::FILE* f = std::fopen(package.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    std::abort();
  }

  TPackageHead head;
  ReadPackageHead(package, head);
  if (!head.ReadFailed) {
    // Every section is measured; at most 16 files in all are extracted, so that an input
    // with huge counts stays fast.
    int32_t file = 0;
    int extracted = 0;
    for (unsigned s = 0; s < head.SectionCount; ++s) {
      try {
        const TPackageSection item = ReadSectionEntry(package, static_cast<uint8_t>(s));
        SectionDiskSize(package, static_cast<uint8_t>(s), "C:\\", FakeDrive);
        for (int k = 0; k < item.FilesCount && extracted < 16; ++k, ++extracted) {
          const int32_t f = file + k;
          const std::string name = PackedFileName(package, "", f);
          const std::string target = ExtractPackedFile(package, folder, f);
          if (!target.empty() && target != folder + "/" + name) std::abort();
        }
        file += item.FilesCount;
      } catch (const TSetupError&) {
        ++extracted;  // a damaged file counts against the budget too
      }
    }
  }
  EmptyFolder(folder);
  return 0;
}
