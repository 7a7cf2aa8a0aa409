// Path rules: see Paths.h. Every buffer is kMaxPath bytes; lengths are checked as
// "room left < needed" before any byte is written.
#include "extractor/core/Paths.h"

#include <cstring>

namespace sfx {
namespace {

bool IsUnc(const char* p) { return p[0] == '\\' && p[1] == '\\'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True for a component that Windows would read as a device (CON, AUX.txt, com1 .log, ...).
bool IsDeviceName(const char* comp, size_t len) {
  // The device part ends at the first dot or blank: "nul.txt" and "con " are devices too.
  size_t base = 0;
  while (base < len && comp[base] != '.' && comp[base] != ' ') ++base;
  char up[5] = {};
  if (base < 3 || base > 4) return false;
  for (size_t i = 0; i < base; ++i) up[i] = Upper(comp[i]);
  static const char* const kThree[] = {"CON", "PRN", "AUX", "NUL"};
  if (base == 3) {
    for (const char* d : kThree)
      if (std::memcmp(up, d, 3) == 0) return true;
    return false;
  }
  if ((std::memcmp(up, "COM", 3) == 0 || std::memcmp(up, "LPT", 3) == 0) && up[3] >= '1' &&
      up[3] <= '9')
    return true;
  return false;
}

// True for a component shaped like a short alias the system makes for long names: a base
// of at most 8 characters whose "~" is followed only by digits (at least one), and an
// extension of at most 3 characters.
bool IsShortAlias(const char* comp, size_t len) {
  size_t dot = 0;
  while (dot < len && comp[dot] != '.') ++dot;
  if (dot > 8 || (dot < len && len - dot - 1 > 3)) return false;
  size_t tilde = dot;
  while (tilde > 0 && comp[tilde - 1] >= '0' && comp[tilde - 1] <= '9') --tilde;
  return tilde < dot && tilde > 1 && comp[tilde - 1] == '~';
}

bool ForbiddenCharacter(unsigned char c) {
  return c < 0x20 || c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"';
}

}  // namespace

size_t RootLength(const char* path) {
  if (!IsUnc(path)) return 3;
  size_t n = std::strlen(path);
  const char* server_end = std::strchr(path + 2, '\\');
  if (!server_end) return n + 1;
  const char* share_end = std::strchr(server_end + 1, '\\');
  if (!share_end) return n + 1;
  return static_cast<size_t>(share_end - path) + 1;
}

void PathRoot(const char* path, char out[kMaxPath]) {
  size_t n = std::strlen(path);
  size_t root = RootLength(path);
  if (root > n) root = n;
  if (root > kMaxPath - 2) root = kMaxPath - 2;
  std::memcpy(out, path, root);
  out[root] = '\0';
  if (root == 0 || out[root - 1] != '\\') {
    out[root] = '\\';
    out[root + 1] = '\0';
  }
}

void AddBackslash(char path[kMaxPath]) {
  size_t n = std::strlen(path);
  if (n == 0 || path[n - 1] == '\\' || kMaxPath - 1 - n < 1) return;
  path[n] = '\\';
  path[n + 1] = '\0';
}

void RemoveBackslash(char path[kMaxPath]) {
  size_t n = std::strlen(path);
  if (n < 2 || path[n - 1] != '\\') return;
  if (n <= RootLength(path)) return;  // a bare root keeps its backslash
  path[n - 1] = '\0';
}

bool AppendName(char base[kMaxPath], const char* name) {
  if (!name || !*name) return true;
  if (*name == '\\') ++name;
  size_t n = std::strlen(base);
  size_t add = std::strlen(name) + ((n && base[n - 1] != '\\') ? 1 : 0);
  if (kMaxPath - 1 - n < add) return false;
  if (n && base[n - 1] != '\\') base[n++] = '\\';
  std::memcpy(base + n, name, std::strlen(name) + 1);
  return true;
}

bool ResolvePath(const char* base, const char* name, char out[kMaxPath]) {
  const size_t limit = kMaxPath - 1;  // 259 characters: reaching it means "too long"
  size_t len = 0;
  size_t root = 0;
  out[0] = '\0';
  auto put = [&](char c) {
    if (len < limit) out[len++] = c;
    out[len] = '\0';
  };
  auto put_range = [&](const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) put(s[i]);
  };

  const char* rest = name;
  if (IsUnc(name)) {
    size_t r = RootLength(name);
    size_t n = std::strlen(name);
    put_range(name, r > n ? n : r);
    if (len == 0 || out[len - 1] != '\\') put('\\');
    root = len;
    rest = name + (r > n ? n : r);
  } else if (name[0] && name[1] == ':') {
    put(name[0]);
    put(':');
    rest = name + 2;
    if (*rest == '\\') {
      put('\\');
      ++rest;
    }
    root = len;
  } else {
    put_range(base, std::strlen(base));
    if (len && out[len - 1] != '\\') put('\\');
    root = RootLength(out);
    if (root > len) root = len;
    if (name[0] == '\\') {
      len = root;
      out[len] = '\0';
      rest = name + 1;
    }
  }

