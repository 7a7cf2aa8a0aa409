// The uninstall log writer (see UninstallLog.h for its use).
//
// Design: the log is held in memory as sections of "Key=Value" lines, in file order, with a
// case-insensitive index per section. The serialised text is
//   [Section]\r\n Key=Value\r\n ...   with one empty line before every section but the first.
// The object remembers the first byte where memory and disk differ (dirty_, a position
// given as section and line so the tail can be produced without walking the whole log).
// A flush writes the text from that byte to the end and cuts the file there. Appending a
// key to the last section therefore writes one line; adding a key to an earlier section
// rewrites the sections behind it. To keep the cost linear also when a long section sits
// behind the one that grows, a flush waits while the tail to rewrite is larger than
// kEagerTail and more than twice the bytes added since the last flush: every byte written
// is then paid for by bytes the caller added. Close() (and the destructor) always flush,
// so the file is complete when an action lets its log go.
//
// Invariants: bytes_ of every section equals the length of its serialised text; disk holds
// exactly the serialised text up to dirty_ (or everything when dirty_ is clean).
#include "setup/log/UninstallLog.h"

#include <windows.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kEagerTail = 4096;

std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

struct Line {
  std::string key;
  std::string value;
  bool hasValue = true;  // false for a line without '=' kept from an existing file
  size_t Bytes() const { return key.size() + (hasValue ? 1 + value.size() : 0) + 2; }
  void AppendTo(std::string& out) const {
    out += key;
    if (hasValue) {
      out += '=';
      out += value;
    }
    out += "\r\n";
  }
};

struct Section {
  std::string name;
  bool headerless = false;  // lines before the first "[...]" of an existing file
  std::vector<Line> lines;
  std::unordered_map<std::string, size_t> index;  // lower-case key -> line
  size_t bytes = 0;

  size_t HeaderBytes(bool first) const {
    if (headerless) return 0;
    return (first ? 0 : 2) + name.size() + 4;
  }
  void AppendHeaderTo(std::string& out, bool first) const {
    if (headerless) return;
    if (!first) out += "\r\n";
    out += '[';
    out += name;
    out += "]\r\n";
  }
};

// A place in the serialised text: the start of line `line` of section `section`, or the
// start of the section's header when line is -1.
struct Position {
  size_t section = 0;
  long line = -1;
  bool clean = true;
};

bool Before(const Position& a, const Position& b) {
  if (a.section != b.section) return a.section < b.section;
  return a.line < b.line;
}

// Owns one Win32 file handle.
class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { Reset(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = h;
  }
  HANDLE Get() const { return h_; }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

bool ReadWholeFile(const std::string& path, std::string& out) {
  FileHandle f;
  f.Reset(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.Valid()) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(f.Get(), &size) || size.QuadPart > (64 << 20)) return false;
  out.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < out.size()) {
    DWORD got = 0;
    if (!ReadFile(f.Get(), &out[done], static_cast<DWORD>(out.size() - done), &got, nullptr) ||
        got == 0) {
      out.resize(done);
      break;
    }
    done += got;
  }
  return true;
}

}  // namespace

struct TUninstallLog::Impl {
  std::string path;
  std::vector<Section> sections;
  std::unordered_map<std::string, size_t> sectionIndex;  // lower-case name -> section
  Position dirty;
  size_t pendingBytes = 0;  // bytes added to the text since the last flush
  bool failed = false;      // a flush did not reach the disk; retried at Close()
  FileHandle file;
  uint64_t diskLength = 0;  // length of the file while it is open
  bool unreadable = false;  // the file exists but could not be read: never written

  void RebuildSectionIndex() {
    sectionIndex.clear();
    for (size_t i = 0; i < sections.size(); ++i) {
      if (!sections[i].headerless) sectionIndex.emplace(Lower(sections[i].name), i);
    }
  }

  void MarkDirty(Position p) {
    p.clean = false;
    if (dirty.clean || Before(p, dirty)) dirty = p;
  }

  size_t TotalBytes() const {
    size_t n = 0;
    for (const Section& s : sections) n += s.bytes;
    return n;
  }

