// Portable pieces of the file installation: the folder chain,
// aside and backup names, version numbers and the size text.
//
// Nothing here touches the file system; InstallFiles_win.cpp does that with these results.
#include <climits>
#include <cstdio>

#include "setup/install/Install.h"

std::vector<std::string> FolderChainSteps(const std::string& folder) {
  // The root is never created: "C:" of C:\A, "\\server\share" of a network path.
  std::string cur;
  size_t pos = 0;
  if (folder.size() >= 2 && folder[0] == '\\' && folder[1] == '\\') {
    size_t server = folder.find('\\', 2);
    size_t share = server == std::string::npos ? std::string::npos : folder.find('\\', server + 1);
    pos = share == std::string::npos ? folder.size() : share;
  } else if (folder.size() >= 2 && folder[1] == ':') {
    pos = 2;
  }
  cur = folder.substr(0, pos);
  if (pos < folder.size() && folder[pos] == '\\') cur += '\\';
  // Each component, parents first; empty components (a doubled or final backslash) add
  // nothing.
  std::vector<std::string> steps;
  while (pos < folder.size()) {
    size_t next = folder.find('\\', pos);
    if (next == std::string::npos) next = folder.size();
    if (next > pos) {
      if (!cur.empty() && cur.back() != '\\' && cur.back() != ':') cur += '\\';
      cur.append(folder, pos, next - pos);
      steps.push_back(cur);
    }
    pos = next + 1;
  }
  return steps;
}

std::string AsideName(const std::string& folder, const std::string& name, unsigned n) {
  if (n == 0) return folder + "\\IVI_" + name;
  return folder + "\\IVI" + std::to_string(n) + "_" + name;
}

std::string StagingName(const std::string& folder, const std::string& name) {
  return folder + "\\~IVI_" + name;
}

std::string BackupName(const std::string& folder, const std::string& name, unsigned n) {
  if (n == 0) return folder + "\\" + name;
  return folder + "\\BU" + std::to_string(n) + "_" + name;
}

namespace {

// A signed decimal number that fits 32 bits, else 0.
int32_t ToInt32(const std::string& s) {
  if (s.empty()) return 0;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
    if (v > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(v);
}

}  // namespace

void ParseVersionNumbers(const std::string& text, int32_t numbers[4]) {
  // Commas become full stops; anything but full stops and digits is dropped.
  std::string t;
  for (char c : text) {
    if (c == ',') c = '.';
    if (c == '.' || (c >= '0' && c <= '9')) t += c;
  }
  for (int i = 0; i < 4; ++i) {
    size_t dot = t.find('.');
    std::string part;
    if (dot != std::string::npos) {
      part = t.substr(0, dot);
      t.erase(0, dot + 1);
    } else {
      part = t;
      t.clear();
    }
    numbers[i] = ToInt32(part);
  }
}

std::string TranslationName(const std::string& bytes) {
  if (bytes.size() != 4) return std::string();
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int i : {1, 0, 3, 2}) {
    const auto b = static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool VersionGreater(const int32_t a[4], const int32_t b[4]) {
  for (int i = 0; i < 4; ++i) {
    if (a[i] != b[i]) return a[i] > b[i];
  }
  return false;
}

namespace {

std::string Grouped(uint64_t v, char thousands) {
  std::string digits = std::to_string(v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0 && thousands != 0) out += thousands;
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string FormatSizeText(int64_t value, bool inKB, char thousands, char decimal) {
  if (value < 1) return inKB ? "0 KB" : "0 B";
  if (!inKB && value <= 1024) return Grouped(static_cast<uint64_t>(value), thousands) + " B";
  // In tenths: the whole part plus the fraction's tenths rounded half to even.
  uint64_t whole = static_cast<uint64_t>(value);
  uint64_t tenth = 0;
  if (!inKB) {
    whole = static_cast<uint64_t>(value) / 1024;
    const uint64_t num = (static_cast<uint64_t>(value) % 1024) * 10;
    tenth = num / 1024;
    const uint64_t rem = num % 1024;
    if (rem * 2 > 1024 || (rem * 2 == 1024 && (tenth & 1) != 0)) ++tenth;
    if (tenth == 10) {
      ++whole;
      tenth = 0;
    }
  }
  std::string out = whole == 0 ? std::string() : Grouped(whole, thousands);
  out += decimal;
  out += static_cast<char>('0' + tenth);
  return out + " KB";
}
