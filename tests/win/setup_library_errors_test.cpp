// The C++ library's error paths as the Windows programs define them (LibraryThrow_win.cpp):
// a string or container asked for something impossible throws a TSetupError carrying the
// library's own text, with its numbers filled in, and whoever catches std::exception sees
// that text; the errors without a text keep their classes.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "setup/base/Error.h"

namespace {

// The text of what `action` throws, caught as std::exception; "(nothing)" when nothing is
// thrown, and the text marked when the exception is not a TSetupError.
template <typename Action>
std::string Thrown(Action action) {
  try {
    action();
  } catch (const TSetupError& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("(not a TSetupError) ") + e.what();
  }
  return "(nothing)";
}

TEST(LibraryErrors, TextErrorsCarryTheLibrarysTextInATSetupError) {
  const std::string abc = "abc";
  std::vector<int> none;
  EXPECT_EQ(Thrown([&] { (void)abc.substr(5); }),
            "basic_string::substr: __pos (which is 5) > this->size() (which is 3)");
  EXPECT_EQ(Thrown([&] { (void)abc.at(3); }),
            "basic_string::at: __n (which is 3) >= this->size() (which is 3)");
  EXPECT_EQ(Thrown([&] { (void)none.at(7); }),
            "vector::_M_range_check: __n (which is 7) >= this->size() (which is 0)");
  EXPECT_EQ(Thrown([&] { none.reserve(none.max_size() + 1); }), "vector::reserve");
  EXPECT_EQ(Thrown([&] {
              std::string s = "a";
              s.append(s.max_size(), 'x');
            }),
            "basic_string::_M_replace_aux");
  EXPECT_EQ(Thrown([&] { (void)std::string(static_cast<const char*>(nullptr)); }),
            "basic_string: construction from null is not valid");
}

TEST(LibraryErrors, ErrorsWithoutATextKeepTheirClasses) {
  std::allocator<int> ints;
  const size_t tooMany = PTRDIFF_MAX / sizeof(int) + 1;       // beyond what may be allocated
  const size_t beyondSize = SIZE_MAX / sizeof(int) + 1;       // not even a size in bytes
  EXPECT_THROW((void)ints.allocate(tooMany), std::bad_alloc);
  EXPECT_THROW((void)ints.allocate(beyondSize), std::bad_array_new_length);
}

}  // namespace