  size_t Offset(const Position& p) const {
    size_t off = 0;
    for (size_t i = 0; i < p.section && i < sections.size(); ++i) off += sections[i].bytes;
    if (p.section >= sections.size() || p.line < 0) return off;
    const Section& s = sections[p.section];
    off += s.HeaderBytes(p.section == 0);
    for (long j = 0; j < p.line; ++j) off += s.lines[static_cast<size_t>(j)].Bytes();
    return off;
  }

  std::string TextFrom(const Position& p) const {
    std::string out;
    for (size_t i = p.section; i < sections.size(); ++i) {
      const Section& s = sections[i];
      size_t first = 0;
      if (i == p.section && p.line >= 0) {
        first = static_cast<size_t>(p.line);
      } else {
        s.AppendHeaderTo(out, i == 0);
      }
      for (size_t j = first; j < s.lines.size(); ++j) s.lines[j].AppendTo(out);
    }
    return out;
  }

  void Load() {
    std::string text;
    if (!ReadWholeFile(path, text)) {
      // A file that is there but cannot be read is never written over: what it holds
      // would be lost.
      if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) unreadable = true;
      return;
    }
    Section* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string raw = text.substr(pos, end - pos);
      pos = end + 1;
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      std::string line = Trim(raw);
      if (line.empty()) continue;
      if (line[0] == '[') {
        size_t close = line.find(']');
        std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos
                                                                          : close - 1));
        auto it = sectionIndex.find(Lower(name));
        if (it != sectionIndex.end()) {
          current = &sections[it->second];
        } else {
          sections.push_back(Section());
          sections.back().name = name;
          sectionIndex.emplace(Lower(name), sections.size() - 1);
          current = &sections.back();
        }
        continue;
      }
      if (current == nullptr) {
        sections.push_back(Section());
        sections.back().headerless = true;
        current = &sections.back();
      }
      Line l;
      size_t eq = line.find('=');
      if (eq == std::string::npos) {
        l.key = line;
        l.hasValue = false;
        current->lines.push_back(l);
        continue;
      }
      l.key = Trim(line.substr(0, eq));
      l.value = Trim(line.substr(eq + 1));
      auto k = current->index.find(Lower(l.key));
      if (k != current->index.end()) {
        current->lines[k->second].value = l.value;
      } else {
        current->index.emplace(Lower(l.key), current->lines.size());
        current->lines.push_back(l);
      }
    }
    for (size_t i = 0; i < sections.size(); ++i) {
      Section& s = sections[i];
      s.bytes = s.HeaderBytes(i == 0);
      for (const Line& l : s.lines) s.bytes += l.Bytes();
    }
    // A file written by other means may be laid out differently; then the first flush
    // rewrites it whole in this layout (same sections, keys and values).
    if (TextFrom(Position()) != text) MarkDirty(Position());
  }

  bool OpenFile() {
    if (file.Valid()) return true;
    file.Reset(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file.Valid() || !GetFileSizeEx(file.Get(), &size)) {
      file.Reset();
      return false;
    }
    diskLength = static_cast<uint64_t>(size.QuadPart);
    return true;
  }

  bool WriteTail() {
    if (dirty.clean) return true;
    if (unreadable) return false;
    if (!OpenFile()) return false;
    LARGE_INTEGER off;
    off.QuadPart = static_cast<LONGLONG>(Offset(dirty));
    if (!SetFilePointerEx(file.Get(), off, nullptr, FILE_BEGIN)) return false;
    std::string tail = TextFrom(dirty);
    size_t done = 0;
    while (done < tail.size()) {
      DWORD put = 0;
      if (!WriteFile(file.Get(), tail.data() + done, static_cast<DWORD>(tail.size() - done), &put,
                     nullptr) ||
          put == 0) {
        return false;
      }
      done += put;
    }
    // The text only shrinks when a section is erased or a value gets shorter; appending
    // (the common case) needs no cut.
    const uint64_t end = static_cast<uint64_t>(off.QuadPart) + tail.size();
    if (end < diskLength && !SetEndOfFile(file.Get())) return false;
    diskLength = end;
    dirty = Position();
    pendingBytes = 0;
    return true;
  }

  // Writes the tail now when that is cheap enough (see the design note).
  void MaybeFlush() {
    if (dirty.clean || failed) return;
    size_t tail = TotalBytes() - Offset(dirty);
    if (tail > kEagerTail && tail > 2 * pendingBytes) return;
    if (!WriteTail()) {
      // Retried once more at Close(); until then the disk keeps an older, whole text.
      failed = true;
      MarkDirty(Position());
    }
  }

  Section& SectionFor(const std::string& name) {
    auto it = sectionIndex.find(Lower(name));
    if (it != sectionIndex.end()) return sections[it->second];
    sections.push_back(Section());
    Section& s = sections.back();
    s.name = name;
    s.bytes = s.HeaderBytes(sections.size() == 1);
    sectionIndex.emplace(Lower(name), sections.size() - 1);
    MarkDirty(Position{sections.size() - 1, -1, false});
    pendingBytes += s.bytes;
    return s;
  }
};

