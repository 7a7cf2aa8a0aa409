// Splitting a ZIP archive into a volume set: a spanned ZIP whose volumes hold at most the
// given number of bytes each, for the extractor's volume mode.
//
// The first volume starts with the spanning marker (PK 07 08; PK 00 when the whole set fits
// one volume). Every entry's local header (with its name and extra field) and every central
// directory record lies whole on one volume; entry data (with any data descriptor) runs on
// into the next volume wherever the volume is full. Disk numbers and offsets in the central
// directory and the end record count volumes from 0 and bytes from each volume's start. The
// end record lies whole on the last volume; a copy of it goes behind the extractor header.
//
// Pure: bytes in, bytes out, nothing written to disk; the same input gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/parvane/SfxBuild.h"

namespace parvane {

struct VolumeSet {
  std::vector<std::vector<uint8_t>> volumes;  // volume 1 first
  std::vector<uint8_t> end_record;            // the last volume's end record with its comment
};

// sizes: the most bytes of volume 1, 2, ...; the last size stands for every further volume.
// Fails on an archive the extractor cannot read (see FindEocd), on a damaged directory or
// local header, and when a volume is too small for a header or record that must lie whole
// on it.
SfxStatus SplitVolumes(const std::vector<uint8_t>& zip, const std::vector<uint64_t>& sizes,
                       VolumeSet* set);

// Reads a volume size: a number (decimal or 0x hex) with an optional suffix k or K (KiB) or
// m or M (MiB); 1 byte to 4 GiB - 1.
bool ParseVolumeSize(const std::string& text, uint64_t* size);

// The files of a volume set beside the self-extracting file `out_path`, in volume order:
// numbered names (data01.zip, data02.zip, ... from the archive name data.zip or data01.zip)
// in the same folder; without numbers, the archive name in the folders disk1, disk2, ...
// there, one per disk. The name is the UTF-8 one (the files are named on this system). Fails on an archive name that is not a plain file name, or whose
// numbered names the extractor would make differently.
SfxStatus VolumeFilePaths(const std::string& out_path, const std::string& archive_name,
                          bool numbered, size_t count, std::vector<std::string>* paths);

}  // namespace parvane
