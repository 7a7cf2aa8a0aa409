// Writing a ZIP archive for the installer that `parvane build` makes: each member stored, or
// compressed with Deflate (zlib, at its highest level) when that makes it smaller.
//
// Every field that could vary between runs is fixed (the time stamp is 1980-01-01 00:00, the
// host is MS-DOS, the attributes are "archive") and zlib's output depends on its input and
// its settings only, so the same members always give the same bytes; the Windows builds of
// the tool link zlib built from the same Debian source as the native one (scripts/deps).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/parvane/ToolStatus.h"

namespace parvane {

struct ZipMember {
  std::string name;           // stored as it is: a plain name, ASCII, no folders
  std::vector<uint8_t> data;
  bool stored = false;        // stays stored even in an archive that compresses
};

// The archive of the members in their order; with deflate, the members that shrink are
// compressed (but those marked stored). Fails when an archive without ZIP64 records cannot hold them (4 GiB, 65535
// members, a name of 64 KiB) or a name is not plain.
ToolStatus WriteZip(const std::vector<ZipMember>& members, bool deflate, std::vector<uint8_t>* zip);
// WriteZip without compression: every member stored.
ToolStatus WriteStoredZip(const std::vector<ZipMember>& members, std::vector<uint8_t>* zip);

}  // namespace parvane
