// WriteResourceLibrary / ReadResourceLibrary: see PeResource.h.
//
// Image written: DOS header and a short DOS program at 0, the PE headers at 0x80, one
// section .rsrc at file offset 0x200 and address 0x1000. The resource section holds, in
// this order: the directory tables (root, the name tables of each type, the language
// tables of each name), the name strings, the data entries, and the resource data, each
// datum starting on an 8-byte boundary.
#include "tools/parvane/PeResource.h"
#include "tools/parvane/Bytes.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace parvane {

namespace {

constexpr uint32_t kHeadersSize = 0x200;   // file offset of the section
constexpr uint32_t kFileAlign = 0x200;
constexpr uint32_t kSectionAlign = 0x1000;
constexpr uint32_t kSectionRva = 0x1000;
constexpr uint32_t kPeOffset = 0x80;
constexpr uint32_t kOptionalAt = kPeOffset + 4 + 20;
constexpr uint32_t kChecksumAt = 64;       // in the optional header, both kinds
constexpr uint32_t kNameIsString = 0x80000000u;
constexpr uint32_t kIsDirectory = 0x80000000u;
// No tree in a real library comes near this; a damaged tree whose tables point at each
// other could otherwise describe billions of resources.
constexpr size_t kMaxResources = 1u << 20;

ToolStatus Fail(const std::string& message) { return ToolStatus::Error(message); }


uint32_t AlignUp(uint32_t v, uint32_t a) { return (v + a - 1) & ~(a - 1); }

// Order of the entries of one directory table: strings first (ASCII letters without
// regard to case), then numbers.
char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
bool IdLess(const ResourceId& a, const ResourceId& b) {
  if (a.IsName() != b.IsName()) return a.IsName();
  if (!a.IsName()) return a.number < b.number;
  return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                      [](char16_t x, char16_t y) { return FoldAscii(x) < FoldAscii(y); });
}
struct IdOrder {
  bool operator()(const ResourceId& a, const ResourceId& b) const { return IdLess(a, b); }
};

// type -> name -> language -> index into the resource list
using LanguageMap = std::map<uint16_t, size_t>;
using NameMap = std::map<ResourceId, LanguageMap, IdOrder>;
using TypeMap = std::map<ResourceId, NameMap, IdOrder>;

std::string Describe(const ResourceId& id) {
  if (!id.IsName()) return std::to_string(id.number);
  std::string s;
  for (char16_t c : id.name) s += c < 0x80 ? static_cast<char>(c) : '?';
  return "\"" + s + "\"";
}

// The resource section's bytes for the tree, data entries holding addresses from rva.
class SectionWriter {
 public:
  SectionWriter(const std::vector<Resource>& resources, const TypeMap& tree)
      : resources_(resources), tree_(tree) {}

