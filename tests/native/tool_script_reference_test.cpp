// docs/script.md describes every section and key setup's loader reads: the keys are collected
// from the loader itself (a traced run over an empty script), so a key added to the loader
// fails this test until the reference has it. Each section has its heading "## [Section]",
// and each of its keys (plain keys, count keys and list fields) appears in backquotes in that
// heading's part of the reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tools/parvane/ProjectCheck.h"

namespace {

using namespace parvane;

std::string Reference() {
  const char* source = std::getenv("PARVANE_SOURCE");
  if (source == nullptr) return "";
  std::ifstream in(std::string(source) + "/docs/script.md", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The part of the reference under "## [section]", up to the next "## ".
std::string Part(const std::string& reference, const std::string& section) {
  const std::string heading = "\n## [" + section + "]\n";
  const size_t at = reference.find(heading);
  if (at == std::string::npos) return "";
  const size_t end = reference.find("\n## ", at + heading.size());
  return reference.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(ScriptReference, TheLoaderReadsWhatItAlwaysRead) {
  // A few keys of every kind, so that the collection itself cannot come back empty.
  const std::vector<ScriptKey> keys = ScriptKeys();
  std::set<std::string> seen;
  for (const ScriptKey& k : keys) seen.insert(k.section + "/" + k.item_prefix + k.key + "/" + k.kind);
  for (const char* key : {"Parvane/Title/text", "Parvane/GroundType/byte", "Parvane/ViewTitle/switch",
                          "Dialogs/Setup_Complete/switch", "Sections/ItemType/byte", "Sections/Items/integer",
                          "Register/RegValueData/text", "Last Running/RunCmdShow/integer",
                          "Program Manager/GroupName/text", "Parvane/RegisterUninstaller/switch"})
    EXPECT_TRUE(seen.count(key)) << key;
  std::set<std::string> sections;
  for (const ScriptKey& k : keys) sections.insert(k.section);
  EXPECT_EQ(sections.size(), 11u);
}

TEST(ScriptReference, DescribesEverySectionAndKeyTheLoaderReads) {
  const std::string reference = Reference();
  if (reference.empty()) GTEST_SKIP() << "PARVANE_SOURCE is not set";
  for (const ScriptKey& k : ScriptKeys()) {
    const std::string part = Part(reference, k.section);
    ASSERT_FALSE(part.empty()) << "docs/script.md has no heading \"## [" << k.section << "]\"";
    EXPECT_NE(part.find("`" + k.key + "`"), std::string::npos)
        << "docs/script.md does not describe " << k.key << " of [" << k.section << "]";
    if (!k.count_key.empty()) {
      EXPECT_NE(part.find("`" + k.count_key + "`"), std::string::npos)
          << "docs/script.md does not describe the count " << k.count_key << " of [" << k.section << "]";
    }
  }
}

}  // namespace
