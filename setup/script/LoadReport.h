// The start-up report: turns the result bits of loading a script with its package into the
// text of the one error box setup shows (English line, Czech line, then the file names).
// Portable; the authoring tool's "pak check" prints the same text.
#pragma once

#include <cstdint>
#include <string>

// Bits of TParamInstall::LoadFlags.
enum : uint8_t {
  kLoadBadIdentifier = 1,   // the package does not start with "PAK"
  kLoadHeadUnreadable = 2,  // the header could not be read
  kLoadBadChecksum = 4,     // the header's checksum does not match
  kLoadBadVersion = 16,     // a format version this program does not read
  kLoadNotCompatible = 32,  // the package counts another number of sections than the script
  kLoadMissingFile = 128,   // the script or the package is missing: nothing was checked
};

// The lines for every set bit of 1, 2, 4, 16 and 32, in that order, joined by bare carriage
// returns. Empty when none of those bits is set.
std::string LoadFlagsMessage(uint8_t flags, const std::string& scriptFile,
                             const std::string& packageFile);

// "File not found:\r\r" followed by the path.
std::string FileNotFoundMessage(const std::string& path);