  ToolStatus Write(uint32_t rva, std::vector<uint8_t>* out) {
    // Sizes of every part, in the order they are laid out.
    uint64_t tables = Table(tree_.size());
    bool tooMany = tree_.size() > 0xFFFF;
    for (const auto& type : tree_) {
      tables += Table(type.second.size());
      tooMany = tooMany || type.second.size() > 0xFFFF;
      for (const auto& name : type.second) {
        tables += Table(name.second.size());
        tooMany = tooMany || name.second.size() > 0xFFFF;
      }
    }
    if (tooMany) return Fail("a resource table would hold more than 65535 entries");
    uint64_t strings = 0;
    std::vector<const std::u16string*> texts;
    auto addString = [&](const ResourceId& id) {
      if (!id.IsName()) return;
      stringAt_[&id.name] = 0;
      texts.push_back(&id.name);
    };
    for (const auto& type : tree_) {
      addString(type.first);
      for (const auto& name : type.second) addString(name.first);
    }
    for (const std::u16string* t : texts) strings += 2 + 2 * uint64_t(t->size());
    uint64_t entriesAt = (tables + strings + 3) & ~uint64_t(3);
    uint64_t dataAt = (entriesAt + 16 * uint64_t(resources_.size()) + 7) & ~uint64_t(7);
    uint64_t end = dataAt;
    for (const Resource& r : resources_) end = ((end + r.data.size()) + 7) & ~uint64_t(7);
    if (end + rva > 0x7FFFFFFF)
      return Fail("the resources are too large for one library");

    out_.assign(static_cast<size_t>(end), 0);
    // Strings, then data entries and data, so the tables can point at them.
    uint32_t at = static_cast<uint32_t>(tables);
    for (const std::u16string* t : texts) {
      stringAt_[t] = at;
      Put16(out_, at, static_cast<uint32_t>(t->size()));
      for (size_t i = 0; i < t->size(); ++i) Put16(out_, at + 2 + 2 * i, (*t)[i]);
      at += 2 + 2 * static_cast<uint32_t>(t->size());
    }
    uint32_t entry = static_cast<uint32_t>(entriesAt);
    uint32_t data = static_cast<uint32_t>(dataAt);
    entryAt_.resize(resources_.size());
    for (const auto& type : tree_)
      for (const auto& name : type.second)
        for (const auto& language : name.second) {
          const Resource& r = resources_[language.second];
          entryAt_[language.second] = entry;
          Put32(out_, entry, rva + data);
          Put32(out_, entry + 4, static_cast<uint32_t>(r.data.size()));
          if (!r.data.empty()) std::memcpy(&out_[data], r.data.data(), r.data.size());
          entry += 16;
          data = AlignUp(data + static_cast<uint32_t>(r.data.size()), 8);
        }
    // Tables breadth first: root, name tables, language tables.
    uint32_t next = Table(tree_.size());
    std::vector<uint32_t> nameTables, languageTables;
    for (const auto& type : tree_) {
      nameTables.push_back(next);
      next += Table(type.second.size());
    }
    for (const auto& type : tree_)
      for (const auto& name : type.second) {
        languageTables.push_back(next);
        next += Table(name.second.size());
      }
    size_t t = 0, n = 0;
    uint32_t row = Header(0, tree_);
    for (const auto& type : tree_) {
      Entry(row, type.first, kIsDirectory | nameTables[t]);
      row += 8;
      uint32_t nameRow = Header(nameTables[t++], type.second);
      for (const auto& name : type.second) {
        Entry(nameRow, name.first, kIsDirectory | languageTables[n]);
        nameRow += 8;
        uint32_t languageRow = Header(languageTables[n++], name.second);
        for (const auto& language : name.second) {
          Entry(languageRow, ResourceId::Number(language.first), entryAt_[language.second]);
          languageRow += 8;
        }
      }
    }
    out->swap(out_);
    return ToolStatus::Ok();
  }

 private:
  static uint32_t Table(size_t entries) { return 16 + 8 * static_cast<uint32_t>(entries); }

  // Writes a table header; returns the offset of its first entry.
  template <typename Map>
  uint32_t Header(uint32_t at, const Map& entries) {
    uint32_t named = 0;
    for (const auto& e : entries) named += Named(e.first) ? 1 : 0;
    Put16(out_, at + 12, named);
    Put16(out_, at + 14, static_cast<uint32_t>(entries.size()) - named);
    return at + 16;
  }
  static bool Named(const ResourceId& id) { return id.IsName(); }
  static bool Named(uint16_t) { return false; }

  void Entry(uint32_t at, const ResourceId& id, uint32_t target) {
    Put32(out_, at, id.IsName() ? kNameIsString | stringAt_.at(&id.name) : id.number);
    Put32(out_, at + 4, target);
  }

  const std::vector<Resource>& resources_;
  const TypeMap& tree_;
  std::vector<uint8_t> out_;
  std::map<const std::u16string*, uint32_t> stringAt_;
  std::vector<uint32_t> entryAt_;
};

// The DOS program at 0x40: prints the text at 0x4E and ends with exit code 1.
const uint8_t kDosProgram[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09,
                               0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
const char kDosText[] = "This file is a Windows resource library.\r\n$";

}  // namespace

