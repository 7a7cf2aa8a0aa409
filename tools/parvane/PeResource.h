// Resource-only Windows libraries: a PE image (a DLL without code, imports or relocations)
// whose single section .rsrc holds a resource tree, written from a list of resources and
// read back from any PE image.
//
// The tree has the three levels Windows uses: type, name, language. At each level the
// entries named by a string come first, in ascending order of their UTF-16 code units with
// ASCII letters compared without regard to case, then the entries named by a number, in
// ascending order; the system's lookup relies on that order. Names are stored as given:
// the system upper-cases a name it is asked for before it searches, so a name that should
// be found must be given in upper case (see IconResourceName in LangLibrary.h).
//
// The writer does not sign, does not add version information and sets no time stamp, so
// the same resources always give the same bytes. The reader trusts nothing in the file:
// every offset is checked against the bytes that are there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/parvane/ToolStatus.h"

namespace parvane {

// The machine a library is made for: a library can be loaded as a program library only by
// a process of the same kind; any process can load it as a data file.
enum class PeMachine { kX86, kX64 };

// A resource type or name: a number (1 to 65535) or a non-empty UTF-16 string.
struct ResourceId {
  uint16_t number = 0;
  std::u16string name;  // used when not empty

  static ResourceId Number(uint16_t n) { return {n, {}}; }
  static ResourceId Name(std::u16string s) { return {0, std::move(s)}; }
  bool IsName() const { return !name.empty(); }
  bool operator==(const ResourceId& o) const { return number == o.number && name == o.name; }
};

// Resource types used here.
constexpr uint16_t kResourceIcon = 3;        // one image of an icon
constexpr uint16_t kResourceString = 6;      // a block of 16 strings
constexpr uint16_t kResourceGroupIcon = 14;  // an icon: its images' directory

struct Resource {
  ResourceId type;
  ResourceId name;
  uint16_t language = 0;  // 0: language neutral, found first by every lookup
  std::vector<uint8_t> data;
};

// The PE image of a resource-only library holding the resources. Fails on a type or name
// that is neither a number nor a string, on two resources with the same type, name and
// language, and on a resource section that would not fit the format's 32-bit sizes.
ToolStatus WriteResourceLibrary(const std::vector<Resource>& resources, PeMachine machine,
                                std::vector<uint8_t>* image);

// Every resource of a PE image (any PE32 or PE32+ image, not only ours), in the order of
// the tree, and the image's machine (kX86 for any machine but x64). An image without a
// resource section gives an empty list.
ToolStatus ReadResourceLibrary(const std::vector<uint8_t>& image, std::vector<Resource>* resources,
                               PeMachine* machine);

// The checksum field of a PE image's optional header computed over the image (the field
// itself counted as zero), as the system's image checker computes it.
uint32_t PeChecksum(const std::vector<uint8_t>& image);

// String tables: the strings with ids 0 to 65535 are kept in blocks of 16; block b (a
// resource named b + 1) holds ids 16 b to 16 b + 15, each as a length and UTF-16 units.
// An empty string is not present. Strings longer than 65535 units are refused.
ToolStatus StringTableResources(const std::vector<std::pair<uint16_t, std::u16string>>& strings,
                                std::vector<Resource>* resources);
// The non-empty strings of the string-table resources among resources, by id. A block that
// is cut short is an error.
ToolStatus ReadStringTable(const std::vector<Resource>& resources,
                           std::vector<std::pair<uint16_t, std::u16string>>* strings);

}  // namespace parvane
