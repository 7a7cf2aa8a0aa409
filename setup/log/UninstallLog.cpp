// The uninstall log writer (see UninstallLog.h for its use). Portable: the disk is reached
// only through TLogFile.
//
// Design: the log is held in memory as sections of "Key=Value" lines, in file order, with a
// case-insensitive index per section. An existing file is parsed by the INI reader
// (TIniFile), and the indexes follow its rule: the first section of a name and the first
// line of a key answer; other lines are kept but never found. A section read from the file
// is indexed when it is first searched: an action that adds its own section to a log of
// many thousand file lines does not index those lines. The serialised text is
//   [Section]\r\n Key=Value\r\n ...   with one empty line before every section but the first.
// The object remembers the first byte where memory and disk differ (dirty, a position
// given as section and line so the tail can be produced without walking the whole log).
// A flush writes the text from that byte to the end and cuts the file there. Appending a
// key to the last section therefore writes one line; adding a key to an earlier section
// rewrites the sections behind it. To keep the cost linear also when a long section sits
// behind the one that grows, a flush waits while the tail to rewrite is larger than
// kEagerTail and more than twice the bytes added since the last flush: every byte written
// is then paid for by bytes the caller added. Close() (and the destructor) always flush,
// so the file is complete when an action lets its log go.
//
// Invariants: bytes of every section equals the length of its serialised text; disk holds
// exactly the serialised text up to dirty (or everything when dirty is clean).
#include "setup/log/UninstallLog.h"

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "setup/log/LogFormat.h"
#include "setup/script/IniFile.h"

namespace {

constexpr size_t kEagerTail = 4096;

// Names as the INI reading rule compares them.
std::string Lookup(const std::string& name) { return TIniFile::LookupName(name); }

struct Line {
  std::string key;       // a key's name; a comment's whole text
  std::string value;     // as written after '='
  bool hasValue = true;  // false for a key without '=' or a comment kept from an existing file
  bool comment = false;  // a comment kept from an existing file: never found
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
  size_t bytes = 0;

  // Lookup name -> the key's first line, made on the section's first search (a section read
  // from the file that nobody searches is never indexed).
  std::unordered_map<std::string, size_t>& Index() const {
    if (!indexed) {
      for (size_t j = 0; j < lines.size(); ++j) {
        if (!lines[j].comment) index.emplace(Lookup(lines[j].key), j);
      }
      indexed = true;
    }
    return index;
  }
  mutable std::unordered_map<std::string, size_t> index;
  mutable bool indexed = false;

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

}  // namespace

struct TUninstallLog::Impl {
  std::string path;
  std::unique_ptr<TLogFile> file;
  std::vector<Section> sections;
  std::unordered_map<std::string, size_t> sectionIndex;  // lookup name -> first section
  Position dirty;
  size_t pendingBytes = 0;  // bytes added to the text since the last flush
  bool failed = false;      // a flush did not reach the disk; retried at Close()
  bool unreadable = false;  // the file exists but could not be read: never written