uint32_t PeChecksum(const std::vector<uint8_t>& image) {
  uint64_t field = UINT64_MAX;
  if (image.size() >= 0x40) {
    uint64_t pe = Get32(&image[0x3C]);
    if (pe + 24 + kChecksumAt + 4 <= image.size()) field = pe + 24 + kChecksumAt;
  }
  uint32_t sum = 0;
  for (size_t i = 0; i < image.size(); i += 2) {
    if (i == field || i == field + 2) continue;
    uint32_t word = image[i] | (i + 1 < image.size() ? image[i + 1] << 8 : 0);
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return sum + static_cast<uint32_t>(image.size());
}

ToolStatus WriteResourceLibrary(const std::vector<Resource>& resources, PeMachine machine,
                                std::vector<uint8_t>* image) {
  TypeMap tree;
  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    if ((!r.type.IsName() && r.type.number == 0) || (!r.name.IsName() && r.name.number == 0))
      return Fail("a resource needs a type and a name (a number from 1 or a text)");
    if (r.type.name.size() > 0xFFFF || r.name.name.size() > 0xFFFF)
      return Fail("a resource name is too long");
    auto placed = tree[r.type][r.name].emplace(r.language, i);
    if (!placed.second)
      return Fail("two resources of type " + Describe(r.type) + " are named " + Describe(r.name));
  }
  std::vector<uint8_t> section;
  SectionWriter writer(resources, tree);
  ToolStatus st = writer.Write(kSectionRva, &section);
  if (!st.ok) return st;

  const bool x64 = machine == PeMachine::kX64;
  const uint32_t optionalSize = x64 ? 240 : 224;
  const uint32_t sectionSize = static_cast<uint32_t>(section.size());
  const uint32_t rawSize = AlignUp(sectionSize, kFileAlign);
  std::vector<uint8_t>& b = *image;
  b.assign(kHeadersSize + rawSize, 0);
  // DOS header: a program of 4 paragraphs of header, then the code.
  b[0] = 'M';
  b[1] = 'Z';
  Put16(b, 0x02, 0x90);   // bytes in the last page
  Put16(b, 0x04, 3);      // pages
  Put16(b, 0x08, 4);      // header paragraphs
  Put16(b, 0x0C, 0xFFFF); // most memory
  Put16(b, 0x10, 0xB8);   // initial SP
  Put16(b, 0x18, 0x40);   // relocation table
  Put32(b, 0x3C, kPeOffset);
  std::memcpy(&b[0x40], kDosProgram, sizeof kDosProgram);
  std::memcpy(&b[0x40 + sizeof kDosProgram], kDosText, sizeof kDosText - 1);
  // PE signature and file header.
  std::memcpy(&b[kPeOffset], "PE\0\0", 4);
  const uint32_t file = kPeOffset + 4;
  Put16(b, file + 0, x64 ? 0x8664 : 0x014C);  // machine
  Put16(b, file + 2, 1);                        // sections
  Put16(b, file + 16, optionalSize);
  // executable image, DLL; 32-bit machine or large addresses
  Put16(b, file + 18, x64 ? 0x2022 : 0x2102);
  // Optional header.
  const uint32_t o = kOptionalAt;
  Put16(b, o + 0, x64 ? 0x20B : 0x10B);
  b[o + 2] = 1;  // linker version 1.0: the version of this writer
  Put32(b, o + 8, rawSize);     // initialised data
  Put32(b, o + 20, kSectionRva);  // base of code (there is none)
  uint32_t at;                  // first field after the image base
  if (x64) {
    Put64(b, o + 24, 0x180000000ull);
    at = o + 32;
  } else {
    Put32(b, o + 24, kSectionRva);  // base of data
    Put32(b, o + 28, 0x10000000u);
    at = o + 32;
  }
  Put32(b, at + 0, kSectionAlign);
  Put32(b, at + 4, kFileAlign);
  const uint32_t major = x64 ? 5 : 4, minor = x64 ? 2 : 0;
  Put16(b, at + 8, major);   // operating system version
  Put16(b, at + 10, minor);
  Put16(b, at + 16, major);  // subsystem version
  Put16(b, at + 18, minor);
  Put32(b, o + 56, kSectionRva + AlignUp(sectionSize, kSectionAlign));  // size of image
  Put32(b, o + 60, kHeadersSize);
  Put16(b, o + 68, 2);       // Windows GUI subsystem
  Put16(b, o + 70, 0x0500);  // no exception handlers, compatible with data execution prevention
  // Stack reserve and commit, heap reserve and commit: pointer-sized fields.
  const uint32_t memory[4] = {0x100000, 0x1000, 0x100000, 0x1000};
  const uint32_t width = x64 ? 8 : 4;
  for (uint32_t i = 0; i < 4; ++i) {
    if (x64) Put64(b, o + 72 + width * i, memory[i]);
    else Put32(b, o + 72 + width * i, memory[i]);
  }
  const uint32_t loaderFlags = o + 72 + 4 * width;
  Put32(b, loaderFlags + 4, 16);  // number of data directories
  const uint32_t dirs = loaderFlags + 8;
  Put32(b, dirs + 2 * 8, kSectionRva);  // the resource directory
  Put32(b, dirs + 2 * 8 + 4, sectionSize);
  // Section table.
  const uint32_t s = o + optionalSize;
  std::memcpy(&b[s], ".rsrc", 5);
  Put32(b, s + 8, sectionSize);
  Put32(b, s + 12, kSectionRva);
  Put32(b, s + 16, rawSize);
  Put32(b, s + 20, kHeadersSize);
  Put32(b, s + 36, 0x40000040u);  // initialised data, readable
  if (!section.empty()) std::memcpy(&b[kHeadersSize], section.data(), section.size());
  Put32(b, o + kChecksumAt, PeChecksum(b));
  return ToolStatus::Ok();
}

