// Signing the programs `parvane build` makes, through the author's own signing command
// (`--sign-command TEMPLATE`, docs/build.md): the template is run by the system's shell with
// {in} replaced by the unsigned program's path and {out} by the path the signed program is to
// be written to (both quoted for that shell). The tool never sees a key or a password.
#pragma once

#include <string>

#include "tools/parvane/ToolStatus.h"

namespace parvane {

// A template the tool can run: it names both {in} and {out}.
ToolStatus CheckSignCommand(const std::string& templ);

// Signs the program at in into out (what names the program in messages). Fails when the
// command cannot be run or exits with anything but 0, when out is not written, and when out is
// not the same Windows program: a signature adds its table behind everything else and changes
// only the headers, so the image end and every byte from it to in's end must be as they were
// (an installer's header and archive lie there).
ToolStatus SignProgram(const std::string& templ, const std::string& in, const std::string& out,
                       const std::string& what);

}  // namespace parvane
