// The C++ library's own error paths (std::__throw_length_error and its siblings, which the
// library's containers and strings call when asked for something impossible) defined here,
// in the Windows programs, instead of taken from the library.
//
// The library's versions throw std::length_error, std::out_of_range, ...: classes that carry
// their text in the library's old reference-counted string, and constructing one brings that
// whole second string type, its exception classes and what they pull in into the program
// (about 50 KiB of setup.exe and unsetup.exe). Here the text travels in a TSetupError
// instead, which derives from std::exception as they do: whoever catches std::exception or
// everything sees the same what() as before. Only code catching the library's specific
// classes would notice, and none does: these paths are only reached by a mistake of the
// program's own (an index past the end, a size beyond what memory can hold).
//
// The classes without a text (std::bad_alloc, std::bad_cast, ...) are thrown as before.
//
// Every function of the library's file that holds these definitions is defined here, so that
// nothing is ever taken from it (the linker would otherwise report them twice).
#include <cstdarg>
#include <cstddef>
#include <exception>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>

#include "setup/base/Error.h"

namespace {

[[noreturn]] void ThrowText(const char* text) { throw TSetupError(text ? text : ""); }

// The library formats only "%s", "%zu", "%lu" and "%%" into these texts.
std::string FormatText(const char* format, va_list args) {
  std::string out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    switch (p[1]) {
      case 's':
        out += va_arg(args, const char*);
        ++p;
        break;
      case 'z':
      case 'l':
        if (p[2] == 'u') {
          unsigned long long n = p[1] == 'z' ? va_arg(args, size_t) : va_arg(args, unsigned long);
          char digits[24];
          size_t count = 0;
          do {
            digits[count++] = static_cast<char>('0' + n % 10);
            n /= 10;
          } while (n != 0);
          while (count != 0) out += digits[--count];
          p += 2;
        } else {
          out += '%';
        }
        break;
      case '%':
        out += '%';
        ++p;
        break;
      default:
        out += '%';
        break;
    }
  }
  return out;
}

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }

void __throw_logic_error(const char* text) { ThrowText(text); }
void __throw_domain_error(const char* text) { ThrowText(text); }
void __throw_invalid_argument(const char* text) { ThrowText(text); }
void __throw_length_error(const char* text) { ThrowText(text); }
void __throw_out_of_range(const char* text) { ThrowText(text); }
void __throw_runtime_error(const char* text) { ThrowText(text); }
void __throw_range_error(const char* text) { ThrowText(text); }
void __throw_overflow_error(const char* text) { ThrowText(text); }
void __throw_underflow_error(const char* text) { ThrowText(text); }

void __throw_out_of_range_fmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format ? format : "", args);
  va_end(args);
  throw TSetupError(std::move(text));
}

}  // namespace std
