// The extractor's reading of a self-extracting file over arbitrary bytes: header behind the
// PE image, end-of-central-directory record, every central directory entry, its name turned
// into a path, and the place of its data. The input is copied into a block of exactly its
// size, so any read past it is caught by AddressSanitizer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "extractor/core/Paths.h"
#include "extractor/core/SfxHeader.h"
#include "extractor/core/ZipDir.h"

namespace {

// Walks a central directory as the worker does (without writing anything).
void Walk(const uint8_t* archive, uint32_t length, const sfx::Eocd& eocd) {
  if (eocd.cd_offset > length || length - eocd.cd_offset < eocd.cd_size) return;
  sfx::CentralDirectoryWalk walk(archive + eocd.cd_offset, eocd.cd_size);
  for (uint32_t i = 0; i < eocd.entries; ++i) {
    sfx::CdEntry e;
    if (!walk.Read(&e)) return;
    walk.Advance(e);
    char path[sfx::kMaxPath];
    if (sfx::ConvertEntryName(e.name, e.name_length, path, sizeof path) == sfx::NameStatus::kOk) {
      sfx::CheckRelativePath(path);
      char joined[sfx::kMaxPath] = "C:\\dest";
      sfx::AppendName(joined, path);
    }
    (void)e.is_folder();
    sfx::EntryData data;
    if (sfx::LocateEntryData(archive, length, e, true, &data)) {
      // The data (and an encryption header) lies inside the archive.
      volatile uint8_t sink = 0;
      if (e.compressed) sink = archive[data.offset + e.compressed - 1];
      (void)sink;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  std::vector<uint8_t> file(data, data + size);
  const uint8_t* f = file.empty() ? nullptr : file.data();
  uint32_t n = static_cast<uint32_t>(size);

  // 1. The input as a whole self-extracting file.
  sfx::SfxHeader header;
  if (f && sfx::ReadSfxHeader(f, n, &header) == 0) {
    for (uint32_t field = sfx::kStrDescription; field <= sfx::kStrWaitProcess; field += 2)
      (void)std::strlen(header.String(field));
    (void)std::strlen(header.Command());
    uint32_t root;
    const char* key;
    const char* value;
    if (header.RegistrySpec(&root, &key, &value)) (void)(std::strlen(key) + std::strlen(value));
    char resolved[sfx::kMaxPath];
    sfx::ResolvePath("C:\\base\\dir", header.String(sfx::kStrSubFolder), resolved);
    if (!(header.flags & sfx::kFlagVolumes)) {
      uint32_t start = header.archive_start();
      sfx::Eocd eocd;
      if (sfx::ReadEocd(f + start + header.eocd_offset, n - start - header.eocd_offset, &eocd))
        Walk(f + start, n - start, eocd);
    }
  }

  // 2. The input as a bare archive: the first 4 bytes place the end record.
  if (size >= 4) {
    uint32_t at = sfx::Get32(f);
    const uint8_t* archive = f + 4;
    uint32_t length = n - 4;
    sfx::Eocd eocd;
    if (at <= length && sfx::ReadEocd(archive + at, length - at, &eocd)) Walk(archive, length, eocd);
  }
  return 0;
}
