// Extracting and listing a whole package with setup's own reader, for `parvane pak
// extract` and `parvane pak list`.
#pragma once

#include <cstdio>
#include <string>

#include "tools/parvane/ToolStatus.h"

namespace parvane {

// Writes every file of the package to dest_dir/<section index from 0>/<stored name>,
// creating the folders. Stops at the first damage (the partly written file is removed by
// the reader). A file without a record is reported and counted as a failure.
ToolStatus ExtractPackage(const std::string& package, const std::string& dest_dir);

// Prints the header (with the checksum verdict), the sections and their files to out.
ToolStatus ListPackage(const std::string& package, std::FILE* out);

// "2.0.0 accepted" rule of setup: refused only when byte 1 is not 2, byte 2 is not 0 and
// byte 3 is not 0, all at once.
bool PackageVersionAccepted(const uint8_t version[3]);

}  // namespace parvane
