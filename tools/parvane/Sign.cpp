// See Sign.h.
#include "tools/parvane/Sign.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/parvane/FileIo.h"
#include "tools/parvane/SfxBuild.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace parvane {
namespace {

// path as one word of the shell that runs the command.
std::string Quoted(const std::string& path) {
#ifdef _WIN32
  // Windows: the path is simply wrapped in double quotes.
  return "\"" + path + "\"";  // Windows paths hold no double quote
#else
  // POSIX: single quotes, with each embedded quote written as '\'', so "it's" becomes 'it'\''s'.
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
#endif
}

// Copies the template, putting the quoted path in place of each {in} and {out}. On POSIX, "sign
// {in} -o {out}" with a.exe and b.exe gives "sign 'a.exe' -o 'b.exe'". Near the end of the
// template, compare sees a shorter tail and does not match.
std::string Filled(const std::string& templ, const std::string& in, const std::string& out) {
  std::string command;
  for (size_t i = 0; i < templ.size();) {
    if (templ.compare(i, 4, "{in}") == 0) {
      command += Quoted(in);
      i += 4;
    } else if (templ.compare(i, 5, "{out}") == 0) {
      command += Quoted(out);
      i += 5;
    } else {
      command += templ[i++];
    }
  }
  return command;
}

// The command's exit code; -1 when it could not be run.
int Run(const std::string& command) {
#ifdef _WIN32
  // cmd /c takes off the first and the last quote of a line that starts with one.
  const std::string line = "\"" + command + "\"";
  // Called first for the size, then for the conversion. The -1 length makes n include the
  // terminator.
  const int n = MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0);
  if (n <= 0) return -1;
  std::vector<wchar_t> wide(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, wide.data(), n);
  return _wsystem(wide.data());
#else
  // A failure to start the shell or an abnormal end, such as a signal, counts as "could not be
  // run".
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
#endif
}

}  // namespace

// Only checks that both placeholders are present; the rest of the template is not checked.
ToolStatus CheckSignCommand(const std::string& templ) {
  if (templ.find("{in}") == std::string::npos || templ.find("{out}") == std::string::npos)
    return ToolStatus::Error("--sign-command " + templ +
                             ": the command must name the unsigned program as {in} and the signed one as {out}");
  return ToolStatus::Ok();
}

ToolStatus SignProgram(const std::string& templ, const std::string& in, const std::string& out,
                       const std::string& what) {
  // Removing out first keeps an old file from passing as the signed result.
  RemoveFile(out);
  const int code = Run(Filled(templ, in, out));
  if (code != 0)
    return ToolStatus::Error("--sign-command: signing " + what +
                             (code < 0 ? std::string(" could not be run") : " ended with exit code " + std::to_string(code)));
  std::vector<uint8_t> unsigned_file, signed_file;
  SfxStatus st = ReadWholeFile(in, &unsigned_file);
  if (!st.ok()) return ToolStatus::Error(st.error);
  if (!ReadWholeFile(out, &signed_file).ok())
    return ToolStatus::Error("--sign-command: signing " + what + " wrote no signed program (" + out + ")");
  uint32_t before = 0, after = 0;
  // The image end must be unchanged, and every byte from it to the end of the unsigned file (the
  // appended header and archive) must be unchanged too; checking that the signed file is not
  // shorter keeps memcmp in range.
  const bool same = ImageEnd(unsigned_file, &before).ok() && ImageEnd(signed_file, &after).ok() &&
                    before == after && signed_file.size() >= unsigned_file.size() &&
                    std::memcmp(signed_file.data() + before, unsigned_file.data() + before,
                                unsigned_file.size() - before) == 0;
  if (!same)
    return ToolStatus::Error("--sign-command: signing " + what +
                             " changed the program beyond its headers (" + out + ")");
  return ToolStatus::Ok();
}

}  // namespace parvane
