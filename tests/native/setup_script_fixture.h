// Helpers for the script tests: a private temporary folder, files written byte by byte, a
// package built field by field, and an in-memory registry.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "setup/script/Macros.h"
#include "setup/script/Text1250.h"

namespace fixture {

// A fresh folder under /tmp, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/parvane-script-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    path_ = made ? made : "/tmp";
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

// One section of a built package.
struct PakSection {
  uint16_t files = 0;
  uint8_t type = 0;
  uint8_t instMust = 0;
  uint8_t instInit = 0;
  std::vector<int32_t> sizes;  // uncompressed size of each file (files entries)
};

// A package header and tables built field by field; the fields a test breaks on purpose
// are public.
struct PakBuilder {
  std::string identifier = "PAK";
  uint8_t version[3] = {2, 0, 0};
  int checksumDelta = 0;     // added to the correct checksum
  int sectionCount = -1;     // -1: the number of sections
  std::vector<PakSection> sections;

  std::string Build() const {
    std::string head(55, '\0');
    for (size_t i = 0; i < 3 && i < identifier.size(); ++i) head[i] = identifier[i];  // 0..2 identifier
    for (int i = 0; i < 3; ++i) head[3 + i] = static_cast<char>(version[i]);         // 3..5 version
    head.replace(6, 3, "abc");                                                         // 6..8 short text
    head.replace(9, 10, "long text.");                                                 // 9..18 long text
    for (int i = 20; i < 54; ++i) head[i] = static_cast<char>(i * 7);                  // 20..53 tool block
    head[54] = static_cast<char>(sectionCount < 0 ? sections.size() : sectionCount);  // 54 section count
    uint8_t sum = 0;
    for (int i = 0; i < 55; ++i)
      if (i != 19) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(head[i]));
    head[19] = static_cast<char>(sum + checksumDelta);                                 // 19 checksum

    std::string out = head;
    for (const PakSection& s : sections) {  // section directory, 5 bytes each
      out += static_cast<char>(s.files & 0xFF);
      out += static_cast<char>(s.files >> 8);
      out += static_cast<char>(s.type);
      out += static_cast<char>(s.instMust);
      out += static_cast<char>(s.instInit);
    }
    // File table: offsets point to a record behind the table ("x", one empty block);
    // only the sizes matter to the directory reads.
    size_t files = 0;
    for (const PakSection& s : sections) files += s.files;
    const uint32_t record = static_cast<uint32_t>(out.size() + 8 * files);
    for (const PakSection& s : sections)
      for (uint16_t k = 0; k < s.files; ++k) {
        Put32(out, record);
        Put32(out, static_cast<uint32_t>(k < s.sizes.size() ? s.sizes[k] : 0));
      }
    out += std::string("\x01x\x01\x00\x00", 5);  // record: name "x", one block of 1 byte
    return out;
  }

  static void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  }
};

// The registry as a map; key paths and value names compare without regard to case.
class FakeRegistry : public TRegistryReader {
 public:
  void Set(TRegRoot root, const std::string& key, const std::string& name, const std::string& value) {
    values_[{root, UpperCase1250(key), UpperCase1250(name)}] = value;
  }
  bool ReadString(TRegRoot root, const std::string& keyPath, const std::string& name,
                  std::string& value) const override {
    ++reads;
    lastRoot = root;
    lastKey = keyPath;
    lastName = name;
    auto found = values_.find({root, UpperCase1250(keyPath), UpperCase1250(name)});
    if (found == values_.end()) return false;
    value = found->second;
    return true;
  }
  mutable int reads = 0;
  mutable TRegRoot lastRoot = TRegRoot::CurrentUser;
  mutable std::string lastKey, lastName;

 private:
  std::map<std::tuple<TRegRoot, std::string, std::string>, std::string> values_;
};

// A fake registry for one test, handed to what reads the registry.
struct MacroScope {
  FakeRegistry registry;
};

}  // namespace fixture