TUninstallLog::TUninstallLog(const std::string& path) : impl_(new Impl) {
  impl_->path = path;
  impl_->Load();
}

TUninstallLog::~TUninstallLog() { Close(); }

void TUninstallLog::WriteString(const std::string& section, const std::string& key,
                                const std::string& value) {
  Impl& d = *impl_;
  Section& s = d.SectionFor(section);
  size_t si = static_cast<size_t>(&s - d.sections.data());
  auto it = s.index.find(Lower(key));
  if (it == s.index.end()) {
    Line l;
    l.key = key;
    l.value = value;
    s.index.emplace(Lower(key), s.lines.size());
    s.lines.push_back(l);
    s.bytes += l.Bytes();
    d.pendingBytes += l.Bytes();
    d.MarkDirty(Position{si, static_cast<long>(s.lines.size() - 1), false});
  } else {
    Line& l = s.lines[it->second];
    if (l.hasValue && l.value == value) return;
    s.bytes -= l.Bytes();
    l.value = value;
    l.hasValue = true;
    s.bytes += l.Bytes();
    d.pendingBytes += l.Bytes();
    d.MarkDirty(Position{si, static_cast<long>(it->second), false});
  }
  d.MaybeFlush();
}

void TUninstallLog::WriteInteger(const std::string& section, const std::string& key,
                                 int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TUninstallLog::EraseSection(const std::string& section) {
  Impl& d = *impl_;
  auto it = d.sectionIndex.find(Lower(section));
  if (it == d.sectionIndex.end()) return;
  size_t si = it->second;
  d.sections.erase(d.sections.begin() + static_cast<long>(si));
  // The section that now comes first, if any, loses its leading empty line.
  if (si == 0 && !d.sections.empty()) {
    Section& s = d.sections[0];
    s.bytes = s.HeaderBytes(true);
    for (const Line& l : s.lines) s.bytes += l.Bytes();
  }
  d.RebuildSectionIndex();
  if (!d.dirty.clean && d.dirty.section > si) d.dirty = Position();
  d.MarkDirty(Position{si, -1, false});
  d.MaybeFlush();
}

std::string TUninstallLog::ReadString(const std::string& section, const std::string& key,
                                      const std::string& fallback) const {
  const Impl& d = *impl_;
  auto it = d.sectionIndex.find(Lower(section));
  if (it == d.sectionIndex.end()) return fallback;
  const Section& s = d.sections[it->second];
  auto k = s.index.find(Lower(key));
  if (k == s.index.end()) return fallback;
  return s.lines[k->second].value;
}

bool TUninstallLog::SectionExists(const std::string& section) const {
  return impl_->sectionIndex.count(Lower(section)) != 0;
}

void TUninstallLog::Close() {
  Impl& d = *impl_;
  if (!d.dirty.clean) {
    if (d.WriteTail()) {
      d.failed = false;
    } else {
      d.failed = true;
    }
  }
  d.file.Reset();
}

bool TUninstallLog::Failed() const { return impl_->failed; }

const std::string& TUninstallLog::Path() const { return impl_->path; }

std::string ChooseUninstallLogName(const std::string& installDir) {
  std::string name = installDir + "\\DelList" + ".lst";
  // Anything of that name (a file, or a folder we could not write into) is taken.
  for (unsigned n = 1; GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; ++n) {
    name = installDir + "\\DelList" + std::to_string(n) + ".lst";
  }
  return name;
}
