// parvane's command line as users meet it: --help for the tool, every group and every
// command (stdout, exit code 0), --version, and wrong usage (a message on stderr naming the
// --help to run, nothing on stdout, exit code 2), told apart from failures (exit code 1).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the built tool with `args`, stdout and stderr caught apart.
ToolRun Parvane(const std::vector<std::string>& args) {
  const std::string base = "/tmp/tool_cli_" + std::to_string(::getpid());
  std::string command = Quoted(PARVANE_EXE);
  for (const std::string& a : args) command += " " + Quoted(a);
  command += " >" + base + ".out 2>" + base + ".err";
  ToolRun r;
  int status = std::system(command.c_str());
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(base + ".out");
  r.err = Slurp(base + ".err");
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return r;
}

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
      {{"--help"}, {"pak", "sfx", "build", "--version"}},
      {{"-h"}, {"pak", "sfx"}},
      {{"pak", "--help"}, {"create", "list", "extract", "check"}},
      {{"sfx", "--help"}, {"create", "info"}},
      {{"pak", "create", "--help"}, {"MANIFEST", "OUT.pak"}},
      {{"pak", "list", "--help"}, {"PKG.pak"}},
      {{"pak", "extract", "--help"}, {"PKG.pak", "DESTDIR"}},
      {{"pak", "check", "--help"}, {"SCRIPT.iss", "PACKAGE.pak"}},
      {{"sfx", "create", "--help"}, {"--stub", "--zip", "--out", "--base", "--silent", "--flags"}},
      {{"sfx", "info", "--help"}, {"OUT.exe"}},
      {{"build", "--help"}, {"PROJECT_DIR", "OUT_DIR", "--setup", "--stub", "--exe", "--machine"}},
  };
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
  EXPECT_EQ(r.out.rfind("parvane ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("unknown"), std::string::npos) << r.out;
}

TEST(ToolCli, WrongUsageIsExitCodeTwoOnStderr) {
  // Checks of sfx create come before any file is read: the files need not exist.
  const std::vector<std::string> create = {"sfx", "create", "--stub", "s.exe", "--zip", "a.zip",
                                           "--out", "o.exe"};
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
      {{"build", "project"}, "OUT_DIR"},
      {{"build", "project", "out", "--machine", "arm"}, "--machine"},
  };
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
      {{"build", "/nonexistent/project", "/nonexistent/out"}, "parvane build: /nonexistent/project: the project folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Join(c.args));
    ToolRun r = Parvane(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