  // The first section of a name is the one found, as the reader finds it.
  void RebuildSectionIndex() {
    sectionIndex.clear();
    for (size_t i = 0; i < sections.size(); ++i) {
      if (!sections[i].headerless) sectionIndex.emplace(Lookup(sections[i].name), i);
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
    switch (file->ReadAll(text)) {
      case TLogFileStatus::kMissing:
        return;
      case TLogFileStatus::kUnreadable:
        // A file that is there but cannot be read is never written over: what it holds
        // would be lost.
        unreadable = true;
        return;
      case TLogFileStatus::kOk:
        break;
    }
    TIniFile ini;
    ini.Parse(text);
    std::vector<TIniFile::TSection> read = ini.TakeSections();
    sections.reserve(read.size());
    for (TIniFile::TSection& r : read) {
      sections.push_back(Section());
      Section& s = sections.back();
      s.name = std::move(r.name);
      s.headerless = !r.headed;
      s.lines.reserve(r.lines.size());
      for (TIniFile::TLine& l : r.lines) {
        s.lines.push_back(Line{std::move(l.name), std::move(l.raw),
                               l.kind == TIniFile::TLineKind::kValue,
                               l.kind == TIniFile::TLineKind::kComment});
      }
      s.bytes = s.HeaderBytes(sections.size() == 1);
      for (const Line& l : s.lines) s.bytes += l.Bytes();
    }
    RebuildSectionIndex();
    // A file written by other means may be laid out differently; then the first flush
    // rewrites it whole in this layout (the same lines, without blank lines and blanks
    // around names and values).
    if (TextFrom(Position()) != text) MarkDirty(Position());
  }

  bool WriteTail() {
    if (dirty.clean) return true;
    if (unreadable) return false;
    if (!file->WriteTail(Offset(dirty), TextFrom(dirty))) return false;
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

  // Sets Key=Value in memory (see WriteString); the caller flushes.
  void Put(const std::string& section, const std::string& key, const std::string& value);

  // A new section goes at the end, but before the uninstaller's own section when that is
  // the last one: it stays behind the sections of fixed layout.
  Section& SectionFor(const std::string& name) {
    auto it = sectionIndex.find(Lookup(name));
    if (it != sectionIndex.end()) return sections[it->second];
    size_t at = sections.size();
    if (at > 0 && !sections.back().headerless &&
        Lookup(sections.back().name) == Lookup(unlog::kDetails))
      --at;
    sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(at), Section());
    Section& s = sections[at];
    s.name = name;
    s.bytes = s.HeaderBytes(at == 0);
    if (at == 0 && sections.size() > 1) {
      // The section it went before is no longer the first: it gets its leading empty line.
      Section& next = sections[1];
      next.bytes = next.HeaderBytes(false);
      for (const Line& l : next.lines) next.bytes += l.Bytes();
    }
    RebuildSectionIndex();
    MarkDirty(Position{at, -1, false});
    pendingBytes += s.bytes;
    return s;
  }
};

TUninstallLog::TUninstallLog(const std::string& path, std::unique_ptr<TLogFile> file)
    : impl_(new Impl) {
  impl_->path = path;
  impl_->file = std::move(file);
  impl_->Load();
}

TUninstallLog::~TUninstallLog() { Close(); }

void TUninstallLog::WriteString(const std::string& section, const std::string& key,
                                const std::string& value) {
  impl_->Put(section, key, value);
  impl_->MaybeFlush();
}

void TUninstallLog::WriteStrings(const std::string& section,
                                 std::initializer_list<std::pair<std::string, std::string>> keys) {
  for (const auto& k : keys) impl_->Put(section, k.first, k.second);
  impl_->MaybeFlush();
}

void TUninstallLog::Impl::Put(const std::string& section, const std::string& key,
                              const std::string& value) {
  Impl& d = *this;
  Section& s = d.SectionFor(section);
  size_t si = static_cast<size_t>(&s - d.sections.data());
  std::unordered_map<std::string, size_t>& index = s.Index();
  auto it = index.find(Lookup(key));
  if (it == index.end()) {
    Line l;
    l.key = key;
    l.value = value;
    index.emplace(Lookup(key), s.lines.size());
    s.bytes += l.Bytes();
    d.pendingBytes += l.Bytes();
    s.lines.push_back(std::move(l));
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
}

void TUninstallLog::WriteInteger(const std::string& section, const std::string& key,
                                 int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TUninstallLog::EraseSection(const std::string& section) {
  Impl& d = *impl_;
  auto it = d.sectionIndex.find(Lookup(section));
  if (it == d.sectionIndex.end()) return;
  size_t si = it->second;
  d.sections.erase(d.sections.begin() + static_cast<std::ptrdiff_t>(si));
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
  auto it = d.sectionIndex.find(Lookup(section));
  if (it == d.sectionIndex.end()) return fallback;
  const Section& s = d.sections[it->second];
  const std::unordered_map<std::string, size_t>& index = s.Index();
  auto k = index.find(Lookup(key));
  if (k == index.end() || !s.lines[k->second].hasValue) return fallback;
  return TIniFile::ValueOf(s.lines[k->second].value);
}

bool TUninstallLog::SectionExists(const std::string& section) const {
  return impl_->sectionIndex.count(Lookup(section)) != 0;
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
  d.file->Close();
}

bool TUninstallLog::Failed() const { return impl_->failed; }

const std::string& TUninstallLog::Path() const { return impl_->path; }

std::string ChooseUninstallLogName(const std::string& installDir,
                                   const std::function<bool(const std::string&)>& taken) {
  std::string name = installDir + "\\DelList" + ".lst";
  // Anything of that name (a file, or a folder we could not write into) is taken.
  for (unsigned n = 1; taken(name); ++n) {
    name = installDir + "\\DelList" + std::to_string(n) + ".lst";
  }
  return name;
}
