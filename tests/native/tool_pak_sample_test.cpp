// The sample installation set: its manifest packs, and the package agrees with the
// script's [Sections] (one package section an item, same types and file counts), as
// setup's start-up check requires. The build packs a staged copy of samples/ with the built
// program at program/Svatky.exe; so does this test, with a stand-in for the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "setup/package/Package.h"
#include "tests/native/PackageTestImage.h"
#include "tools/parvane/Manifest.h"
#include "tools/parvane/PakExtract.h"
#include "tools/parvane/PakWriter.h"

namespace {

using namespace parvane;

using namespace pkgtest;

// Keys of the [Sections] section of an INI text (names lower-cased).
std::map<std::string, std::string> SectionsKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  bool inSections = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inSections = line == "[Sections]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!inSections || eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    keys[key] = line.substr(eq + 1);
  }
  return keys;
}

TEST(PakSample, PackageMatchesTheScript) {
  const char* source = std::getenv("PARVANE_SOURCE");
  if (source == nullptr) GTEST_SKIP() << "PARVANE_SOURCE is not set";
  const std::string samples = std::string(source) + "/samples";
  ScratchDir dir;
  const std::string stage = dir / "stage";
  std::filesystem::copy(samples, stage, std::filesystem::copy_options::recursive);
  // Stand-ins for the two programs the build puts beside the manifest.
  for (const char* program : {"/program/Svatky.exe", "/program/unsetup.exe"}) WriteFile(stage + program, Bytes{'M', 'Z'});

  Manifest manifest;
  ToolStatus s = LoadManifest(stage + "/setup.manifest", manifest);
  ASSERT_TRUE(s.ok) << s.message;
  const std::string pkg = dir / "setup.pak";
  ASSERT_TRUE((s = WritePackage(manifest, pkg, nullptr)).ok) << s.message;
  ASSERT_TRUE((s = ExtractPackage(pkg, dir / "x")).ok) << s.message;

  Bytes script;
  ASSERT_TRUE(ReadFile(samples + "/setup.iss", script));
  const auto keys = SectionsKeys(std::string(script.begin(), script.end()));
  TPackageHead head;
  ReadPackageHead(pkg, head);
  ASSERT_EQ(std::to_string(head.SectionCount), keys.at("items"));
  bool kinds[256] = {};
  for (unsigned i = 0; i < head.SectionCount; ++i) {
    const TPackageSection item = ReadSectionEntry(pkg, uint8_t(i));
    const std::string n = "item" + std::to_string(i + 1);
    EXPECT_EQ(std::to_string(item.Type), keys.at(n + "type")) << n;
    EXPECT_EQ(std::to_string(item.FilesCount), keys.at(n + "filescount")) << n;
    EXPECT_EQ(item.InstMust ? "1" : "0", keys.at(n + "instmust")) << n;
    EXPECT_EQ(item.InstInit ? "1" : "0", keys.at(n + "instinit")) << n;
    EXPECT_EQ(ListFolder(dir / ("x/" + std::to_string(i))).size(), size_t(item.FilesCount)) << n;
    kinds[item.Type] = true;
  }
  for (int type : {0, 4, 8, 16, 32}) EXPECT_TRUE(kinds[type]) << "no section of type " << type;
}

}  // namespace
