// The outcome of one step of the tool: success, or the message that says what went wrong.
// Every step of the tool returns one; the command that ran the step prints the message and
// ends with exit code 1.
#pragma once

#include <string>
#include <utility>

namespace parvane {

struct ToolStatus {
  bool ok = true;
  std::string message;  // what went wrong, naming the file (and line)
  static ToolStatus Ok() { return {}; }
  static ToolStatus Error(std::string m) { return {false, std::move(m)}; }
};

}  // namespace parvane