namespace {

// Reads the resource tree of an image whose resource directory lies at file offset base
// with size bytes, at address rva.
class TreeReader {
 public:
  TreeReader(const std::vector<uint8_t>& image, std::vector<Resource>* out) : image_(image), out_(out) {}

  // Maps an address of the image to a file offset with at least size bytes behind it in
  // the file's part of the first section that holds the address; *left: the bytes there.
  bool Map(uint32_t address, uint32_t size, size_t* offset, uint32_t* left = nullptr) const {
    for (const SectionSpan& s : sections_) {
      if (address < s.rva || address - s.rva >= s.size) continue;
      uint32_t into = address - s.rva;
      if (s.size - into < size) return false;
      *offset = s.raw + into;
      if (left) *left = s.size - into;
      return true;
    }
    return false;
  }

  ToolStatus Read(size_t pe) {
    const uint8_t* f = &image_[pe + 4];
    uint32_t sectionCount = Get16(f + 2);
    uint32_t optionalSize = Get16(f + 16);
    size_t o = pe + 24;
    if (image_.size() - o < optionalSize || optionalSize < 2) return Fail("the PE headers are cut short");
    uint32_t magic = Get16(&image_[o]);
    uint32_t dirsAt = magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0;
    if (dirsAt == 0) return Fail("the optional header is of an unknown kind");
    size_t table = o + optionalSize;
    if ((image_.size() - table) / 40 < sectionCount) return Fail("the section table is cut short");
    for (uint32_t i = 0; i < sectionCount; ++i) {
      const uint8_t* h = &image_[table + 40 * i];
      SectionSpan span{Get32(h + 12), 0, Get32(h + 20)};
      uint32_t raw = Get32(h + 16);
      if (span.raw > image_.size()) continue;
      // The part of the section that the file holds.
      span.size = static_cast<uint32_t>(std::min<uint64_t>(raw, image_.size() - span.raw));
      sections_.push_back(span);
    }
    if (optionalSize < dirsAt + 3 * 8 || Get32(&image_[o + dirsAt - 4]) < 3) return ToolStatus::Ok();
    uint32_t rva = Get32(&image_[o + dirsAt + 16]);
    uint32_t size = Get32(&image_[o + dirsAt + 20]);
    if (rva == 0 && size == 0) return ToolStatus::Ok();
    // Offsets inside the tree count from the directory; it may not reach past its section.
    if (!Map(rva, 16, &base_, &limit_)) return Fail("the resource directory lies outside the file");
    ResourceId path[2];
    return Table(0, 0, path);
  }

 private:
  struct SectionSpan {
    uint32_t rva;
    uint32_t size;  // bytes present in the file
    uint32_t raw;
  };

  ToolStatus Table(uint32_t at, int level, ResourceId* path) {
    if (at > limit_ || limit_ - at < 16) return Fail("a resource table lies outside its section");
    const uint8_t* t = &image_[base_ + at];
    uint32_t count = Get16(t + 12) + Get16(t + 14);
    if ((limit_ - at - 16) / 8 < count) return Fail("a resource table is cut short");
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = t + 16 + 8 * i;
      uint32_t name = Get32(e), target = Get32(e + 4);
      ResourceId id;
      if (name & kNameIsString) {
        uint32_t s = name & ~kNameIsString;
        if (s > limit_ || limit_ - s < 2) return Fail("a resource name lies outside its section");
        uint32_t length = Get16(&image_[base_ + s]);
        if ((limit_ - s - 2) / 2 < length) return Fail("a resource name is cut short");
        for (uint32_t k = 0; k < length; ++k)
          id.name.push_back(static_cast<char16_t>(Get16(&image_[base_ + s + 2 + 2 * k])));
        if (id.name.empty()) return Fail("a resource has an empty name");
      } else {
        id.number = static_cast<uint16_t>(name);
      }
      bool directory = (target & kIsDirectory) != 0;
      if (directory != (level < 2)) return Fail("the resource tree is not three levels deep");
      if (level < 2) {
        path[level] = id;
        ToolStatus st = Table(target & ~kIsDirectory, level + 1, path);
        if (!st.ok) return st;
        continue;
      }
      if (target > limit_ || limit_ - target < 16) return Fail("a resource entry lies outside its section");
      const uint8_t* d = &image_[base_ + target];
      uint32_t dataRva = Get32(d), dataSize = Get32(d + 4);
      size_t offset;
      if (!Map(dataRva, dataSize, &offset)) return Fail("resource data lie outside the file");
      if (out_->size() >= kMaxResources) return Fail("the resource tree holds too many resources");
      Resource r;
      r.type = path[0];
      r.name = path[1];
      r.language = id.number;
      r.data.assign(image_.begin() + static_cast<std::ptrdiff_t>(offset),
                    image_.begin() + static_cast<std::ptrdiff_t>(offset + dataSize));
      out_->push_back(std::move(r));
    }
    return ToolStatus::Ok();
  }

