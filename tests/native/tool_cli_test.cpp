// parvane's command line as users meet it: --help for the tool, every group and every
// command (stdout, exit code 0), --version, and wrong usage (a message on stderr naming the
// --help to run, nothing on stdout, exit code 2), told apart from failures (exit code 1).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// exit_code stays -1 when the tool did not end by exiting, for example when a signal ended it.
struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Wraps an argument in single quotes for the shell. Each quote inside closes the quoting, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s' and still reaches the tool as one word.
std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Reads a whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the built tool with `args`, stdout and stderr caught apart.
ToolRun Parvane(const std::vector<std::string>& args) {
  // Output goes to two files named after the process id, which are read back and removed after
  // each run, so stdout and stderr can be checked apart.
  const std::string base = "/tmp/tool_cli_" + std::to_string(::getpid());
  std::string command = Quoted(PARVANE_EXE);
  for (const std::string& a : args) command += " " + Quoted(a);
  command += " >" + base + ".out 2>" + base + ".err";
  ToolRun r;
  int status = std::system(command.c_str());
  // WEXITSTATUS only has meaning after a normal exit, hence the WIFEXITED check first.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(base + ".out");
  r.err = Slurp(base + ".err");
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return r;
}

// Labels a case in SCOPED_TRACE as a user would type it.
std::string Join(const std::vector<std::string>& args) {
  std::string s = "parvane";
  for (const std::string& a : args) s += " " + a;
  return s;
}

