// The extractor's worker without any window or Win32 file: archives built in memory, read
// through an in-memory reader, written into an in-memory folder, its questions and reports
// answered by fakes. The same walk runs in the program behind its dialogs.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "extractor/core/Crc32.h"
#include "extractor/core/Messages.h"
#include "extractor/core/Overwrite.h"
#include "extractor/core/Paths.h"
#include "extractor/core/Worker.h"
#include "extractor/core/ZipCrypto.h"
#include "extractor/core/ZipDir.h"
#include "tests/native/extractor_fake_asking.h"

namespace sfx {
namespace {

// ---- archives in memory -------------------------------------------------------------------

struct Member {
  std::string name;
  std::string data;
  uint16_t method = 8;            // 0 stored, 8 deflated, anything else unsupported
  const char* password = nullptr; // traditional encryption with this password
  bool bad_crc = false;           // the directory's CRC is off by one
  size_t cut = 0;                 // compressed bytes dropped from the end
};

void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

std::string Deflate(const std::string& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

uint32_t CrcOf(const std::string& data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// A ZIP archive of the members: local records, the central directory, the end record.
struct Archive {
  std::string bytes;
  uint32_t cd_offset = 0;
  uint32_t cd_size = 0;
  uint32_t entries = 0;
};

Archive Build(const std::vector<Member>& members) {
  Archive a;
  std::string central;
  for (const Member& m : members) {
    const uint32_t crc = CrcOf(m.data) + (m.bad_crc ? 1 : 0);
    std::string body = m.method == 8 ? Deflate(m.data) : m.data;
    if (m.cut) body.resize(body.size() - m.cut);
    uint16_t flags = 0;
    if (m.password) {
      flags |= 1;
      ZipCrypto keys;
      keys.Init(reinterpret_cast<const uint8_t*>(m.password), std::strlen(m.password));
      std::string sealed;
      for (int i = 0; i < 11; ++i) sealed += static_cast<char>(keys.EncryptByte(static_cast<uint8_t>(i * 37)));
      sealed += static_cast<char>(keys.EncryptByte(static_cast<uint8_t>(crc >> 24)));  // check byte
      for (char c : body) sealed += static_cast<char>(keys.EncryptByte(static_cast<uint8_t>(c)));
      body = sealed;
    }
    const uint32_t local = static_cast<uint32_t>(a.bytes.size());
    std::string& l = a.bytes;
    Put32(l, 0x04034B50);
    Put16(l, 20);                  // version needed
    Put16(l, flags);
    Put16(l, m.method);
    Put16(l, 0);                   // time
    Put16(l, 0x5821);              // date: 2024-01-01
    Put32(l, crc);
    Put32(l, static_cast<uint32_t>(body.size()));
    Put32(l, static_cast<uint32_t>(m.data.size()));
    Put16(l, static_cast<uint32_t>(m.name.size()));
    Put16(l, 0);                   // extra
    l += m.name;
    l += body;
    std::string& c = central;
    Put32(c, 0x02014B50);
    Put16(c, 0x0B14);              // made by: host 11 (NTFS), so the name is taken as it is
    Put16(c, 20);
    Put16(c, flags);
    Put16(c, m.method);
    Put16(c, 0);
    Put16(c, 0x5821);
    Put32(c, crc);
    Put32(c, static_cast<uint32_t>(body.size()));
    Put32(c, static_cast<uint32_t>(m.data.size()));
    Put16(c, static_cast<uint32_t>(m.name.size()));
    Put16(c, 0);                   // extra
    Put16(c, 0);                   // comment
    Put16(c, 0);                   // disk
    Put16(c, 0);                   // internal attributes
    Put32(c, m.name.back() == '/' ? 0x10 : 0x20);  // external attributes: folder, archive
    Put32(c, local);
    c += m.name;
    ++a.entries;
  }
  a.cd_offset = static_cast<uint32_t>(a.bytes.size());
  a.cd_size = static_cast<uint32_t>(central.size());
  a.bytes += central;
  std::string& e = a.bytes;
  Put32(e, 0x06054B50);
  Put16(e, 0);
  Put16(e, 0);
  Put16(e, a.entries);
  Put16(e, a.entries);
  Put32(e, a.cd_size);
  Put32(e, a.cd_offset);
  Put16(e, 0);
  return a;
}

// ---- the worker's world in memory ---------------------------------------------------------

// A single archive, whole in memory: nothing follows it.
struct MemoryArchive final : ArchiveReader {
  const Archive* a;
  std::atomic<int>* abort;
  EntryStart Begin(const CdEntry& e, Span* span, uint8_t* check_byte) override {
    EntryData where;
    const uint8_t* view = reinterpret_cast<const uint8_t*>(a->bytes.data());
    const uint32_t size = static_cast<uint32_t>(a->bytes.size());
    if (!LocateEntryData(view, size, e, true, &where)) return EntryStart::kDamaged;
    span->data = view + where.offset;
    span->size = size - where.offset;
    *check_byte = where.check_byte;
    return EntryStart::kOk;
  }
  bool Next(Span*) override {
    abort->store(1);
    return false;
  }
  bool InVolumes() const override { return false; }
};

// A folder in memory: complete files, folders made, and the file being written.
struct MemoryFolder final : OutputFiles {
  std::map<std::string, std::string> files;
  std::vector<std::string> folders;
  std::string writing_path;
  std::string writing;
  bool open = false;
  std::string entered;
  bool closed = false;

  void Enter(const char* destination) override { entered = destination; }
  bool MakeFolders(const char* path) override {
    folders.push_back(path);
    return true;
  }
  bool Create(const char* path, const CdEntry&, uint64_t, const char*) override {
    writing_path = path;
    writing.clear();
    open = true;
    return true;
  }
  bool Write(const uint8_t* data, size_t size) override {
    EXPECT_TRUE(open);
    writing.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  bool Finish(bool complete, uint32_t, const uint64_t*) override {
    EXPECT_TRUE(open);
    open = false;
    if (complete) files[writing_path] = writing;  // an incomplete output leaves nothing
    return complete;
  }
  void Close() override { closed = true; }
  uint64_t EntryTime(uint16_t, uint16_t) override { return 0; }
  bool ToAnsi(const CdEntry&, char*, size_t) override { return true; }
};

// The error reporter's answers: Skip all adds the class, Cancel sets the abort flag.
struct Reports final : WorkerReports {
  struct Seen {
    int message;
    std::string file;
    uint32_t skip_class;
  };
  std::vector<Seen> seen;
  std::deque<ErrorAnswer> answers;  // default: kSkip for a file, a box counts as Cancel
  std::atomic<uint32_t>* flags;
  std::atomic<int>* abort;
  void Report(int message, uint32_t, const char* file, uint32_t skip_class) override {
    if (skip_class && (flags->load() & skip_class)) return;
    seen.push_back({message, file ? file : "", skip_class});
    ErrorAnswer a = ErrorAnswer::kSkip;
    if (!answers.empty()) {
      a = answers.front();
      answers.pop_front();
    }
    if (!file || a == ErrorAnswer::kCancel) abort->store(1);
    else if (a == ErrorAnswer::kSkipAll) flags->fetch_or(skip_class);
  }
};

constexpr char kDestination[] = "C:\\dest";

struct World {
  Archive archive;
  MemoryArchive reader;
  MemoryFolder folder;
  Reports reports;
  FakeAsking asking;
  std::atomic<uint32_t> answers{0};
  std::atomic<int> abort{0};
  char destination[kMaxPath] = {};
  char password[256] = {};
  uint64_t done = 0;
  uint32_t files = 0;
  uint64_t bytes = 0;

  explicit World(const std::vector<Member>& members) : archive(Build(members)) {
    reader.a = &archive;
    reader.abort = &abort;
    reports.flags = &answers;
    reports.abort = &abort;
    std::strcpy(destination, kDestination);
  }

  // The extraction over this world, asking `ask` and writing to `output` (by default the
  // world's own fakes).
  Extraction Make(Asking* ask = nullptr, OutputFiles* output = nullptr) {
    Extraction x;
    x.ask = ask ? ask : &asking;
    x.archive = &reader;
    x.output = output ? output : &folder;
    x.reports = &reports;
    x.answers = &answers;
    x.abort = &abort;
    x.destination = destination;
    x.own_path = "C:\\dl\\setup.exe";
    x.central = reinterpret_cast<const uint8_t*>(archive.bytes.data()) + archive.cd_offset;
    x.central_size = archive.cd_size;
    x.entries = archive.entries;
    x.password = password;
    x.done = &done;
    x.files_extracted = &files;
    x.bytes_extracted = &bytes;
    return x;
  }

  int Run(Asking* ask = nullptr, OutputFiles* output = nullptr) { return ExtractAll(Make(ask, output)); }

  std::string File(const std::string& relative) const {
    auto it = folder.files.find(std::string(kDestination) + "\\" + relative);
    return it == folder.files.end() ? "<none>" : it->second;
  }
};

std::string Text(size_t n, char seed) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(seed + (i * 7 + i / 13) % 23);
  return s;
}

// ---- the cases ----------------------------------------------------------------------------

TEST(ExtractorWorker, UnpacksStoredDeflatedEmptyAndFolderEntries) {
  const std::string big = Text(300000, 'a');  // more than one piece of the stored copy
  World w({{"a.txt", "hello", 0}, {"sub/", "", 0}, {"sub/b.bin", big, 8}, {"sub/c.bin", big, 0},
           {"empty.txt", "", 0}});
  EXPECT_EQ(w.Run(), 0);
  EXPECT_EQ(w.File("a.txt"), "hello");
  EXPECT_EQ(w.File("sub\\b.bin"), big);
  EXPECT_EQ(w.File("sub\\c.bin"), big);
  EXPECT_EQ(w.File("empty.txt"), "");
  EXPECT_EQ(w.folder.folders, std::vector<std::string>{std::string(kDestination) + "\\sub"});
  // Files counted with data only; the empty file and the folder are not.
  EXPECT_EQ(w.files, 3u);
  EXPECT_EQ(w.bytes, 5u + 2 * big.size());
  // Progress: every entry's size + 1, reported at the end of each.
  EXPECT_EQ(w.asking.progress_done, 5u + 2 * big.size() + 5);
  EXPECT_EQ(w.asking.progress, 5u + 2 * big.size());
  EXPECT_EQ(w.asking.seen, (std::vector<std::string>{"name: a.txt", "name: sub\\b.bin", "name: sub\\c.bin",
                                                     "name: empty.txt"}));
  EXPECT_TRUE(w.reports.seen.empty());
  // The destination path is given back as it was; the folder was entered and let go.
  EXPECT_STREQ(w.destination, kDestination);
  EXPECT_EQ(w.folder.entered, kDestination);
  EXPECT_TRUE(w.folder.closed);
}

TEST(ExtractorWorker, DataErrorsLeaveNothingAndSkipAllSilencesTheirClass) {
  const struct {
    const char* what;
    Member bad;
    int message;
    uint32_t skip_class;
  } cases[] = {
      {"CRC mismatch, deflated", {"bad.txt", Text(5000, 'k'), 8, nullptr, true}, kMsgCrc, kSkipData},
      {"CRC mismatch, stored", {"bad.txt", "stored", 0, nullptr, true}, kMsgCrc, kSkipData},
      {"deflate stream cut short", {"bad.txt", Text(5000, 'k'), 8, nullptr, false, 40}, kMsgBadData, kSkipData},
      {"unsupported method", {"bad.txt", "raw", 12}, kMsgMethod, kSkipMethod},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Member second = c.bad;
    second.name = "bad2.txt";
    World w({c.bad, {"good.txt", "fine", 8}, second});
    w.reports.answers = {ErrorAnswer::kSkipAll};
    EXPECT_EQ(w.Run(), 0);
    ASSERT_EQ(w.reports.seen.size(), 1u);  // the second one of its class is skipped silently
    EXPECT_EQ(w.reports.seen[0].message, c.message);
    EXPECT_EQ(w.reports.seen[0].file, "bad.txt");
    EXPECT_EQ(w.reports.seen[0].skip_class, c.skip_class);
    EXPECT_EQ(w.File("bad.txt"), "<none>");
    EXPECT_EQ(w.File("bad2.txt"), "<none>");
    EXPECT_EQ(w.File("good.txt"), "fine");
    EXPECT_EQ(w.files, 1u);
    EXPECT_EQ(w.abort.load(), 0);  // a stream cut short is damaged data, not a cancel
  }
}

TEST(ExtractorWorker, CancelInAReportStopsAfterThatEntry) {
  World w({{"bad.txt", "x", 0, nullptr, true}, {"next.txt", "never", 0}});
  w.reports.answers = {ErrorAnswer::kCancel};
  EXPECT_EQ(w.Run(), 1);
  EXPECT_EQ(w.File("next.txt"), "<none>");
  EXPECT_TRUE(w.folder.closed);
  EXPECT_STREQ(w.destination, kDestination);
}

TEST(ExtractorWorker, PasswordIsAskedUntilItMatchesAndKeptForTheNextEntries) {
  const std::string secret = Text(40000, 'p');
  World w({{"plain.txt", "open", 8}, {"one.txt", secret, 8, "pw"}, {"two.txt", "second", 0, "pw"}});
  w.asking.passwords = {"wrong", "pw"};
  EXPECT_EQ(w.Run(), 0);
  EXPECT_EQ(w.File("plain.txt"), "open");
  EXPECT_EQ(w.File("one.txt"), secret);
  EXPECT_EQ(w.File("two.txt"), "second");
  // Asked twice for the first encrypted entry (a wrong password, then the right one; a wrong
  // one may pass the one-byte check by chance, then only once), never for the second.
  std::vector<std::string> asked;
  for (const auto& s : w.asking.seen)
    if (s.rfind("password: ", 0) == 0) asked.push_back(s);
  ASSERT_FALSE(asked.empty());
  for (const auto& s : asked) EXPECT_EQ(s, "password: one.txt");
  EXPECT_STREQ(w.password, "pw");
}

TEST(ExtractorWorker, PasswordAnswersSkipSkipAllAndCancel) {
  const struct {
    const char* what;
    PasswordAnswer answer;
    int result;
    int asked;                 // password questions
    const char* last;          // the plain entry after the encrypted ones
  } cases[] = {
      {"skip: the next encrypted entry asks again", PasswordAnswer::kSkip, 0, 2, "last"},
      {"skip all: no more questions", PasswordAnswer::kSkipAll, 0, 1, "last"},
      {"cancel: the run stops", PasswordAnswer::kCancel, 1, 1, "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every password question answered alike.
    struct Answering final : Asking {
      FakeAsking base;
      PasswordAnswer answer;
      int asked = 0;
      void Progress(uint64_t b) override { base.Progress(b); }
      void ProgressDone(uint64_t d) override { base.ProgressDone(d); }
      void FileName(const char* n) override { base.FileName(n); }
      ErrorAnswer ShowError(const ErrorShown& e) override { return base.ShowError(e); }
      OverwriteAnswer AskOverwrite(const OverwriteShown& q) override { return base.AskOverwrite(q); }
      PasswordAnswer AskPassword(const char*, char*) override {
        ++asked;
        return answer;
      }
      QuestionAnswer Ask(const char* t, const char* c, QuestionKind k) override { return base.Ask(t, c, k); }
      void WorkerStarting() override {}
      void Finished(int) override {}
    } answering;
    answering.answer = c.answer;
    World w({{"one.txt", "1", 0, "pw"}, {"two.txt", "2", 8, "pw"}, {"last.txt", "last", 0}});
    EXPECT_EQ(w.Run(&answering), c.result);
    EXPECT_EQ(answering.asked, c.asked);
    EXPECT_EQ(w.File("one.txt"), "<none>");
    EXPECT_EQ(w.File("two.txt"), "<none>");
    EXPECT_EQ(w.File("last.txt"), c.last);
  }
}

TEST(ExtractorWorker, UnsafeNamesAreRefusedAndTheRestExtracts) {
  for (const char* name : {"../up.txt", "a/../../up.txt", "C:/abs.txt", "con", "dir/nul.txt"}) {
    SCOPED_TRACE(name);
    World w({{name, "evil", 0}, {"ok.txt", "ok", 0}});
    EXPECT_EQ(w.Run(), 0);
    ASSERT_EQ(w.reports.seen.size(), 1u);
    EXPECT_EQ(w.reports.seen[0].message, kMsgBadData);
    EXPECT_EQ(w.reports.seen[0].file, name);
    EXPECT_EQ(w.reports.seen[0].skip_class, kSkipNames);
    EXPECT_EQ(w.File("ok.txt"), "ok");
    EXPECT_EQ(w.folder.files.size(), 1u);
  }
}

TEST(ExtractorWorker, ANameTooLongForTheDestinationEndsTheExtraction) {
  const std::string name = std::string(150, 'n') + "/" + std::string(150, 'm') + ".txt";
  World w({{"first.txt", "1", 0}, {name, "long", 0}, {"after.txt", "never", 0}});
  EXPECT_EQ(w.Run(), 1);
  ASSERT_EQ(w.reports.seen.size(), 1u);
  EXPECT_EQ(w.reports.seen[0].message, kMsgBadData);
  EXPECT_EQ(w.reports.seen[0].file, name.substr(name.size() - 100));  // its last 100 characters
  EXPECT_EQ(w.File("first.txt"), "1");
  EXPECT_EQ(w.File("after.txt"), "<none>");
}

TEST(ExtractorWorker, ACancelDuringTheDataStopsTheRun) {
  // The user cancels while the first file is written (the abort flag set from outside, as
  // the cancel question does): that entry is left incomplete and nothing follows.
  World w({{"one.bin", Text(600000, 'c'), 0}, {"two.txt", "never", 0}});
  struct CancelOnFirstWrite final : OutputFiles {
    MemoryFolder* inner;
    std::atomic<int>* abort;
    void Enter(const char* d) override { inner->Enter(d); }
    bool MakeFolders(const char* p) override { return inner->MakeFolders(p); }
    bool Create(const char* p, const CdEntry& e, uint64_t t, const char* a) override { return inner->Create(p, e, t, a); }
    bool Write(const uint8_t* d, size_t n) override {
      abort->store(1);
      return inner->Write(d, n);
    }
    bool Finish(bool c, uint32_t a, const uint64_t* t) override { return inner->Finish(c, a, t); }
    void Close() override { inner->Close(); }
    uint64_t EntryTime(uint16_t d, uint16_t t) override { return inner->EntryTime(d, t); }
    bool ToAnsi(const CdEntry& e, char* n, size_t c) override { return inner->ToAnsi(e, n, c); }
  } cancelling;
  cancelling.inner = &w.folder;
  cancelling.abort = &w.abort;
  EXPECT_EQ(w.Run(nullptr, &cancelling), 1);
  EXPECT_TRUE(w.folder.files.empty());
  EXPECT_TRUE(w.reports.seen.empty());  // a cancel is no error
  EXPECT_TRUE(w.folder.closed);
}

// The overwrite rule over a run of existing files: what is asked, what is remembered.
TEST(ExtractorWorker, OverwriteAnswersAreRememberedForTheFilesThatFollow) {
  const struct {
    const char* what;
    std::vector<bool> protected_files;        // the existing files, in order
    std::deque<OverwriteAnswer> answers;      // the user's answers, as asked
    std::vector<Overwrite> want;
    std::vector<std::string> asked;           // "n" normal, "p" protected variant
  } cases[] = {
      {"yes asks again", {false, false}, {OverwriteAnswer::kYes, OverwriteAnswer::kSkip},
       {Overwrite::kYes, Overwrite::kSkip}, {"n", "n"}},
      {"all: no more questions for plain files", {false, false, false}, {OverwriteAnswer::kYesAll},
       {Overwrite::kYes, Overwrite::kYes, Overwrite::kYes}, {"n"}},
      {"all, then a read-only file asks in the protected variant", {false, true, true, false},
       {OverwriteAnswer::kYesAll, OverwriteAnswer::kYesAll},
       {Overwrite::kYes, Overwrite::kYes, Overwrite::kYes, Overwrite::kYes}, {"n", "p"}},
      {"all, protected skipped once", {false, true, true}, {OverwriteAnswer::kYesAll, OverwriteAnswer::kSkip,
                                                            OverwriteAnswer::kYes},
       {Overwrite::kYes, Overwrite::kSkip, Overwrite::kYes}, {"n", "p", "p"}},
      {"skip all: every later file stays", {false, true, false}, {OverwriteAnswer::kSkipAll},
       {Overwrite::kSkip, Overwrite::kSkip, Overwrite::kSkip}, {"n"}},
      {"cancel", {false}, {OverwriteAnswer::kCancel}, {Overwrite::kCancel}, {"n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<uint32_t> flags{0};
    FakeAsking asking;
    asking.overwrite_answers = c.answers;
    std::vector<Overwrite> got;
    for (bool p : c.protected_files) {
      OverwriteShown q;
      q.old_name = p ? "ro" : "rw";
      q.new_name = "new";
      got.push_back(DecideOverwrite(flags, p, asking, q));
    }
    EXPECT_EQ(got, c.want);
    std::vector<std::string> asked;
    for (const auto& s : asking.seen)
      asked.push_back(s.find("| protected") != std::string::npos ? "p" : "n");
    EXPECT_EQ(asked, c.asked);
  }
  // The header's overwrite flag (all, protected files too) asks nothing.
  std::atomic<uint32_t> flags{kOverwriteAll | kOverwriteProtected};
  FakeAsking asking;
  EXPECT_EQ(DecideOverwrite(flags, true, asking, OverwriteShown()), Overwrite::kYes);
  EXPECT_TRUE(asking.seen.empty());
}

}  // namespace
}  // namespace sfx
