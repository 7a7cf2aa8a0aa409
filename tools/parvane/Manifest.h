// Package manifests: the text that tells `parvane pak create` which files go into which
// section of a package (format described in docs/pak.md).
//
// The manifest is 8-bit text (Windows-1250 for stored names). Source paths are relative
// to the manifest's folder unless absolute. Every stored name is checked as a plain file
// name (IsPlainStoredName), so no package made from a manifest can name a file outside
// its section's folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/parvane/ToolStatus.h"

namespace parvane {

struct ManifestFile {
  std::string source;      // path of the file to pack, as the tool opens it
  std::string stored_name;  // name stored in the package
  int line = 0;            // manifest line, for messages
};

struct ManifestSection {
  uint8_t type = 0;        // section type (0, 4, 8, 16, 32, ...)
  bool inst_must = false;   // the section is always installed
  bool inst_init = false;   // the section is selected at first
  std::vector<ManifestFile> files;
  int line = 0;
};

struct Manifest {
  uint8_t version[3] = {2, 0, 0};
  std::string short_text;  // at most 3 characters
  std::string long_text;   // at most 10 characters
  std::vector<ManifestSection> sections;
};

// Parses manifest text; name is used in messages ("NAME:LINE: ..."), base_dir is joined
// in front of relative source paths (empty: as written).
ToolStatus ParseManifest(const std::string& text, const std::string& name,
                         const std::string& base_dir, Manifest& manifest);
// Reads and parses the manifest file at path.
ToolStatus LoadManifest(const std::string& path, Manifest& manifest);

}  // namespace parvane
