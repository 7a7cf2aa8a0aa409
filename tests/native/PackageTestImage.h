// Test helpers for the package reader: a package built field by field in memory (stored
// blocks only, so the layout stays readable), written to a scratch file, plus byte-level
// damage helpers (flip a byte, truncate, fix the header checksum).
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pkgtest {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void PutI32(Bytes& b, int64_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}
inline void SetI32(Bytes& b, size_t at, int64_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint64_t(v) >> (8 * i));
}

// Blocks of a file's data as the reader expects them: full 32768-byte stored blocks, then
// a short (perhaps empty) stored block.
inline Bytes StoredBlocks(const Bytes& data) {
  Bytes out;
  size_t at = 0;
  for (;;) {
    const size_t n = std::min<size_t>(32768, data.size() - at);
    PutU16(out, uint32_t(n + 1));  // M
    out.push_back(0x80);           // stored
    out.insert(out.end(), data.begin() + at, data.begin() + at + n);
    at += n;
    if (n < 32768) return out;
  }
}

constexpr int64_t kAuto = INT64_MIN;

struct FileSpec {
  FileSpec(std::string n, Bytes d, Bytes b = {}) : name(std::move(n)), data(std::move(d)), blocks(std::move(b)) {}
  std::string name;
  Bytes data;
  Bytes blocks;             // empty: StoredBlocks(data)
  int64_t offset = kAuto;   // kAuto: where the record is written
  int64_t size = kAuto;     // kAuto: data.size()
};

struct SectionSpec {
  uint8_t type = 0;
  uint8_t instMust = 0;
  uint8_t instInit = 0;
  std::vector<FileSpec> files;
};

inline uint8_t HeadSum(const Bytes& p) {
  uint8_t sum = 0;
  for (int i = 0; i < 55; ++i)
    if (i != 19) sum = uint8_t(sum + p[i]);
  return sum;
}
inline void FixChecksum(Bytes& p) { p[19] = HeadSum(p); }

// The header: "PAK", version, short text, long text, checksum, tool block, section count.
inline Bytes Head(uint8_t sections, const uint8_t version[3] = nullptr) {
  Bytes h = {'P', 'A', 'K'};
  const uint8_t v200[3] = {2, 0, 0};
  const uint8_t* v = version ? version : v200;
  h.insert(h.end(), v, v + 3);
  const char* shortText = "CZE";
  h.insert(h.end(), shortText, shortText + 3);
  const char longText[10] = {'D', 'e', 'm', 'o', ' ', '1', '.', '0', 0, 0};
  h.insert(h.end(), longText, longText + 10);
  h.push_back(0);                // checksum, fixed below
  h.insert(h.end(), 34, 0x11);   // the packing tool's block
  h.push_back(sections);         // N
  FixChecksum(h);
  return h;
}

inline Bytes BuildPackage(std::vector<SectionSpec> sections) {
  Bytes p = Head(uint8_t(sections.size()));
  size_t files = 0;
  for (const SectionSpec& s : sections) {
    PutU16(p, uint32_t(s.files.size()));
    p.push_back(s.type);
    p.push_back(s.instMust);
    p.push_back(s.instInit);
    files += s.files.size();
  }
  const size_t tableAt = p.size();
  p.resize(p.size() + 8 * files, 0);
  size_t index = 0;
  for (SectionSpec& s : sections) {
    for (FileSpec& f : s.files) {
      const int64_t recordAt = int64_t(p.size());
      p.push_back(uint8_t(f.name.size()));
      p.insert(p.end(), f.name.begin(), f.name.end());
      const Bytes blocks = f.blocks.empty() ? StoredBlocks(f.data) : f.blocks;
      p.insert(p.end(), blocks.begin(), blocks.end());
      SetI32(p, tableAt + 8 * index, f.offset != kAuto ? f.offset : recordAt);
      SetI32(p, tableAt + 8 * index + 4, f.size != kAuto ? f.size : int64_t(f.data.size()));
      ++index;
    }
  }
  return p;
}

inline Bytes Pattern(size_t n, uint32_t seed = 1) {
  Bytes b(n);
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = uint8_t(x >> 16);
  }
  return b;
}

// A scratch folder removed (with its files, one level of subfolders) at the end.
class ScratchDir {
 public:
  ScratchDir() {
    char templ[] = "/tmp/pkgtestXXXXXX";
    const char* made = mkdtemp(templ);
    if (made == nullptr) std::abort();
    path_ = made;
  }
  ~ScratchDir() {
    const std::string cmd = "rm -rf '" + path_ + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const Bytes& b) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

inline bool ReadFile(const std::string& path, Bytes& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  out.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return true;
}

inline bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Names of the entries of a folder, sorted ("." and ".." left out).
inline std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pkgtest
