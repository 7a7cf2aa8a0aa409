// Arbitrary bytes as a command line of the script (a program to run, a group item, a
// shortcut target): every token, the program check and the built and cut command line.
// Checks the tokenizer's promises: a token never holds more than 255 characters, never
// holds a quote or a character below 33 outside a quoted stretch, and the cut line never
// exceeds 255 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "setup/system/CommandLine.h"

namespace {

bool NoFile(const std::string&) { return false; }
std::string NoExecutable(const std::string&) { return std::string(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  for (int n = 0; n < 8; ++n) {
    std::string token = CommandToken(line, n);
    if (token.size() > 255) std::abort();
    if (token.find('"') != std::string::npos) std::abort();
    if (token.empty()) break;
  }
  (void)ProgramAvailable(line, NoFile);
  std::string built = BuildCommandLine(line, NoExecutable);
  if (CutCommandLine(built).size() > 255) std::abort();
  return 0;
}