  // Copy the name component by component.
  const char* p = rest;
  while (*p && len < limit) {
    const char* end = p;
    while (*end && *end != '\\') ++end;
    size_t n = static_cast<size_t>(end - p);
    if (n == 1 && p[0] == '.') {
      if (!*end) break;  // a trailing lone "." ends the copy
    } else if (n == 2 && p[0] == '.' && p[1] == '.') {
      if (len > root) {
        size_t cut = len - 1;  // out ends in a backslash: drop the last component
        while (cut > root && out[cut - 1] != '\\') --cut;
        len = cut;
        out[len] = '\0';
      }
    } else if (n > 0) {
      put_range(p, n);
      if (*end) put('\\');
    }
    p = *end ? end + 1 : end;
  }
  bool too_long = len >= limit;
  RemoveBackslash(out);
  return !too_long;
}

NameStatus ConvertEntryName(const uint8_t* name, size_t length, char* out, size_t capacity) {
  if (capacity == 0) return NameStatus::kTooLong;
  size_t start = (length > 0 && name[0] == '/') ? 1 : 0;
  size_t n = 0;
  for (size_t i = start; i < length; ++i) {
    char c = static_cast<char>(name[i]);
    if (c == '\0') return NameStatus::kUnsafe;
    if (capacity - 1 - n < 1) return NameStatus::kTooLong;
    out[n++] = c == '/' ? '\\' : c;
  }
  if (n > 0 && out[n - 1] == '\\') --n;
  out[n] = '\0';
  return NameStatus::kOk;
}

NameStatus CheckRelativePath(const char* path) {
  if (path[0] == '\\') return NameStatus::kUnsafe;
  const char* p = path;
  while (true) {
    const char* end = p;
    while (*end && *end != '\\') {
      if (*end == ':' || ForbiddenCharacter(static_cast<unsigned char>(*end))) return NameStatus::kUnsafe;
      ++end;
    }
    size_t n = static_cast<size_t>(end - p);
    // The system strips trailing dots and blanks from a component, so ".. " or "..." would
    // reach it as ".." (or as nothing): a component of only dots and blanks is refused,
    // except the harmless single ".".
    bool only_dots = n > 0;
    for (size_t i = 0; i < n; ++i)
      if (p[i] != '.' && p[i] != ' ') only_dots = false;
    if (only_dots && !(n == 1 && p[0] == '.')) return NameStatus::kUnsafe;
    if (IsDeviceName(p, n)) return NameStatus::kUnsafe;
    if (n > 1 && (p[n - 1] == '.' || p[n - 1] == ' ')) return NameStatus::kUnsafe;
    if (IsShortAlias(p, n)) return NameStatus::kUnsafe;
    if (!*end) break;
    p = end + 1;
  }
  return NameStatus::kOk;
}

bool IsLiteralName(const char* name) {
  const size_t n = std::strlen(name);
  if (n == 0 || n > 255 || std::strcmp(name, ".") == 0) return false;
  if (std::strchr(name, '\\') || std::strchr(name, '/')) return false;
  return CheckRelativePath(name) == NameStatus::kOk;
}

bool IsStrictUtf8(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned c = *p++;
    if (c < 0x80) continue;
    int more;
    uint32_t value, least;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1, value = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, value = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3, value = c & 0x07, least = 0x10000;
    } else {
      return false;  // a continuation byte, C0/C1 (always overlong) or F5..FF
    }
    for (int i = 0; i < more; ++i) {
      if ((*p & 0xC0) != 0x80) return false;  // also stops at the terminator
      value = (value << 6) | (*p++ & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  }
  return true;
}

void FormatThousands(uint64_t value, const char* separator, char out[kNumberText]) {
  char sep[5] = " ";
  size_t sl = separator ? std::strlen(separator) : 0;
  if (sl >= 1 && sl <= 4) std::memcpy(sep, separator, sl + 1);
  else sl = 1;
  char digits[24];
  size_t nd = 0;
  do {
    digits[nd++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  static_assert(kNumberText > 20 + 6 * 4, "room for every digit and separator");
  size_t len = 0;
  for (size_t i = nd; i-- > 0;) {
    out[len++] = digits[i];
    if (i > 0 && i % 3 == 0) {
      std::memcpy(out + len, sep, sl);
      len += sl;
    }
  }
  out[len] = '\0';
}

}  // namespace sfx