  const std::vector<uint8_t>& image_;
  std::vector<Resource>* out_;
  std::vector<SectionSpan> sections_;
  size_t base_ = 0;    // file offset of the resource directory
  uint32_t limit_ = 0; // bytes of the section from the directory on
};

}  // namespace

ToolStatus ReadResourceLibrary(const std::vector<uint8_t>& image, std::vector<Resource>* resources,
                               PeMachine* machine) {
  resources->clear();
  if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z')
    return Fail("not a Windows library (no MZ header)");
  uint32_t pe = Get32(&image[0x3C]);
  if (pe > image.size() || image.size() - pe < 24 || std::memcmp(&image[pe], "PE\0\0", 4) != 0)
    return Fail("not a Windows library (no PE header)");
  *machine = Get16(&image[pe + 4]) == 0x8664 ? PeMachine::kX64 : PeMachine::kX86;
  TreeReader reader(image, resources);
  return reader.Read(pe);
}

ToolStatus StringTableResources(const std::vector<std::pair<uint16_t, std::u16string>>& strings,
                                std::vector<Resource>* resources) {
  std::map<uint32_t, std::map<uint32_t, const std::u16string*>> blocks;
  for (const auto& s : strings) {
    if (s.second.size() > 0xFFFF) return Fail("string " + std::to_string(s.first) + " is too long");
    if (s.second.empty()) continue;
    if (!blocks[s.first / 16u].emplace(s.first % 16u, &s.second).second)
      return Fail("string " + std::to_string(s.first) + " is given twice");
  }
  for (const auto& block : blocks) {
    Resource r;
    r.type = ResourceId::Number(kResourceString);
    r.name = ResourceId::Number(static_cast<uint16_t>(block.first + 1));
    for (uint32_t i = 0; i < 16; ++i) {
      auto it = block.second.find(i);
      const std::u16string* text = it == block.second.end() ? nullptr : it->second;
      size_t length = text ? text->size() : 0;
      r.data.push_back(static_cast<uint8_t>(length));
      r.data.push_back(static_cast<uint8_t>(length >> 8));
      for (size_t k = 0; k < length; ++k) {
        r.data.push_back(static_cast<uint8_t>((*text)[k]));
        r.data.push_back(static_cast<uint8_t>((*text)[k] >> 8));
      }
    }
    resources->push_back(std::move(r));
  }
  return ToolStatus::Ok();
}

ToolStatus ReadStringTable(const std::vector<Resource>& resources,
                           std::vector<std::pair<uint16_t, std::u16string>>* strings) {
  strings->clear();
  for (const Resource& r : resources) {
    if (r.type.IsName() || r.type.number != kResourceString) continue;
    if (r.name.IsName() || r.name.number == 0) return Fail("a string block has no block number");
    uint32_t first = (r.name.number - 1u) * 16u;
    size_t at = 0;
    for (uint32_t i = 0; i < 16; ++i) {
      if (r.data.size() - at < 2) return Fail("string block " + std::to_string(r.name.number) + " is cut short");
      uint32_t length = Get16(&r.data[at]);
      at += 2;
      if ((r.data.size() - at) / 2 < length)
        return Fail("string block " + std::to_string(r.name.number) + " is cut short");
      std::u16string text;
      for (uint32_t k = 0; k < length; ++k) text.push_back(static_cast<char16_t>(Get16(&r.data[at + 2 * k])));
      at += 2 * length;
      if (!text.empty()) strings->emplace_back(static_cast<uint16_t>(first + i), std::move(text));
    }
  }
  std::sort(strings->begin(), strings->end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return ToolStatus::Ok();
}

}  // namespace parvane
