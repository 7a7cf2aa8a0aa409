// The window driver's line protocol, shared by wdrive.exe and its native test (no Windows
// headers here).
//
// A command is one line: its fields (the command's name, then its arguments) escaped and
// joined by TAB. The answer is one line too: "ok" or "error" as the first field; after an
// error comes its message, after "ok" a TAB and the answer's rows, joined by RS (0x1E), each
// row being its escaped fields joined by TAB. "ok" alone has no rows.
//
// Escaping keeps every field on one line whatever it holds: a backslash becomes "\\", every
// byte below 0x20 and DEL become "\xHH" (two upper-case hex digits). Other bytes pass as they
// are (control texts are 8-bit bytes in the ANSI code page). So TAB, RS and LF never occur
// inside an escaped field.
#ifndef PARVANE_TESTS_WDRIVE_WDRIVE_PROTOCOL_H
#define PARVANE_TESTS_WDRIVE_WDRIVE_PROTOCOL_H

#include <string>
#include <string_view>
#include <vector>

namespace wdrive {

constexpr char kFieldSeparator = '\t';
constexpr char kRowSeparator = '\x1e';

using Row = std::vector<std::string>;

inline std::string Escape(std::string_view field) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    unsigned char b = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// False when the text holds a malformed escape (a lone backslash, "\x" without two hex
// digits, an unknown letter after the backslash) or a raw byte that escaping never leaves.
inline bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (text.size() - i < 2) return false;
    if (text[i + 1] == '\\') {
      out += '\\';
      i += 1;
      continue;
    }
    if (text[i + 1] != 'x' || text.size() - i < 4) return false;
    int hi = HexDigit(text[i + 2]);
    int lo = HexDigit(text[i + 3]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 3;
  }
  return true;
}

// The fields of a command line (without its line end; a CR before the LF is dropped by the
// reader). False when a field is malformed.
inline bool ParseCommand(std::string_view line, Row& fields) {
  fields.clear();
  std::string field;
  size_t start = 0;
  for (;;) {
    size_t end = line.find(kFieldSeparator, start);
    std::string_view piece = line.substr(start, end == std::string_view::npos ? line.size() - start
                                                                                 : end - start);
    if (!Unescape(piece, field)) return false;
    fields.push_back(field);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

inline std::string JoinRow(const Row& row) {
  std::string out;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i) out += kFieldSeparator;
    out += Escape(row[i]);
  }
  return out;
}

inline std::string CommandLine(const Row& fields) { return JoinRow(fields) + '\n'; }

inline std::string OkAnswer(const std::vector<Row>& rows) {
  std::string out = "ok";
  for (size_t i = 0; i < rows.size(); ++i) {
    out += i ? kRowSeparator : kFieldSeparator;
    out += JoinRow(rows[i]);
  }
  return out + '\n';
}

inline std::string ErrorAnswer(std::string_view message) {
  return "error" + std::string(1, kFieldSeparator) + Escape(message) + '\n';
}

}  // namespace wdrive

#endif  // PARVANE_TESTS_WDRIVE_WDRIVE_PROTOCOL_H
