// The one exception type of setup's layers above the format and decoder code. Its text is
// the message the user sees, in the program's code page, complete: whoever catches it shows
// what() as it stands. Format and decoder code never throws it; it returns a status that
// the layer above turns into a TSetupError with the words the user reads.
#pragma once

#include <stdexcept>
#include <string>

class TSetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
