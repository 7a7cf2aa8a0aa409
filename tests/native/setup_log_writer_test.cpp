// The uninstall log writer on a file held in memory: the exact bytes (CR LF, layout,
// order), writing only the changed tail and the rule for a long tail, reopening and
// appending, existing logs read by the one INI rule (duplicates, comments, foreign layout),
// logs that cannot be read or written, and the choice of the log's name.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "setup/log/UninstallLog.h"
#include "setup/script/IniFile.h"
#include "setup_log_support.h"

namespace {

using logtest::MemoryFile;
using logtest::TMemoryDisk;
using logtest::TWrite;

const char kPath[] = "C:\\Prog\\DelList.lst";

TEST(LogWriter, BytesOnDiskAreExact) {
  TMemoryDisk disk;
  {
    TUninstallLog log(kPath, MemoryFile(disk));
    log.WriteString("UnParvane", "Title", "P\xF8\xEDklad");  // Windows-1250 bytes kept
    log.WriteString("UnParvane", "InstallDate", "7.3.2001");
    log.WriteInteger("UnDir", "UnDirs", 0);
    log.WriteInteger("UnSections", "UnFiles", 0);
    log.WriteInteger("UnSectionsBDE", "UnFiles", 0);
    log.WriteString("UnSections", "UnFile1Path", "C:\\P\\a.txt");
    log.WriteString("UnSections", "UnFile1BackUp", "");
    log.WriteInteger("unsections", "UNFILES", 1);  // names match without regard to case
    log.WriteInteger("UnDir", "UnDirs", 12345678901LL);
    log.WriteInteger("UnDir", "Negative", -7);
    EXPECT_EQ(log.Path(), kPath);
  }
  EXPECT_EQ(disk.bytes,
            "[UnParvane]\r\nTitle=P\xF8\xEDklad\r\nInstallDate=7.3.2001\r\n"
            "\r\n[UnDir]\r\nUnDirs=12345678901\r\nNegative=-7\r\n"
            "\r\n[UnSections]\r\nUnFiles=1\r\nUnFile1Path=C:\\P\\a.txt\r\nUnFile1BackUp=\r\n"
            "\r\n[UnSectionsBDE]\r\nUnFiles=0\r\n");
  EXPECT_FALSE(disk.open);
}

// One log built by `before`, then one more operation: what reaches the disk.
struct TailCase {
  const char* what;
  std::function<void(TUninstallLog&)> before;
  std::function<void(TUninstallLog&)> step;
  std::vector<TWrite> writes;  // the writes of the step
  std::string after;           // the whole file after the step
};

void TwoSections(TUninstallLog& log) {
  log.WriteString("A", "k", "1");
  log.WriteString("A", "j", "22");
  log.WriteString("B", "k", "3");
}
const char kTwoSections[] = "[A]\r\nk=1\r\nj=22\r\n\r\n[B]\r\nk=3\r\n";  // 28 bytes; B (from its blank line) at 16

TEST(LogWriter, EveryWritePutsOnlyTheChangedTail) {
  const TailCase cases[] = {
      {"the first key of a new log", [](TUninstallLog&) {},
       [](TUninstallLog& log) { log.WriteString("A", "k", "1"); },
       {{0, "[A]\r\nk=1\r\n"}}, "[A]\r\nk=1\r\n"},
      {"a key appended to the last section", TwoSections,
       [](TUninstallLog& log) { log.WriteString("B", "new", "v"); },
       {{28, "new=v\r\n"}}, std::string(kTwoSections) + "new=v\r\n"},
      {"a new section at the end", TwoSections,
       [](TUninstallLog& log) { log.WriteString("C", "x", ""); },
       {{28, "\r\n[C]\r\nx=\r\n"}}, std::string(kTwoSections) + "\r\n[C]\r\nx=\r\n"},
      {"a key added to an earlier section rewrites from there", TwoSections,
       [](TUninstallLog& log) { log.WriteString("a", "m", "4"); },
       {{16, "m=4\r\n\r\n[B]\r\nk=3\r\n"}}, "[A]\r\nk=1\r\nj=22\r\nm=4\r\n\r\n[B]\r\nk=3\r\n"},
      {"a record of two keys in one write", TwoSections,
       [](TUninstallLog& log) { log.WriteStrings("A", {{"m", "4"}, {"j", "5"}}); },
       {{10, "j=5\r\nm=4\r\n\r\n[B]\r\nk=3\r\n"}}, "[A]\r\nk=1\r\nj=5\r\nm=4\r\n\r\n[B]\r\nk=3\r\n"},
      {"a value changed in place", TwoSections,
       [](TUninstallLog& log) { log.WriteString("A", "J", "5"); },
       {{10, "j=5\r\n\r\n[B]\r\nk=3\r\n"}}, "[A]\r\nk=1\r\nj=5\r\n\r\n[B]\r\nk=3\r\n"},
      {"the same value again writes nothing", TwoSections,
       [](TUninstallLog& log) { log.WriteInteger("A", "j", 22); }, {}, kTwoSections},
      {"an erased first section", TwoSections,
       [](TUninstallLog& log) { log.EraseSection("A"); },
       {{0, "[B]\r\nk=3\r\n"}}, "[B]\r\nk=3\r\n"},
      {"an erased last section", TwoSections,
       [](TUninstallLog& log) { log.EraseSection("b"); },
       {{16, ""}}, "[A]\r\nk=1\r\nj=22\r\n"},
      {"erasing a missing section writes nothing", TwoSections,
       [](TUninstallLog& log) { log.EraseSection("C"); }, {}, kTwoSections},
  };
  for (const TailCase& c : cases) {
    TMemoryDisk disk;
    TUninstallLog log(kPath, MemoryFile(disk));
    c.before(log);
    disk.writes.clear();
    c.step(log);
    EXPECT_EQ(disk.writes, c.writes) << c.what;
    EXPECT_EQ(disk.bytes, c.after) << c.what;
    log.Close();
    EXPECT_EQ(disk.bytes, c.after) << c.what << " (after Close)";
    EXPECT_FALSE(log.Failed()) << c.what;
  }
}

// Reads a log's text with the INI reader into "section/key=value" lines, for comparing
// whole logs.
std::vector<std::string> Entries(const std::string& text) {
  TIniFile ini;
  ini.Parse(text);
  std::vector<std::string> out;
  for (const std::string& section : ini.ReadSectionNames())
    for (const std::string& key : ini.ReadSectionKeys(section))
      out.push_back(section + "/" + key + "=" + ini.ReadString(section, key, "<missing>"));
  return out;
}

// Interleaved writes to an earlier section and the last one, as the file step does with
// UnSections and UnSectionsBDE: the disk holds the whole log after every write.
TEST(LogWriter, CompleteOnDiskAfterEveryWrite) {
  TMemoryDisk disk;
  TUninstallLog log(kPath, MemoryFile(disk));
  std::vector<std::string> front, back;  // expected entries of each section
  auto expected = [&] {
    std::vector<std::string> all = front;
    all.insert(all.end(), back.begin(), back.end());
    return all;
  };
  log.WriteInteger("UnSections", "UnFiles", 0);
  front.push_back("UnSections/UnFiles=0");
  log.WriteInteger("UnSectionsBDE", "UnFiles", 0);
  back.push_back("UnSectionsBDE/UnFiles=0");
  for (int i = 1; i <= 250; ++i) {
    const std::string key = "UnFile" + std::to_string(i) + "Path";
    const std::string value = "C:\\Program\\Soubor " + std::to_string(i);
    if (i % 7 == 0) {
      log.WriteString("UnSectionsBDE", key, value);
      back.push_back("UnSectionsBDE/" + key + "=" + value);
    } else {
      log.WriteString("UnSections", key, value);
      front.push_back("UnSections/" + key + "=" + value);
    }
    ASSERT_EQ(Entries(disk.bytes), expected()) << "after file " << i;
  }
  log.Close();
  EXPECT_FALSE(log.Failed());
}

// A long section behind the one that grows: those writes wait (the disk keeps an older,
// whole text) until Close, and the bytes written stay in proportion to the log's size.
TEST(LogWriter, LongTailWaitsAndCloseWritesEverything) {
  TMemoryDisk disk;
  TUninstallLog log(kPath, MemoryFile(disk));
  log.WriteInteger("Front", "n", 0);
  for (int i = 0; i < 2000; ++i) log.WriteString("Back", "k" + std::to_string(i), std::string(40, 'v'));
  const std::string beforeFront = disk.bytes;
  for (int i = 0; i < 100; ++i) log.WriteString("Front", "f" + std::to_string(i), "x");
  EXPECT_EQ(disk.bytes, beforeFront) << "a write to Front rewrote the long tail";
  log.Close();

  TIniFile ini;
  ini.Parse(disk.bytes);
  EXPECT_EQ(ini.ReadSectionNames(), (std::vector<std::string>{"Front", "Back"}));
  EXPECT_EQ(ini.ReadSectionKeys("Front").size(), 101u);
  EXPECT_EQ(ini.ReadSectionKeys("Back").size(), 2000u);
  EXPECT_EQ(ini.ReadString("Front", "f99", ""), "x");
  size_t written = 0;
  for (const TWrite& w : disk.writes) written += w.bytes.size();
  EXPECT_LT(written, 3 * disk.bytes.size()) << "the tail was rewritten again and again";
}

// Many bytes added in front of a long tail: the tail is rewritten once the added bytes
// pay for it, so the disk does not lag behind for ever.
TEST(LogWriter, LongTailIsWrittenOnceEnoughWasAdded) {
  TMemoryDisk disk;
  TUninstallLog log(kPath, MemoryFile(disk));
  log.WriteInteger("Front", "n", 0);
  for (int i = 0; i < 200; ++i) log.WriteString("Back", "k" + std::to_string(i), std::string(40, 'v'));
  const std::string before = disk.bytes;
  for (int i = 0; i < 20; ++i) log.WriteString("Front", "b" + std::to_string(i), std::string(1000, 'b'));
  EXPECT_GT(before.size(), 4096u);
  TIniFile ini;
  ini.Parse(disk.bytes);
  EXPECT_GT(ini.ReadSectionKeys("Front").size(), 10u) << "the added keys did not reach the disk";
  EXPECT_EQ(ini.ReadSectionKeys("Back").size(), 200u);
}

TEST(LogWriter, ReopeningAppendsWithoutRewriting) {
  TMemoryDisk disk;
  {
    TUninstallLog log(kPath, MemoryFile(disk));
    log.WriteInteger("UnRegs", "UnRegKeys", 0);
    log.WriteString("UnRegs", "UnReg1Key", "HKEY_CURRENT_USER\\Software\\X");
    log.WriteInteger("UnRegs", "UnRegKeys", 1);
  }
  const std::string first = disk.bytes;
  disk.writes.clear();
  {
    TUninstallLog log(kPath, MemoryFile(disk));
    EXPECT_EQ(log.ReadString("UnRegs", "UnReg1Key"), "HKEY_CURRENT_USER\\Software\\X");
    EXPECT_TRUE(log.SectionExists("unregs"));
    log.WriteString("UnGroups", "UnGroupName", "Skupina");
  }
  const std::string added = "\r\n[UnGroups]\r\nUnGroupName=Skupina\r\n";
  EXPECT_EQ(disk.writes, (std::vector<TWrite>{{first.size(), added}}));
  EXPECT_EQ(disk.bytes, first + added);
}

TEST(LogWriter, ErasedSectionComesBackAtTheEnd) {
  TMemoryDisk disk;
  TUninstallLog log(kPath, MemoryFile(disk));
  log.WriteString("A", "k", "1");
  log.WriteString("B", "k", "2");
  log.WriteString("A", "j", "3");
  log.EraseSection("A");
  EXPECT_FALSE(log.SectionExists("A"));
  EXPECT_EQ(log.ReadString("A", "j", "none"), "none");
  log.WriteString("A", "k", "4");
  log.Close();
  EXPECT_EQ(disk.bytes, "[B]\r\nk=2\r\n\r\n[A]\r\nk=4\r\n");
}

// The uninstaller's own section stays behind the sections of fixed layout, also those made
// after it, and also in a log opened again; the text on disk is whole after every write.
TEST(LogWriter, TheUninstallersOwnSectionStaysLast) {
  TMemoryDisk disk;
  {
    TUninstallLog log(kPath, MemoryFile(disk));
    log.WriteInteger("UnRegs", "UnRegKeys", 1);
    log.WriteString("UnDetails", "UnRegs.UnReg1Top", "HKEY_CURRENT_USER\\A");
    log.WriteInteger("UnRegsBDE", "UnRegKeys", 0);
  }
  EXPECT_EQ(disk.bytes,
            "[UnRegs]\r\nUnRegKeys=1\r\n\r\n[UnRegsBDE]\r\nUnRegKeys=0\r\n"
            "\r\n[UnDetails]\r\nUnRegs.UnReg1Top=HKEY_CURRENT_USER\\A\r\n");
  {
    TUninstallLog log(kPath, MemoryFile(disk));
    log.WriteString("UnGroups", "UnGroupName", "G");
    log.WriteString("UnDetails", "UnAssociates.UnItem1Type", "T");
  }
  EXPECT_EQ(disk.bytes,
            "[UnRegs]\r\nUnRegKeys=1\r\n\r\n[UnRegsBDE]\r\nUnRegKeys=0\r\n"
            "\r\n[UnGroups]\r\nUnGroupName=G\r\n"
            "\r\n[UnDetails]\r\nUnRegs.UnReg1Top=HKEY_CURRENT_USER\\A\r\nUnAssociates.UnItem1Type=T\r\n");

  // Made first, it still ends up last.
  TMemoryDisk alone;
  {
    TUninstallLog log(kPath, MemoryFile(alone));
    log.WriteString("UnDetails", "k", "1");
    log.WriteString("UnParvane", "Title", "T");
    EXPECT_EQ(log.ReadString("UnDetails", "k"), "1");
  }
  EXPECT_EQ(alone.bytes, "[UnParvane]\r\nTitle=T\r\n\r\n[UnDetails]\r\nk=1\r\n");
}

// Existing logs with everything the INI rule knows: the writer reads every key as the INI
// reader reads it (first duplicate wins, a key without '=' is missing, quotes dropped).
TEST(LogWriter, ReadsExistingLogsByTheIniRule) {
  const std::string logs[] = {
      "[S]\r\nKey=first\r\nKEY=second\r\n",
      "[S]\r\nKey=1\r\n\r\n[s]\r\nKey=2\r\nOther=3\r\n",
      "[S]\r\n;Key=commented\r\nKey=real\r\n",
      "Key=early\r\n[S]\r\nA=1\r\n",
      "[S]\r\nKey\r\nKey=v\r\n",
      "[S]\nKey = \"quoted\" \nA='x\n",
      "[S]\rKey=cr\r",
      "  [ S ]  trailing\r\n  Key  =  spaced out  \r\n",
      std::string("[S]\r\nKey=ab\0cd\r\nA=\r\n", 20),
      "[S]\r\n[T\r\nKey=1\r\n",
      "garbage \x01\x02\xFF without structure",
  };
  const char* sections[] = {"S", "s", "T", ""};
  const char* keys[] = {"Key", "key", "A", "Other", ";Key", "[T", "garbage \x01\x02\xFF without structure"};
  for (const std::string& text : logs) {
    TMemoryDisk disk = TMemoryDisk::Holding(text);
    TUninstallLog log(kPath, MemoryFile(disk));
    TIniFile ini;
    ini.Parse(text);
    for (const char* section : sections) {
      EXPECT_EQ(log.SectionExists(section), ini.SectionExists(section)) << text << " [" << section << "]";
      for (const char* key : keys) {
        EXPECT_EQ(log.ReadString(section, key, "<missing>"), ini.ReadString(section, key, "<missing>"))
            << text << " [" << section << "] " << key;
      }
    }
    EXPECT_TRUE(disk.writes.empty()) << "reading wrote: " << text;
  }
}

// Writing into an existing log changes the line the readers read and keeps every other.
struct ExistingCase {
  const char* what;
  std::string text;  // the log before
  const char* section;
  const char* key;
  std::string after;  // the log after writing section/key = "new" and closing
};

TEST(LogWriter, WritesIntoExistingLogsKeepEveryLine) {
  const ExistingCase cases[] = {
      {"a duplicate key: the first changes", "[S]\r\nKey=first\r\nKEY=second\r\n", "S", "key",
       "[S]\r\nKey=new\r\nKEY=second\r\n"},
      {"a duplicate section: the first gets the key", "[S]\r\nA=1\r\n\r\n[S]\r\nA=2\r\n", "s", "B",
       "[S]\r\nA=1\r\nB=new\r\n\r\n[S]\r\nA=2\r\n"},
      {"a key without '=' gets its value", "[S]\r\nKey\r\nKey=v\r\n", "S", "Key",
       "[S]\r\nKey=new\r\nKey=v\r\n"},
      {"comments stay, a commented key is not the key", "[S]\r\n;Key=old\r\n", "S", "Key",
       "[S]\r\n;Key=old\r\nKey=new\r\n"},
      {"lines before the first section stay", "stray line\r\nKey=early\r\n[S]\r\n", "S", "Key",
       "stray line\r\nKey=early\r\n\r\n[S]\r\nKey=new\r\n"},
      {"a foreign layout is rewritten in ours", "\n\n[S]\nA = 1 \n\n\n[T] x\n  B=2\n", "T", "C",
       "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\nC=new\r\n"},
      {"the system's layout (no blank line between sections)", "[S]\r\nA=1\r\n[T]\r\nB=2\r\n", "S",
       "A", "[S]\r\nA=new\r\n\r\n[T]\r\nB=2\r\n"},
      {"a file without a final line end", "[S]\r\nA=1", "S", "B", "[S]\r\nA=1\r\nB=new\r\n"},
      {"an empty file", "", "S", "A", "[S]\r\nA=new\r\n"},
  };
  for (const ExistingCase& c : cases) {
    TMemoryDisk disk = TMemoryDisk::Holding(c.text);
    {
      TUninstallLog log(kPath, MemoryFile(disk));
      log.WriteString(c.section, c.key, "new");
      EXPECT_EQ(log.ReadString(c.section, c.key), "new") << c.what;
    }
    EXPECT_EQ(disk.bytes, c.after) << c.what;
    TIniFile ini;
    ini.Parse(disk.bytes);
    EXPECT_EQ(ini.ReadString(c.section, c.key, ""), "new") << c.what;
  }
}

// A section read from the file is searched only once something asks for it; keys added to
// it before and after that are found like the ones it was read with.
TEST(LogWriter, SectionsReadFromTheFileAnswerAfterWrites) {
  TMemoryDisk disk = TMemoryDisk::Holding("[S]\r\nA=1\r\n;B=comment\r\n\r\n[T]\r\nC=2\r\n");
  {
    TUninstallLog log(kPath, MemoryFile(disk));
    log.WriteString("T", "D", "x");   // the first search of T
    log.WriteString("S", "B", "y");   // S was never searched: its comment is not B
    log.WriteString("S", "b", "z");   // B is found now, in any case
    log.WriteString("T", "C", "w");   // an old key of T changes in place
    EXPECT_EQ(log.ReadString("S", "A"), "1");
    EXPECT_EQ(log.ReadString("T", "d"), "x");
  }
  EXPECT_EQ(disk.bytes, "[S]\r\nA=1\r\n;B=comment\r\nB=z\r\n\r\n[T]\r\nC=w\r\nD=x\r\n");
}

TEST(LogWriter, ReadsBackWhatAReaderGets) {
  TMemoryDisk disk;
  TUninstallLog log(kPath, MemoryFile(disk));
  log.WriteString("S", "Padded", "  a  ");
  log.WriteString("S", "Quoted", "\"q\"");
  log.WriteString("S", "Long", std::string(1500, 'v'));
  log.Close();
  TIniFile ini;
  ini.Parse(disk.bytes);
  for (const char* key : {"Padded", "Quoted", "Long"})
    EXPECT_EQ(log.ReadString("S", key), ini.ReadString("S", key, "<missing>")) << key;
  EXPECT_EQ(log.ReadString("S", "Padded"), "a");
}

// Whatever happens, a file that is there but cannot be read is left as it is.
TEST(LogWriter, UnreadableLogIsNeverWrittenOver) {
  TMemoryDisk disk = TMemoryDisk::Holding("[Other]\r\nkey=kept\r\n");
  disk.unreadable = true;
  {
    TUninstallLog log(kPath, MemoryFile(disk));
    log.WriteString("UnParvane", "Title", "T");
    log.EraseSection("Other");
    EXPECT_EQ(log.ReadString("UnParvane", "Title"), "T");  // kept in memory
    log.Close();
    EXPECT_TRUE(log.Failed());
  }
  EXPECT_TRUE(disk.writes.empty());
  EXPECT_EQ(disk.bytes, "[Other]\r\nkey=kept\r\n");
}

TEST(LogWriter, FailedWritesAreRetriedAtClose) {
  TMemoryDisk disk;
  TUninstallLog log(kPath, MemoryFile(disk));
  log.WriteString("A", "k", "1");
  disk.failWrites = true;
  log.WriteString("A", "j", "2");
  log.WriteString("B", "k", "3");
  EXPECT_TRUE(log.Failed());
  EXPECT_EQ(disk.bytes, "[A]\r\nk=1\r\n");  // the older, whole text
  log.Close();
  EXPECT_TRUE(log.Failed());
  disk.failWrites = false;
  log.Close();
  EXPECT_FALSE(log.Failed());
  EXPECT_EQ(disk.bytes, "[A]\r\nk=1\r\nj=2\r\n\r\n[B]\r\nk=3\r\n");
  // The log goes on after a failure that passed.
  log.WriteString("B", "j", "4");
  EXPECT_EQ(disk.bytes, "[A]\r\nk=1\r\nj=2\r\n\r\n[B]\r\nk=3\r\nj=4\r\n");
}

TEST(LogWriter, NothingWrittenCreatesNoFileAndNothingStaysOpen) {
  TMemoryDisk disk;
  { TUninstallLog log(kPath, MemoryFile(disk)); }
  EXPECT_FALSE(disk.exists);
  {
    TUninstallLog log(kPath, MemoryFile(disk));
    log.WriteString("A", "k", "1");
    EXPECT_TRUE(disk.open);
    log.Close();
    EXPECT_FALSE(disk.open);
    log.WriteString("A", "j", "2");  // a write after Close opens the file again
    EXPECT_TRUE(disk.open);
  }
  EXPECT_FALSE(disk.open);
  EXPECT_EQ(disk.bytes, "[A]\r\nk=1\r\nj=2\r\n");
}

TEST(LogName, FirstNameNotTaken) {
  struct Case {
    std::set<std::string> taken;
    std::string expected;
  };
  const std::string dir = "C:\\Prog";
  const Case cases[] = {
      {{}, "C:\\Prog\\DelList.lst"},
      {{"C:\\Prog\\DelList.lst"}, "C:\\Prog\\DelList1.lst"},
      {{"C:\\Prog\\DelList.lst", "C:\\Prog\\DelList1.lst", "C:\\Prog\\DelList2.lst"},
       "C:\\Prog\\DelList3.lst"},
      // A gap is not filled: the first free number after the plain name.
      {{"C:\\Prog\\DelList.lst", "C:\\Prog\\DelList2.lst"}, "C:\\Prog\\DelList1.lst"},
      {{"C:\\Prog\\DelList1.lst"}, "C:\\Prog\\DelList.lst"},
  };
  for (const Case& c : cases) {
    auto taken = [&c](const std::string& name) { return c.taken.count(name) != 0; };
    EXPECT_EQ(ChooseUninstallLogName(dir, taken), c.expected) << c.taken.size();
  }
}

}  // namespace
