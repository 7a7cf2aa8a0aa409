// Path rules of the extractor: roots, trailing backslashes, joining, resolving a typed or
// configured folder against a base, and turning a ZIP entry name into a path below the
// destination folder that can never point anywhere else.
//
// Portable (no windows.h): paths are 8-bit text with backslash separators, held in
// caller-owned buffers of kMaxPath bytes (terminator included). No function writes past
// kMaxPath bytes; a result that does not fit is reported, never cut silently, except
// where a rule says the copy stops.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

constexpr size_t kMaxPath = 260;  // bytes, terminator included

// Length of the root of a path: "\\server\share\" for a UNC path (the whole length plus one
// when the share has no backslash after it), otherwise 3 ("C:\").
size_t RootLength(const char* path);

// The root of a path with a trailing backslash: "\\server\share\" or the first three
// characters ("C:\").
void PathRoot(const char* path, char out[kMaxPath]);

// Adds a trailing backslash to a non-empty path that lacks one (when it fits).
void AddBackslash(char path[kMaxPath]);

// Removes a trailing backslash, but never from a path shorter than 2 characters nor from a
// bare root ("C:\" stays "C:\": "C:" would name the drive's current directory instead).
void RemoveBackslash(char path[kMaxPath]);

// Appends a name to a base: nothing for an empty name; otherwise a backslash is added to a
// non-empty base and the name follows without its own leading backslash. Returns false,
// leaving the base unchanged, when the result would not fit.
bool AppendName(char base[kMaxPath], const char* name);

// Resolves a name against a base folder: a name starting with a single backslash replaces
// everything after the base's root; one starting with two backslashes or "X:" replaces the
// base. Components "." are dropped, ".." removes the last component (never the root). The
// result has no trailing backslash (except a bare root). Returns false, with the result cut
// at 259 characters, when the path is too long.
bool ResolvePath(const char* base, const char* name, char out[kMaxPath]);

// Result of turning a ZIP entry name into a relative path.
enum class NameStatus {
  kOk,        // out holds the relative path (may be empty for the entry "/")
  kUnsafe,    // the name would land outside the destination folder (or names a device)
  kTooLong,   // the name does not fit the buffer
};

// Step one of an entry name: drops one leading "/", turns every "/" into a backslash and
// drops a trailing backslash. Writes at most `capacity` bytes including the terminator.
// A name holding a zero byte is unsafe (it would be cut short on the way to the system).
NameStatus ConvertEntryName(const uint8_t* name, size_t length, char* out, size_t capacity);

// Step two, after any code page conversion: refuses a relative path that could leave the
// destination folder: a leading backslash, a drive letter or stream name (any ":"), a ".."
// component (also written with trailing dots or blanks, which the system strips), and MS-DOS
// device names (CON, NUL, COM1, ...). Single "." and empty components are harmless.
//
// Also refused, because the system would read them as another name than the one the archive
// shows: a component ending in a dot or a blank ("dir." and "dir " are the folder "dir"), a
// component shaped like a short 8.3 alias ("PROGRA~1", "LONGNA~2.TXT": it may name an
// existing file or folder whose long name is quite different, a link among them), control
// characters and the wildcard and redirection characters * ? < > | " that no file name may
// hold.
NameStatus CheckRelativePath(const char* path);

// Whether a single file name (no folder part) means the same file to the system's native
// calls, which take names as they stand, as to the path functions, which strip trailing dots
// and blanks and read device names: 1 to 255 characters, not "." and no separator, and
// otherwise what CheckRelativePath takes. Any other name goes by its full path.
bool IsLiteralName(const char* name);

// Whether `text` (zero-terminated) is well-formed UTF-8: no stray continuation bytes, no
// overlong forms (such as C0 AE for "."), no surrogates, nothing above U+10FFFF.
bool IsStrictUtf8(const char* text);

// Decimal text of a 64-bit value with `separator` (at most 4 characters; an empty or longer
// one gives a single blank) between groups of three digits.
constexpr size_t kNumberText = 48;  // 20 digits and 6 separators of 4 characters
void FormatThousands(uint64_t value, const char* separator, char out[kNumberText]);

}  // namespace sfx
