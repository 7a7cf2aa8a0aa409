// WritePackage: see PakWriter.h. Order of writing: header, section directory, a file
// table of zeros, then each file's record (name length, name, blocks); the file table is
// filled in at the end, when every record's offset is known.
#include "tools/parvane/PakWriter.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "setup/package/Package.h"
#include "tools/parvane/FileIo.h"
#include "tools/parvane/LzrwCompress.h"

namespace parvane {

namespace {

// Writes to a path and deletes that file when destroyed unless Keep was called, so every early
// return from WritePackage removes the unfinished file.
class OutFile {
 public:
  // OpenFile's result may be null, and Write does not check for it, so callers must test IsOpen
  // first.
  explicit OutFile(const std::string& path) : path_(path), f_(OpenFile(path, "wb")) {}
  ~OutFile() {
    if (f_ != nullptr) std::fclose(f_);
    if (!kept_) RemoveFile(path_);
  }
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  bool IsOpen() const { return f_ != nullptr; }
  bool Write(const void* p, size_t n) {
    if (n == 0) return true;
    if (std::fwrite(p, 1, n, f_) != n) return false;
    // pos_ counts only sequential writes. WriteAt does not move it, so Position must be read
    // before any patching.
    pos_ += static_cast<int64_t>(n);
    return true;
  }
  int64_t Position() const { return pos_; }
  bool WriteAt(long offset, const void* p, size_t n) {
    return std::fseek(f_, offset, SEEK_SET) == 0 && std::fwrite(p, 1, n, f_) == n;
  }
  bool Close() {
    // Clearing f_ keeps the destructor from closing the stream a second time, but the destructor
    // still deletes the file unless Keep was called.
    const bool ok = std::fclose(f_) == 0;
    f_ = nullptr;
    return ok;
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  std::FILE* f_;
  int64_t pos_ = 0;
  bool kept_ = false;
};

// Stores the low 16 bits, low byte first; higher bits of v are dropped.
void PutU16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
// Little-endian: 0x12345678 is stored as 78 56 34 12.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Reads up to n bytes; returns the count (less than n only at the end of the file).
size_t ReadFull(std::FILE* f, uint8_t* p, size_t n) {
  // fread may return fewer bytes than asked. Looping until it returns 0 means a short count
  // signals end of file or an error, which the caller tells apart with ferror.
  size_t got = 0;
  while (got < n) {
    const size_t r = std::fread(p + got, 1, n - got, f);
    if (r == 0) break;
    got += r;
  }
  return got;
}

}  // namespace

// Layout: bytes 0-2 hold PAK, 3-5 the version, 6-8 the short text and 9-18 the long text (both cut
// or zero-padded), 19 the checksum, 20-53 the tool block, and 54 the section count.
void BuildPackageHead(const Manifest& manifest, uint8_t head[55]) {
  std::memset(head, 0, 55);
  std::memcpy(head, "PAK", 3);
  std::memcpy(head + 3, manifest.version, 3);
  std::memcpy(head + 6, manifest.short_text.data(), std::min<size_t>(manifest.short_text.size(), 3));
  std::memcpy(head + 9, manifest.long_text.data(), std::min<size_t>(manifest.long_text.size(), 10));
  // Bytes 20..53 are the packing tool's own block: this tool writes its name there.
  static const char kTool[] = "parvane pak";
  std::memcpy(head + 20, kTool, sizeof kTool - 1);
  // Only the low byte is kept, and WritePackage rejects more than 255 sections before calling
  // this.
  head[54] = static_cast<uint8_t>(manifest.sections.size());
  // The checksum is the sum modulo 256 of the other 54 bytes: if they add up to 0x1234, byte 19
  // holds 0x34.
  uint8_t sum = 0;
  for (int i = 0; i < 55; ++i)
    if (i != 19) sum = static_cast<uint8_t>(sum + head[i]);
  head[19] = sum;
}

ToolStatus WritePackage(const Manifest& manifest, const std::string& out_path, PakStats* stats) {
  // Every limit is checked before the temporary file exists, so a bad manifest leaves nothing
  // behind.
  if (manifest.sections.size() > 255)
    return ToolStatus::Error("a package holds at most 255 sections");
  size_t file_count = 0;
  for (size_t s = 0; s < manifest.sections.size(); ++s) {
    const ManifestSection& section = manifest.sections[s];
    if (section.files.size() > 65535)
      return ToolStatus::Error("section " + std::to_string(s) + " has more than 65535 files");
    for (const ManifestFile& file : section.files)
      if (!IsPlainStoredName(file.stored_name))
        return ToolStatus::Error("stored name '" + file.stored_name + "' is not a plain file name");
    file_count += section.files.size();
  }

  const std::string temp_path = out_path + ".tmp";
  OutFile out(temp_path);
  if (!out.IsOpen()) return ToolStatus::Error(temp_path + ": cannot create the package");
  const ToolStatus write_error = ToolStatus::Error(temp_path + ": cannot write (is the disk full?)");

  uint8_t head[55];
  BuildPackageHead(manifest, head);
  if (!out.Write(head, sizeof head)) return write_error;
  for (const ManifestSection& section : manifest.sections) {
    // Section entry: the file count in 2 bytes, low byte first, then the type, then the two
    // install flags as 0 or 1.
    uint8_t entry[5];
    PutU16(entry, static_cast<uint32_t>(section.files.size()));
    entry[2] = section.type;
    entry[3] = section.inst_must ? 1 : 0;
    entry[4] = section.inst_init ? 1 : 0;
    if (!out.Write(entry, sizeof entry)) return write_error;
  }
  // Two sections put the table at 55 + 2*5 = 65. With 3 and 1 files, the table is 4*8 = 32 zero
  // bytes, so the first record starts at 97.
  const int64_t table_at = out.Position();
  std::vector<uint8_t> table(8 * file_count, 0);
  if (!out.Write(table.data(), table.size())) return write_error;

  LzrwCompressor compressor;
  std::unique_ptr<uint8_t[]> block(new uint8_t[LzrwCompressor::kMaxInput]);
  // The two extra bytes at the front hold the block's compressed length.
  std::unique_ptr<uint8_t[]> packed(new uint8_t[2 + LzrwCompressor::kMaxOutput]);
  PakStats local;
  size_t index = 0;
  for (const ManifestSection& section : manifest.sections) {
    for (const ManifestFile& file : section.files) {
      const int64_t record_at = out.Position();
      // Record offsets are stored as 32 bits, so no record may start past INT32_MAX.
      if (record_at > INT32_MAX)
        return ToolStatus::Error(file.source + ": the package would grow past 2 GiB");
      std::FILE* in = OpenFile(file.source, "rb");
      if (in == nullptr)
        return ToolStatus::Error(file.source + ": cannot open the file" +
                                 (file.line > 0 ? " (named on line " + std::to_string(file.line) + " of the manifest)" : ""));
      std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(in, std::fclose);

      const uint8_t name_length = static_cast<uint8_t>(file.stored_name.size());
      if (!out.Write(&name_length, 1) || !out.Write(file.stored_name.data(), name_length))
        return write_error;
      int64_t size = 0;
      for (;;) {
        const size_t got = ReadFull(in, block.get(), LzrwCompressor::kMaxInput);
        if (std::ferror(in)) return ToolStatus::Error(file.source + ": cannot read the file");
        size += static_cast<int64_t>(got);
        if (size > INT32_MAX)
          return ToolStatus::Error(file.source + ": the file is larger than 2 GiB - 1 byte");
        // A file of exactly kMaxInput bytes gives one full block followed by an empty one, and an
        // empty file gives a single empty block.
        const size_t m = compressor.CompressBlock(block.get(), got, packed.get() + 2);
        // Each block is written as its 2-byte compressed length followed by the compressed bytes.
        PutU16(packed.get(), static_cast<uint32_t>(m));
        if (!out.Write(packed.get(), m + 2)) return write_error;
        // A short block ends the file; a full one is followed by another (perhaps empty).
        if (got < LzrwCompressor::kMaxInput) break;
      }
      // Table entry: the record offset, then the uncompressed size. index follows manifest order
      // across sections, which is the order readers count files in.
      PutU32(table.data() + 8 * index, static_cast<uint32_t>(record_at));
      PutU32(table.data() + 8 * index + 4, static_cast<uint32_t>(size));
      ++index;
      local.files += 1;
      local.input_bytes += size;
    }
  }
  // This is taken before the table is patched in place, and the patch does not change the length,
  // so this is the final package size.
  local.package_bytes = out.Position();
  // The table starts at most 55 + 5*255 = 1330 bytes in, so its offset fits a long.
  if (!out.WriteAt(static_cast<long>(table_at), table.data(), table.size())) return write_error;
  if (!out.Close()) return write_error;
  // Only a closed, complete file is moved to out_path. If the move fails, the destructor removes
  // the temporary file.
  if (!MoveOver(temp_path, out_path))
    return ToolStatus::Error(out_path + ": cannot rename " + temp_path + " to it");
  // Keep stops the destructor from deleting temp_path, which no longer names the package after the
  // move.
  out.Keep();
  // stats is optional and is filled only on success.
  if (stats != nullptr) *stats = local;
  return ToolStatus::Ok();
}

}  // namespace parvane
