// The extractor's start-up reading of its own file over arbitrary bytes: the image end behind
// the PE headers, the extractor header there, every string it points to, the base-folder
// value, the sub-folder resolved against a base, the command split into program and
// parameters, the archive's name as a volume name, and the end record behind the header.
// The input is copied into a block of exactly its size, so any read past it is caught by
// AddressSanitizer; the reader's promises are checked on top:
// - a result is 0 or one of the messages 8, 9, 10, 11, and 0 only when the fixed part, the
//   data behind the header and (without the volume flag) the end record fit the file;
// - every string handed out lies inside the file and ends inside it (or is the empty text);
// - paths made from the header never exceed the 260-byte buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "extractor/core/Command.h"
#include "extractor/core/Paths.h"
#include "extractor/core/SfxHeader.h"
#include "extractor/core/Volumes.h"
#include "extractor/core/ZipDir.h"

namespace {

const uint8_t* g_file = nullptr;
uint32_t g_size = 0;

// A string the reader handed out: the empty text, or zero-terminated inside the file.
void CheckString(const char* s) {
  if (s == nullptr) std::abort();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
  if (*s == 0 && (p < g_file || p >= g_file + g_size)) return;  // "" of the reader's own
  if (p < g_file || p >= g_file + g_size) std::abort();
  if (std::memchr(p, 0, static_cast<size_t>(g_file + g_size - p)) == nullptr) std::abort();
}

bool Fits(uint64_t size, uint64_t offset, uint64_t n) { return offset <= size && size - offset >= n; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0xFFFFFFFFu) return 0;
  std::vector<uint8_t> file(data, data + size);
  g_file = file.data();
  g_size = static_cast<uint32_t>(size);
  const uint8_t* f = g_file;
  const uint32_t n = g_size;

  uint32_t imageEnd = 0;
  const int found = sfx::FindImageEnd(f, n, &imageEnd);
  if (found != 0 && found != 8 && found != 9 && found != 10) std::abort();

  sfx::SfxHeader header;
  const int result = sfx::ReadSfxHeader(f, n, &header);
  if (result != 0 && result != 8 && result != 9 && result != 10 && result != 11) std::abort();
  if (found != 0 && result != found) std::abort();  // the image end is the first step
  if (result != 0) return 0;

  if (header.start != imageEnd || !Fits(n, header.start, sfx::kHeaderFixedSize)) std::abort();
  if (std::memcmp(f + header.start, sfx::kSfxMagic, sizeof sfx::kSfxMagic) != 0) std::abort();
  if (header.header_size < 0 || !Fits(n, header.archive_start(), sfx::kEocdSize)) std::abort();
  const bool volumes = (header.flags & sfx::kFlagVolumes) != 0;
  if (!volumes && !Fits(n, uint64_t{header.archive_start()} + header.eocd_offset, sfx::kEocdSize))
    std::abort();
  if (header.command_flag != 0 && !header.command_valid) std::abort();

  for (uint32_t field = sfx::kStrDescription; field <= sfx::kStrWaitProcess; field += 2)
    CheckString(header.String(field));
  CheckString(header.String(sfx::kStrDescription + 1));  // not a field: ""
  CheckString(header.Command());

  uint32_t root = 0;
  const char* key = nullptr;
  const char* value = nullptr;
  if (header.RegistrySpec(&root, &key, &value)) {
    CheckString(key);
    CheckString(value);
    if (value != key + std::strlen(key) + 1) std::abort();
  }

  // The title is copied into at most 255 characters; the destination is resolved.
  char title[256];
  std::strncpy(title, header.String(sfx::kStrTitle), sizeof title - 1);
  title[sizeof title - 1] = 0;
  char resolved[sfx::kMaxPath];
  for (const char* base : {"C:\\base\\dir", "\\\\server\\share\\x", "C:\\"}) {
    sfx::ResolvePath(base, header.String(sfx::kStrSubFolder), resolved);
    if (std::strlen(resolved) >= sfx::kMaxPath) std::abort();
  }
  if (header.base_kind() == sfx::kBaseEnv || header.base_kind() == sfx::kBaseRegistry)
    (void)std::strlen(header.String(sfx::kStrBaseSpec));

  // The command: program and parameters, the program's path and kind.
  const char* command = header.Command();
  char program[sfx::kMaxPath];
  if (const char* params = sfx::SplitCommand(command, program)) {
    if (std::strlen(program) >= sfx::kMaxPath) std::abort();
    if (params < command || params > command + std::strlen(command)) std::abort();
    char path[sfx::kMaxPath];
    if (sfx::CommandPath(resolved, program, path)) {
      if (std::strlen(path) >= sfx::kMaxPath) std::abort();
      (void)sfx::KindOfCommand(path);
    }
  }

  // The first volume's name beside the program, and the volume names made from it.
  const char* archiveName = header.String(sfx::kStrArchiveName);
  if (sfx::IsPlainFileName(archiveName)) {
    char beside[sfx::kMaxPath] = "C:\\dir";
    if (sfx::AppendName(beside, archiveName)) {
      char volume[sfx::kMaxPath];
      for (unsigned number : {1u, 2u, 99u, 100u, 65535u}) {
        if (sfx::NumberedVolumePath(beside, number, volume) && std::strlen(volume) >= sfx::kMaxPath)
          std::abort();
      }
    }
  }

  // The end record: behind the header of a volume set, at its offset in a single file.
  sfx::Eocd eocd;
  const uint32_t start = header.archive_start();
  if (volumes) {
    (void)sfx::ReadEocd(f + start, n - start, &eocd);
  } else {
    (void)sfx::ReadEocd(f + start + header.eocd_offset, n - start - header.eocd_offset, &eocd);
  }
  return 0;
}
