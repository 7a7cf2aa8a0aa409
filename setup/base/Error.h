// The one exception type of setup's layers above the format and decoder code. Its text is
// the message the user sees, in the program's code page, complete: whoever catches it shows
// what() as it stands. Format and decoder code never throws it; it returns a status that
// the layer above turns into a TSetupError with the words the user reads.
//
// It derives from std::exception and keeps its text itself: the library's std::runtime_error
// would bring a second string type of its own into the programs.
#pragma once

#include <exception>
#include <string>
#include <utility>

class TSetupError : public std::exception {
 public:
  explicit TSetupError(std::string message) : message_(std::move(message)) {}
  explicit TSetupError(const char* message) : message_(message) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};
