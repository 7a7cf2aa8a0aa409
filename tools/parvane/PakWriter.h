// Writing a package from a manifest (the layout is the one setup's reader reads:
// setup/package/Package.h, docs/pak.md).
//
// The package is written to OUT.tmp beside the target and renamed to OUT only when every
// file has been packed and the file is closed; on any failure the temporary file is
// removed, so a failed run never leaves a half package (and an existing OUT stays).
// Memory does not depend on file sizes: files are read and compressed one block at a time.
#pragma once

#include <cstdint>
#include <string>

#include "tools/parvane/Manifest.h"

namespace parvane {

struct PakStats {
  int64_t files = 0;
  int64_t input_bytes = 0;    // sum of the files' sizes
  int64_t package_bytes = 0;  // size of the written package
};

ToolStatus WritePackage(const Manifest& manifest, const std::string& out_path, PakStats* stats);

// The 55-byte header for a manifest with its checksum filled in.
void BuildPackageHead(const Manifest& manifest, uint8_t head[55]);

}  // namespace parvane
