// Writing a ZIP archive whose members are stored (not compressed), for the installer that
// `parvane build` makes.
//
// Stored members keep the tool free of a compressor of its own and of any library the
// Windows builds of the tool would need: the set it packs is mostly the package, which is
// compressed already. Every field that could vary between runs is fixed (the time stamp is
// 1980-01-01 00:00, the host is MS-DOS, the attributes are "archive"), so the same members
// always give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/parvane/Manifest.h"  // ToolStatus

namespace parvane {

struct ZipMember {
  std::string name;           // stored as it is: a plain name, ASCII, no folders
  std::vector<uint8_t> data;
};

// The archive of the members in their order. Fails when an archive without ZIP64 records
// cannot hold them (4 GiB, 65535 members, a name of 64 KiB) or a name is not plain.
ToolStatus WriteStoredZip(const std::vector<ZipMember>& members, std::vector<uint8_t>* zip);

}  // namespace parvane
