// install_bench_driver PACKAGE DESTDIR: installs every section of a package into
// DESTDIR\s<N> through InstallSections (folders, log, per-file extraction, version checks,
// backups) with a main window that answers the progress and conflict messages, and prints
// how long the installation itself took. Used by bench/install_bench.sh.
// install_bench_driver --copy SRCDIR DESTDIR: copies a folder tree with CopyFileA, the
// platform's own copy, as the reference for what file creation costs on this platform.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "setup/app/RunState_win.h"
#include "setup/install/Install_win.h"
#include "setup/package/Package.h"
#include "setup/script/Macros_win.h"
#include "setup/log/UninstallLog.h"

namespace {

// The main window's part: progress is not shown, every version question installs the new file.
class QuietView : public TInstallView {
 public:
  void CopyProgressed(const TDeCompress&) override {}
  int AskConflict(const TVersionConflict&) override { return 2; }
};

double Seconds() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(f.QuadPart);
}

int64_t CopyTree(const std::string& src, const std::string& dst) {
  CreateDirectoryA(dst.c_str(), nullptr);
  int64_t files = 0;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((src + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::string n = fd.cFileName;
    if (n == "." || n == "..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      files += CopyTree(src + "\\" + n, dst + "\\" + n);
    } else if (CopyFileA((src + "\\" + n).c_str(), (dst + "\\" + n).c_str(), TRUE)) {
      ++files;
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--copy") {
    const double t0 = Seconds();
    const int64_t files = CopyTree(argv[2], argv[3]);
    std::printf("copied %lld files in %.3f s\n", static_cast<long long>(files), Seconds() - t0);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "use: install_bench_driver PACKAGE DESTDIR\n");
    return 2;
  }
  const std::string package = argv[1], dest = argv[2];
  QuietView view;
  TCopyProgress copy;

  TPackageHead head;
  ReadPackageHead(package, head);
  if (head.ReadFailed) {
    std::fprintf(stderr, "cannot read %s\n", package.c_str());
    return 1;
  }
  std::vector<TSectionItem> sections;
  int64_t files = 0;
  for (int s = 0; s < head.SectionCount; ++s) {
    const TPackageSection entry = ReadSectionEntry(package, static_cast<uint8_t>(s));
    TSectionItem item;
    item.FilesCount = entry.FilesCount;
    item.Type = entry.Type;
    item.Size = entry.Size;
    item.szDir = "<InstallDir>\\s" + std::to_string(s);
    item.Selected = true;
    files += item.FilesCount;
    sections.push_back(item);
  }
  TInstallEnv env = InstallCallbacks(copy, view);
  env.Expand = [dest](const std::string& text) {
    std::string out = text;
    const std::string name = "<InstallDir>";
    for (size_t p = 0; (p = out.find(name, p)) != std::string::npos; p += dest.size())
      out.replace(p, name.size(), dest);
    return out;
  };
  env.Title = "bench";
  SYSTEMTIME now;
  GetLocalTime(&now);
  now.wMilliseconds = 0;
  env.Start = FromSystemTime(now);
  env.DateText = DateTextOf(env.Start);
  env.TimeText = TimeTextOf(env.Start);

  CreateDirectoryA(dest.c_str(), nullptr);
  LARGE_INTEGER f, t0, t1;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  try {
    InstallSections(sections, env, ChooseUninstallLogName(dest), "UnSections", true, package);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "installation failed: %s\n", e.what());
    return 1;
  }
  QueryPerformanceCounter(&t1);
  std::printf("installed %lld files in %.3f s\n", static_cast<long long>(files),
              double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart));
  return 0;
}
