// Registry entries under wine: values and their types read back with the registry API,
// keys created versus existing, and the log's registry sections.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"
#include "setup/base/Error.h"
#include "setup/system/Registry_win.h"
#include "setup/system/RegistryValues.h"
#include "tests/win/setup_system_testutil.h"

namespace {

const char kBase[] = "Software\\ParvaneTest\\Registry";
const std::string kFullBase = std::string("HKEY_CURRENT_USER\\") + kBase;

struct RawValue {
  bool found = false;
  DWORD type = 0;
  std::string bytes;
};

RawValue ReadRaw(HKEY root, const std::string& key, const std::string& name) {
  RawValue v;
  HKEY h = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return v;
  char buffer[512] = {};
  DWORD size = sizeof buffer;
  v.found = RegQueryValueExA(h, name.c_str(), nullptr, &v.type, reinterpret_cast<BYTE*>(buffer), &size) ==
            ERROR_SUCCESS;
  if (v.found) v.bytes.assign(buffer, size);
  RegCloseKey(h);
  return v;
}

uint32_t AsDword(const RawValue& v) {
  uint32_t d = 0;
  if (v.bytes.size() == 4) std::memcpy(&d, v.bytes.data(), 4);
  return d;
}

double AsDouble(const RawValue& v) {
  double d = -12345;
  if (v.bytes.size() == 8) std::memcpy(&d, v.bytes.data(), 8);
  return d;
}

TRegItem Item(const std::string& key, const std::string& name, const std::string& data, uint8_t type) {
  TRegItem item;
  item.Key = key;
  item.ValueName = name;
  item.ValueData = data;
  item.ValueDataType = type;
  return item;
}

class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    systest::DeleteKeyTree(HKEY_CURRENT_USER, kBase);
    // The base's parent is there before every case, whichever case runs first: the chain
    // of keys a case creates starts at the base.
    HKEY parent = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ParvaneTest", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &parent, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(parent);
    log_ = systest::FreshFolder("registry") + "\\DelList.lst";
  }
  void TearDown() override {
    systest::DeleteKeyTree(HKEY_CURRENT_USER, kBase);
    systest::DeleteKeyTree(HKEY_CURRENT_USER, "HKEY_CURRENT_USER");
  }
  std::string log_;
  TExpander macros_;  // what the actions expand with
};

TEST_F(RegistryTest, EveryValueTypeIsStoredAsItsTableSays) {
  const std::string key = kFullBase + "\\Types";
  double date2001 = 0;
  ASSERT_TRUE(EncodeDate(2001, 3, 7, date2001));
  const struct {
    const char* name;
    std::string data;
    uint8_t type;
    DWORD regType;
    std::string text;       // REG_SZ
    uint32_t dword;         // REG_DWORD
    double number;          // REG_BINARY double
  } cases[] = {
      {"Text", "Hello \x8A" "koda", 1, REG_SZ, "Hello \x8A" "koda", 0, 0},
      {"EmptyText", "", 1, REG_SZ, "", 0, 0},
      {"Int", "-42", 2, REG_DWORD, "", static_cast<uint32_t>(-42), 0},
      {"IntBad", "12abc", 2, REG_DWORD, "", 0, 0},
      {"IntEmpty", "", 2, REG_DWORD, "", 0, 0},
      {"Float", "3,25", 3, REG_BINARY, "", 0, 3.25},  // the Czech decimal comma
      {"FloatBad", "x", 3, REG_BINARY, "", 0, 0.0},
      {"BoolTrue", "True", 4, REG_DWORD, "", 1, 0},
      {"BoolOne", "1", 4, REG_DWORD, "", 1, 0},
      {"BoolYes", "yes", 4, REG_DWORD, "", 0, 0},
      {"Date", "7.3.2001", 5, REG_BINARY, "", 0, date2001},
      {"DateBad", "31.2.2001", 5, REG_BINARY, "", 0, 0.0},
      {"Time", "18:00:00", 6, REG_BINARY, "", 0, 0.75},
      {"TimeEmpty", "", 6, REG_BINARY, "", 0, 0.0},
  };
  for (const auto& c : cases) WriteRegItem(Item(key, c.name, c.data, c.type));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawValue v = ReadRaw(HKEY_CURRENT_USER, std::string(kBase) + "\\Types", c.name);
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.type, c.regType);
    if (c.regType == REG_SZ) {
      EXPECT_EQ(std::string(v.bytes.c_str()), c.text);
    }
    if (c.regType == REG_DWORD) {
      EXPECT_EQ(AsDword(v), c.dword);
    }
    if (c.regType == REG_BINARY) {
      EXPECT_EQ(v.bytes.size(), 8u);
      EXPECT_DOUBLE_EQ(AsDouble(v), c.number);
    }
  }
}

TEST_F(RegistryTest, TypeZeroAndUnknownTypesCreateTheKeyOnly) {
  EXPECT_TRUE(WriteRegItem(Item(kFullBase + "\\Only", "V", "1", 0)));
  EXPECT_TRUE(systest::KeyExists(HKEY_CURRENT_USER, std::string(kBase) + "\\Only"));
  EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, std::string(kBase) + "\\Only", "V").found);
  EXPECT_FALSE(WriteRegItem(Item(kFullBase + "\\Only", "W", "1", 7)));
  EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, std::string(kBase) + "\\Only", "W").found);
}