TEST(ToolCli, HelpForTheToolEveryGroupAndEveryCommand) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> shows;  // texts the help must hold
  } cases[] = {
      {{"--help"}, {"pak", "sfx", "build", "check", "--version"}},
      {{"-h"}, {"pak", "sfx"}},
      {{"pak", "--help"}, {"create", "list", "extract", "check"}},
      {{"sfx", "--help"}, {"create", "info"}},
      {{"pak", "create", "--help"}, {"MANIFEST", "OUT.pak"}},
      {{"pak", "list", "--help"}, {"PKG.pak"}},
      {{"pak", "extract", "--help"}, {"PKG.pak", "DESTDIR"}},
      {{"pak", "check", "--help"}, {"SCRIPT.iss", "PACKAGE.pak"}},
      {{"sfx", "create", "--help"}, {"--stub", "--zip", "--out", "--base", "--silent", "--flags"}},
      {{"sfx", "info", "--help"}, {"OUT.exe"}},
      {{"build", "--help"}, {"PROJECT_DIR", "OUT_DIR", "--setup", "--stub", "--unsetup", "--exe", "--machine"}},
      {{"check", "--help"}, {"PROJECT_DIR", "--language"}},
      {{"new", "--help"}, {"DIR", "--title"}},
  };
  // Help must succeed quietly: exit code 0, nothing on stderr, and each listed text somewhere in
  // stdout.
  for (const auto& c : cases) {
    SCOPED_TRACE(Join(c.args));
    ToolRun r = Parvane(c.args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    for (const std::string& text : c.shows) EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
}

TEST(ToolCli, Version) {
  ToolRun r = Parvane({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // rfind at position 0 checks that stdout starts with "parvane ". The word "unknown" must not
  // stand in for the version.
  EXPECT_EQ(r.out.rfind("parvane ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("unknown"), std::string::npos) << r.out;
}

TEST(ToolCli, WrongUsageIsExitCodeTwoOnStderr) {
  // Checks of sfx create come before any file is read: the files need not exist.
  const std::vector<std::string> create = {"sfx", "create", "--stub", "s.exe", "--zip", "a.zip",
                                           "--out", "o.exe"};
  // Appends options to a create line that is otherwise complete, so each case exercises one bad
  // option.
  auto with = [&create](std::vector<std::string> more) {
    std::vector<std::string> a = create;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  const struct {
    std::vector<std::string> args;
    const char* says;  // part of the message
  } cases[] = {
      {{}, "--help"},
      {{"nosuch"}, "--help"},
      {{"pak"}, "parvane pak"},
      {{"pak", "nosuch"}, "--help"},
      {{"pak", "create", "only.manifest"}, "parvane pak create"},
      {{"pak", "create", "a", "b", "c"}, "parvane pak create"},
      {{"pak", "list"}, "PKG.pak"},
      {{"pak", "extract", "x.pak"}, "DESTDIR"},
      {{"pak", "check", "x.iss"}, "PACKAGE.pak"},
      {{"pak", "list", "--nosuch", "x.pak"}, "--nosuch"},
      {{"sfx", "info"}, "OUT.exe"},
      {{"sfx", "create", "--zip", "a.zip", "--out", "o.exe"}, "--stub"},
      {{"sfx", "create", "--stub"}, "--stub"},
      {with({"--nosuch"}), "--nosuch"},
      {with({"--base", "nowhere"}), "unknown base-folder kind: nowhere"},
      {with({"--question-style", "yes"}), "not a number: yes"},
      {with({"--flags", "0x1FFFFFFFF"}), "not a number"},
      {with({"--base", "registry", "--base-value", "HKXX\\Software"}), "--base registry needs"},
      {with({"--base", "env"}), "--base env needs"},
      {with({"--volumes", "0"}), "not a volume size: \"0\""},
      {with({"--volumes", "2G"}), "not a volume size: \"2G\""},
      {with({"--volume-sizes", "100,,200"}), "not a volume size: \"\""},
      {with({"--flags", "0x80"}), "needs --volumes SIZE or --volume-sizes"},
      {with({"--numbered"}), "--numbered needs --volumes"},
      {{"build", "project"}, "OUT_DIR"},
      {{"build", "project", "out", "--machine", "arm"}, "--machine"},
      {{"check"}, "PROJECT_DIR"},
      {{"new"}, "DIR"},
  };
  // Each wrong usage must give exit code 2, leave stdout empty, and put a message holding the
  // expected part on stderr.
  for (const auto& c : cases) {
    SCOPED_TRACE(Join(c.args));
    ToolRun r = Parvane(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(ToolCli, FailuresAreExitCodeOne) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"pak", "list", "/nonexistent/x.pak"}, "parvane: "},
      {{"pak", "create", "/nonexistent/m.manifest", "/nonexistent/o.pak"}, "parvane: "},
      {{"sfx", "info", "/nonexistent/o.exe"}, "parvane sfx info: cannot open"},
      {{"sfx", "create", "--stub", "/nonexistent/s.exe", "--zip", "a.zip", "--out", "o.exe"},
       "parvane sfx create: cannot open"},
      {{"build", "/nonexistent/project", "/nonexistent/out"}, "/nonexistent/project: error: the project folder"},
      {{"check", "/nonexistent/project"}, "/nonexistent/project: error: the project folder does not exist\nparvane check: 1 error"},
  };
  // Failures must give exit code 1 with the expected message on stderr; stdout is not checked
  // here.
  for (const auto& c : cases) {
    SCOPED_TRACE(Join(c.args));
    ToolRun r = Parvane(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// A volume set on disk: the program file and the volume files, the same bytes when made
// twice; a set that cannot be made leaves no file behind.
TEST(ToolCli, VolumeSetFiles) {
  namespace fs = std::filesystem;
  // A folder per process id, cleared first so that files left by an earlier run cannot count.
  const fs::path dir = fs::temp_directory_path() / ("tool_cli_volumes_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto write = [](const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  };
  // Little-endian bytes: le(0x80, 4) gives 80 00 00 00.
  auto le = [](uint32_t v, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
  };
  // A PE32+ image of 0x400 bytes (headers 0x200, one section of 0x200), nothing behind it.
  std::string stub(0x400, '\0');
  // These fields sit where Locate in the library tests reads them. 0x3C points to a PE header at
  // 0x80 with one section (0x86) and a 240-byte optional header (0x94). That header starts with
  // 0x20B at 0x98, gives headers of 0x200 at optional + 60, and is followed by a section table
  // whose first section has 0x200 raw bytes.
  stub.replace(0, 2, "MZ");
  stub.replace(0x3C, 4, le(0x80, 4));
  stub.replace(0x80, 4, std::string("PE\0\0", 4));
  stub.replace(0x86, 2, le(1, 2));
  stub.replace(0x94, 2, le(240, 2));
  stub.replace(0x98, 2, le(0x20B, 2));
  stub.replace(0x98 + 60, 4, le(0x200, 4));
  stub.replace(0x98 + 240 + 16, 4, le(0x200, 4));
  write(dir / "stub.exe", stub);
  // One stored entry of 3000 bytes: local header, data, central record, end record.
  const std::string data(3000, 'd');
  // The local header holds: signature, version 20, no flags, method 0 (stored), zero time, date
  // and CRC, both sizes 3000, name length 5 and no extra field. That is 30 bytes, then the name
  // and the data.
  std::string zip = le(0x04034B50, 4) + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(0, 4) +
                    le(3000, 4) + le(3000, 4) + le(5, 2) + le(0, 2) + "a.txt" + data;
  // The central directory starts at 30 + 5 + 3000 = 3035.
  const uint32_t cd = static_cast<uint32_t>(zip.size());
  // The central record is 46 bytes plus the 5-byte name, 51 in all, which is the directory size
  // the end record states.
  zip += le(0x02014B50, 4) + le(20, 2) + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(0, 4) +
         le(3000, 4) + le(3000, 4) + le(5, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0x20, 4) +
         le(0, 4) + "a.txt";
  // The end record gives one entry on this disk and one in all, a directory of 51 bytes at offset
  // cd, and no comment. The whole zip is 3035 + 51 + 22 = 3108 bytes.
  zip += le(0x06054B50, 4) + le(0, 4) + le(1, 2) + le(1, 2) + le(51, 4) + le(cd, 4) + le(0, 2);
  write(dir / "a.zip", zip);

  auto make = [&dir](const fs::path& out, std::vector<std::string> more) {
    std::vector<std::string> a = {"sfx", "create", "--stub", (dir / "stub.exe").string(), "--zip",
                                  (dir / "a.zip").string(), "--out", out.string()};
    a.insert(a.end(), more.begin(), more.end());
    return Parvane(a);
  };
  // Lists the regular files below a folder as sorted relative paths, so whole layouts can be
  // compared.
  auto files = [](const fs::path& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file()) names.push_back(fs::relative(e.path(), folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // 3108 bytes in 1k volumes need four numbered files, named after --archive-name. Two listed
  // volume sizes give one folder per disk.
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::string> want;
  } cases[] = {
      {"numbered", {"--volumes", "1k", "--numbered", "--archive-name", "data.zip"},
       {"data01.zip", "data02.zip", "data03.zip", "data04.zip", "setup.exe"}},
      {"floppies", {"--volume-sizes", "2000,1500"}, {"disk1/setup.zip", "disk2/setup.zip", "setup.exe"}},
  };
  // Each set is made twice into fresh folders. Equal listings and equal bytes show that the output
  // does not depend on the run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path one = dir / "one", two = dir / "two";
    fs::remove_all(one);
    fs::remove_all(two);
    fs::create_directories(one);
    fs::create_directories(two);
    ToolRun r = make(one / "setup.exe", c.options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(make(two / "setup.exe", c.options).exit_code, 0);
    EXPECT_EQ(files(one), c.want);
    EXPECT_EQ(files(two), c.want);
    for (const std::string& name : c.want)
      EXPECT_EQ(Slurp((one / name).string()), Slurp((two / name).string())) << name;
    // The tool's stdout names the first file it wrote.
    EXPECT_NE(r.out.find((one / c.want[0]).string()), std::string::npos) << r.out;
  }
  // Too small for the local header: exit code 1 and no file at all.
  const fs::path none = dir / "none";
  fs::create_directories(none);
  // 20-byte volumes cannot hold the 30-byte local header of the only entry. The build must fail
  // without leaving any file, setup.exe included.
  ToolRun r = make(none / "setup.exe", {"--volumes", "20", "--numbered"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("too small for the local header of \"a.txt\""), std::string::npos) << r.err;
  EXPECT_EQ(files(none), std::vector<std::string>{});
  fs::remove_all(dir);
}

}  // namespace
