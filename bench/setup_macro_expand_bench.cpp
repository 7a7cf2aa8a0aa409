// Macro expansion speed: a script value (the common case, run hundreds of times per
// installation) and a large text file of a macro-expanded section, where every line holds
// macros. Expansion must stay linear in the text, also for a self-naming value.
#include <benchmark/benchmark.h>

#include <string>

#include "setup/script/Macros.h"

namespace {

TExpander Values() {
  TExpander x;
  x.Set(TMacro::InstallDir, "C:\\Program Files\\Example");
  x.Set(TMacro::WinDir, "C:\\WINDOWS");
  x.Set(TMacro::AppTitle, "Example <AppTitle>");  // names itself
  x.Set(TMacro::SHDesktop, "C:\\Documents and Settings\\user\\Desktop");
  return x;
}

void BM_ExpandScriptValue(benchmark::State& state) {
  const TExpander x = Values();
  const std::string value = "<InstallDir>\\Bin\\<AppTitle>.exe";
  for (auto _ : state) benchmark::DoNotOptimize(x.Expand(value));
}
BENCHMARK(BM_ExpandScriptValue);

void BM_ExpandTextFile(benchmark::State& state) {
  const TExpander x = Values();
  std::string text;
  while (text.size() < static_cast<size_t>(state.range(0)))
    text += "Path=<InstallDir>\\data;<WinDir>\\system\r\nTitle=<AppTitle> on <SHDesktop>\r\nplain line\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(x.Expand(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ExpandTextFile)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