TEST_F(RegistryTest, CreatedVersusExistingAndRootNames) {
  EXPECT_TRUE(WriteRegItem(Item(kFullBase + "\\New", "", "default", 1)));
  EXPECT_FALSE(WriteRegItem(Item(kFullBase + "\\New", "", "again", 1)));  // exists now
  EXPECT_EQ(systest::ReadStringValue(HKEY_CURRENT_USER, std::string(kBase) + "\\New", ""), "again");

  // The prefix test ignores case; the sub-key keeps its own.
  EXPECT_TRUE(WriteRegItem(Item("hkey_current_user\\" + std::string(kBase) + "\\Lower\\MiXed", "v", "1", 1)));
  EXPECT_TRUE(systest::KeyExists(HKEY_CURRENT_USER, std::string(kBase) + "\\Lower\\MiXed"));

  // An unknown HKEY_ root writes under HKEY_CURRENT_USER.
  EXPECT_TRUE(WriteRegItem(Item("HKEY_FOO\\" + std::string(kBase) + "\\Foo", "v", "x", 1)));
  EXPECT_EQ(systest::ReadStringValue(HKEY_CURRENT_USER, std::string(kBase) + "\\Foo", "v"), "x");

  // A key without a backslash is the sub-key itself.
  EXPECT_TRUE(WriteRegItem(Item("HKEY_CURRENT_USER", "v", "y", 1)));
  EXPECT_EQ(systest::ReadStringValue(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "v"), "y");

  // Not a registry key at all: nothing happens.
  EXPECT_FALSE(WriteRegItem(Item(std::string(kBase) + "\\NoRoot", "v", "z", 1)));
  EXPECT_FALSE(systest::KeyExists(HKEY_CURRENT_USER, std::string(kBase) + "\\NoRoot"));
}

TEST_F(RegistryTest, LogListsOnlyTheKeysThisListCreated) {
  macros_.Set(TMacro::AppName, "Product");
  ASSERT_TRUE(WriteRegItem(Item(kFullBase + "\\Existing", "", "", 0)));
  TRegItems list;
  list.Add(Item(kFullBase + "\\Existing", "a", "1", 1));          // existed before
  list.Add(Item(kFullBase + "\\<AppName>", "Path", "C:\\P", 1));  // new, macro expanded
  list.Add(Item(kFullBase + "\\<AppName>", "Count", "3", 2));     // same key again: not logged
  list.Add(Item("Software\\NoRoot", "x", "1", 1));                // skipped
  list.Add(Item(kFullBase + "\\Product\\Sub", "", "", 0));        // new key only
  EXPECT_TRUE(ApplyRegItems(list, macros_, log_, "UnRegs"));

  EXPECT_EQ(systest::LogSection(log_, "UnRegs"),
            "UnRegKeys=2|UnReg1Key=" + kFullBase + "\\Product|UnReg2Key=" + kFullBase + "\\Product\\Sub");
  EXPECT_EQ(systest::ReadStringValue(HKEY_CURRENT_USER, std::string(kBase) + "\\Product", "Path"), "C:\\P");
}

TEST_F(RegistryTest, AListOfExistingKeysLogsZero) {
  ASSERT_TRUE(WriteRegItem(Item(kFullBase + "\\A", "", "", 0)));
  TRegItems list;
  list.Add(Item(kFullBase + "\\A", "v", "1", 1));
  list.Add(Item(kFullBase, "w", "2", 2));
  EXPECT_TRUE(ApplyRegItems(list, macros_, log_, "UnRegsBDE"));
  EXPECT_EQ(systest::LogSection(log_, "UnRegsBDE"), "UnRegKeys=0");
}

TEST_F(RegistryTest, FailedWriteThrowsAfterTheCounterIsWritten) {
  // A key name component longer than the registry allows cannot be created, so its value
  // cannot be written.
  const std::string badKey = kFullBase + "\\" + std::string(300, 'k');
  TRegItems list;
  list.Add(Item(kFullBase + "\\First", "v", "1", 1));
  list.Add(Item(badKey, "Broken", "1", 1));
  list.Add(Item(kFullBase + "\\Never", "v", "1", 1));
  try {
    ApplyRegItems(list, macros_, log_, "UnRegs");
    FAIL() << "no error";
  } catch (const TSetupError& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'Broken'");
  }
  EXPECT_FALSE(systest::KeyExists(HKEY_CURRENT_USER, std::string(kBase) + "\\Never"));
  // The counter has the key made before the error.
  // The key's parent was created with it: the log names it as the chain's top.
  EXPECT_EQ(systest::LogSection(log_, "UnRegs"), "UnRegKeys=1|UnReg1Key=" + kFullBase + "\\First");
  EXPECT_EQ(systest::LogSection(log_, "UnDetails"), "UnRegs.UnReg1Top=" + kFullBase);
}

TEST_F(RegistryTest, AKeyThatCannotBeCreatedCountsAsCreated) {
  const std::string badKey = kFullBase + "\\" + std::string(300, 'k');
  TRegItems list;
  list.Add(Item(badKey, "", "", 0));  // key only: no value to fail on
  EXPECT_TRUE(ApplyRegItems(list, macros_, log_, "UnRegs"));
  EXPECT_EQ(systest::LogSection(log_, "UnRegs"), "UnRegKeys=1|UnReg1Key=" + badKey);
  EXPECT_EQ(systest::LogSection(log_, "UnDetails"), "UnRegs.UnReg1Top=" + kFullBase);
}

}  // namespace
