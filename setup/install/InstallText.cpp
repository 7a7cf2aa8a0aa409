// Text sections: after copying, every line of such a file is macro-expanded and the file is
// saved again with CR LF line breaks.
//
// The whole file is held in memory (text sections are small configuration files). Lines
// are split at CR LF, CR or LF; a line break at the very end does not start another line,
// and every saved line, the last included, ends with CR LF.
#include <cstdio>
#include <memory>

#include "setup/base/Error.h"
#include "setup/install/Install.h"

namespace {

struct TFileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool ExpandTextFile(const std::string& path,
                    const std::function<std::string(const std::string&)>& expand) {
  std::string text;
  {
    TFile in(std::fopen(path.c_str(), "rb"));
    if (!in) throw TSetupError("The file " + path + " cannot be read.");
    char buffer[16384];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) text.append(buffer, got);
    if (std::ferror(in.get())) throw TSetupError("The file " + path + " cannot be read.");
  }
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.empty()) return false;
  std::string out;
  for (const std::string& line : lines) {
    out += expand ? expand(line) : line;
    out += "\r\n";
  }
  TFile f(std::fopen(path.c_str(), "wb"));
  if (!f) throw TSetupError("The file " + path + " cannot be written.");
  const bool ok = std::fwrite(out.data(), 1, out.size(), f.get()) == out.size();
  if (std::fclose(f.release()) != 0 || !ok)
    throw TSetupError("The file " + path + " cannot be written (is the disk full?).");
  return true;
}
