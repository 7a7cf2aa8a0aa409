// Opening the uninstall log of a large installation: every action after the file copy (the
// registry entries, the program group, the shortcuts, the associations, the uninstaller's
// texts) opens the log, adds a few keys to a section of its own and closes it. The log then
// holds two lines for each installed file; opening must cost time linear in its size and
// not much more than reading it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "setup/log/UninstallLog.h"

namespace {

// A log as the file installation leaves it after installing `files` files.
std::string MakeLog(int64_t files) {
  const std::string path = "setup_log_open_bench.lst";
  std::remove(path.c_str());
  TUninstallLog log(path);
  log.WriteString("UnParvane", "Title", "Bench");
  log.WriteInteger("UnDir", "UnDirs", 0);
  for (int64_t n = 1; n <= files; ++n) {
    const std::string key = "UnFile" + std::to_string(n);
    log.WriteStrings("UnSections", {{key + "Path", "C:\\Program Files\\Bench\\d" +
                                                       std::to_string(n / 100) + "\\f" +
                                                       std::to_string(n) + ".bin"},
                                    {key + "BackUp", ""}});
  }
  log.WriteInteger("UnSections", "UnFiles", files);
  return path;
}

void BM_OpenAndAddOneKey(benchmark::State& state) {
  const std::string path = MakeLog(state.range(0));
  int n = 0;
  for (auto _ : state) {
    TUninstallLog log(path);
    log.WriteString("UnParvane", "Dialog" + std::to_string(++n % 42 + 1), "text");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  std::remove(path.c_str());
}
BENCHMARK(BM_OpenAndAddOneKey)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
