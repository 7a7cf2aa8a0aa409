// Self-extracting archive builder: see SfxBuild.h. The image end, the header's layout and
// the reading of a header back are the extractor's own (extractor/core), so the tool
// writes exactly what the extractor reads. Archive fields are checked against the bytes
// left ("size - offset < n"); sums are made in 64 bits.
#include "tools/parvane/SfxBuild.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "extractor/core/SfxHeader.h"
#include "extractor/core/ZipDir.h"
#include "tools/parvane/Bytes.h"
#include "tools/parvane/FileIo.h"
#include "tools/parvane/VolumeSplit.h"

namespace parvane {
namespace {

// Unicode code points of the Windows-1250 bytes 0x80..0xFF (0: no character).
const uint16_t k1250[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030, 0x0160,
    0x2039, 0x015A, 0x0164, 0x017D, 0x0179, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0,
    0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6,
    0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1,
    0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A,
    0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2,
    0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED,
    0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159,
    0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Sizes are taken as 64-bit values, so the test means the same on 32-bit hosts.
bool Over4GiB(uint64_t size) { return size > 0xFFFFFFFFull; }

// A status that carries a message; the empty status returned as {} elsewhere stands for success.
SfxStatus Fail(const std::string& message) { return SfxStatus{message}; }

}  // namespace

// The lead byte's bit pattern fixes the sequence length, and each continuation byte adds 6 bits.
// ASCII is copied. Any other code point is looked up in k1250, and its index plus 0x80 is the
// output byte.
SfxStatus Utf8To1250(const std::string& utf8, std::string* out) {
  out->clear();
  for (size_t i = 0; i < utf8.size();) {
    uint8_t c = static_cast<uint8_t>(utf8[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
    else return Fail("text is not valid UTF-8: \"" + utf8 + "\"");
    // Checks that the bytes left cover the whole sequence before the continuation bytes are read,
    // so a cut-off sequence is refused rather than read past the end.
    if (utf8.size() - i < n) return Fail("text is not valid UTF-8: \"" + utf8 + "\"");
    for (size_t k = 1; k < n; ++k) {
      uint8_t cc = static_cast<uint8_t>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) return Fail("text is not valid UTF-8: \"" + utf8 + "\"");
      // Example: C3 A9 starts with cp = 0x03 and becomes 0x03 << 6 | 0x29 = 0xE9.
      cp = cp << 6 | (cc & 0x3F);
    }
    i += n;
    // A zero is refused because the header stores each text with a zero terminator, and a zero
    // inside would end the text early.
    if (cp == 0) return Fail("text holds a zero character");
    if (cp < 0x80) {
      out->push_back(static_cast<char>(cp));
      continue;
    }
    // A linear search over the 128 entries. The table's zero entries cannot match, because cp is
    // at least 0x80 here.
    int found = -1;
    for (int b = 0; b < 128; ++b)
      if (k1250[b] == cp) found = b;
    if (found < 0) return Fail("text has a character that Windows-1250 cannot hold: \"" + utf8 + "\"");
    out->push_back(static_cast<char>(0x80 + found));
  }
  return {};
}

// Table entries of 0 become U+FFFD. The table is uint16_t, so every code point is below 0x10000
// and needs at most three UTF-8 bytes.
std::string Cp1250ToUtf8(const std::string& text) {
  std::string out;
  for (char ch : text) {
    uint8_t c = static_cast<uint8_t>(ch);
    uint32_t cp = c < 0x80 ? c : k1250[c - 0x80];
    if (cp == 0) cp = 0xFFFD;
    if (cp < 0x80) out.push_back(static_cast<char>(cp));
    else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// The size is tested first because the extractor's routine takes a 32-bit length. Its result codes
// are turned into the messages below.
SfxStatus ImageEnd(const std::vector<uint8_t>& file, uint32_t* end) {
  if (Over4GiB(file.size())) return Fail("stub is 4 GiB or larger");
  switch (sfx::FindImageEnd(file.data(), static_cast<uint32_t>(file.size()), end)) {
    case 0:
      return {};
    case 8:
      return Fail("stub is not an executable (no MZ header)");
    case 9:
      return Fail("stub is not a PE executable (no PE signature, or an optional header that is "
                  "neither PE32 nor PE32+)");
    default:
      return Fail("stub's headers are cut short (optional header or section table)");
  }
}

SfxStatus FindEocd(const std::vector<uint8_t>& z, uint32_t* eocd_offset) {
  if (z.size() < sfx::kEocdSize) return Fail("archive is too short to be a ZIP archive");
  if (Over4GiB(z.size())) return Fail("archive is 4 GiB or larger");
  // The record is the last 22 bytes plus its comment: search backwards for a signature whose
  // comment length reaches exactly to the end of the file.
  const uint64_t most_back = sfx::kEocdSize + 0xFFFF;
  // The comment is at most 0xFFFF bytes long, so the record cannot start before size - 22 - 0xFFFF
  // (or 0 for a short file).
  uint64_t lowest = z.size() > most_back ? z.size() - most_back : 0;
  // Walks from the last possible start, size - 22, down to lowest inclusive. The at-- > lowest
  // form stops at 0 without unsigned wrap. Example: with size 22, only offset 0 is tested.
  for (uint64_t at = z.size() - sfx::kEocdSize + 1; at-- > lowest;) {
    if (sfx::Get32(&z[at]) != sfx::kEocdSignature) continue;
    sfx::Eocd e;
    sfx::ReadEocd(&z[at], z.size() - at, &e);
    // A signature found inside data or a comment is skipped unless its comment length reaches
    // exactly to the file's end.
    if (at + sfx::kEocdSize + e.comment_length != z.size()) continue;
    // A ZIP64 locator sits directly before the end record, so its signature there marks a ZIP64
    // archive.
    if (at >= sfx::kZip64LocatorSize &&
        sfx::Get32(&z[at - sfx::kZip64LocatorSize]) == sfx::kZip64LocatorSignature)
      return Fail("ZIP64 archives are not supported by the extractor");
    // These maximum values mean the real numbers are kept in ZIP64 fields, which the extractor
    // does not read.
    if (e.entries == 0xFFFF || e.cd_size == 0xFFFFFFFF || e.cd_offset == 0xFFFFFFFF)
      return Fail("ZIP64 archives are not supported by the extractor");
    if (e.this_disk != 0 || e.cd_disk != 0 || e.disk_entries != e.entries)
      return Fail("archive spans several disks; only single-file archives can be wrapped");
    // The sum is taken in 64 bits so a large offset plus size cannot wrap past the record's
    // position.
    if (static_cast<uint64_t>(e.cd_offset) + e.cd_size > at)
      return Fail("archive's central directory does not lie before its end record (damaged, or "
                  "data was put in front of the archive)");
    *eocd_offset = static_cast<uint32_t>(at);
    return {};
  }
  return Fail("no end-of-central-directory record: not a ZIP archive");
}

namespace {

// The stub must be a PE image that ends exactly at its image end.
SfxStatus CheckStub(const std::vector<uint8_t>& stub) {
  uint32_t image_end = 0;
  SfxStatus st = ImageEnd(stub, &image_end);
  if (!st.ok()) return st;
  // Bytes behind the image end, such as an archive already appended, would sit between the image
  // and the new header.
  if (image_end != stub.size())
    return Fail("stub does not end at its image end (" + std::to_string(image_end) + " of " +
                std::to_string(stub.size()) + " bytes): use a stripped extractor without an archive");
  return {};
}

// Stub + header + the bytes behind it (the archive, or a volume set's end record); eocd is
// the header's end-record offset.
SfxStatus Assemble(const std::vector<uint8_t>& stub, const SfxSettings& s, const uint8_t* tail,
                   size_t tail_size, uint32_t eocd, std::vector<uint8_t>* out) {
  SfxStatus st;
  // The fixed part starts zeroed, so any field not written below reads as 0.
  std::vector<uint8_t> h(sfx::kHeaderFixedSize, 0);
  std::memcpy(&h[sfx::kFieldMagic], sfx::kSfxMagic, sizeof sfx::kSfxMagic);
  Put32(h, sfx::kFieldFlags, s.flags);
  Put32(h, sfx::kFieldEocdOffset, eocd);
  // The command text is written in either case (an empty text is a lone terminator); only this
  // flag tells the reader whether to use it.
  Put16(h, sfx::kFieldCommandFlag, s.command.empty() ? 0 : 1);
  Put32(h, sfx::kFieldQuestionStyle, s.question_style);
  // Appends a text in Windows-1250 with its terminator; *at is where it starts.
  auto add_text = [&h](const std::string& utf8, int64_t* at) -> SfxStatus {
    std::string text;
    SfxStatus c = Utf8To1250(utf8, &text);
    if (!c.ok()) return c;
    // The offset is taken before insertion, so it is the position of the text's first byte within
    // the header.
    if (at) *at = static_cast<int64_t>(h.size());
    h.insert(h.end(), text.begin(), text.end());
    h.push_back(0);
    return {};
  };
  const SfxStatus too_long = Fail("header texts are too long (the header holds at most 32 KiB)");
  // The command string sits right behind the fixed fields.
  if (!(st = add_text(s.command, nullptr)).ok()) return st;
  const struct {
    sfx::HeaderString field;
    const std::string* text;
  } strings[] = {
      {sfx::kStrDescription, &s.description},
      {sfx::kStrTitle, &s.title},
      {sfx::kStrSubFolder, &s.sub_folder},
      {sfx::kStrAbout, &s.about},
      {sfx::kStrStartButton, &s.start_caption},
      {sfx::kStrArchiveName, &s.archive_name},
      {sfx::kStrQuestionCaption, &s.question_caption},
      {sfx::kStrQuestionText, &s.question_text},
      {sfx::kStrWaitProcess, &s.wait_process},
  };
  for (const auto& f : strings) {
    int64_t at = 0;
    if (!(st = add_text(*f.text, &at)).ok()) return st;
    // Each offset is checked against kMaxHeaderSize before it goes into its 16-bit field. The
    // header's total size is checked once all texts are in.
    if (at > sfx::kMaxHeaderSize) return too_long;
    Put16(h, f.field, static_cast<uint32_t>(at));
  }
  // Base-folder value: the registry record or the variable name.
  int64_t value_at = static_cast<int64_t>(h.size());
  // For a registry base, a 4-byte root comes before the key and value-name texts. For any other
  // kind, only the base text is written.
  if ((s.flags & sfx::kBaseKindMask) == sfx::kBaseRegistry) {
    h.resize(h.size() + 4);
    Put32(h, static_cast<size_t>(value_at), s.registry_root);
    if (!(st = add_text(s.base_value, nullptr)).ok() || !(st = add_text(s.registry_value, nullptr)).ok())
      return st;
  } else if (!(st = add_text(s.base_value, nullptr)).ok()) {
    return st;
  }
  if (value_at > sfx::kMaxHeaderSize || h.size() > static_cast<size_t>(sfx::kMaxHeaderSize)) return too_long;
  Put16(h, sfx::kStrBaseSpec, static_cast<uint32_t>(value_at));
  // The header size is written last, once every text is appended.
  Put16(h, sfx::kFieldHeaderSize, static_cast<uint32_t>(h.size()));

  // The output is the stub, then the header, then the tail. The 4 GiB check is done on the whole
  // result.
  out->clear();
  out->reserve(stub.size() + h.size() + tail_size);
  out->insert(out->end(), stub.begin(), stub.end());
  out->insert(out->end(), h.begin(), h.end());
  out->insert(out->end(), tail, tail + tail_size);
  if (Over4GiB(out->size())) return Fail("the self-extracting file would be 4 GiB or larger");
  return {};
}

}  // namespace

SfxStatus BuildSfx(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& zip,
                   const SfxSettings& s, std::vector<uint8_t>* out) {
  // The stub is checked first: its errors come before the archive's.
  SfxStatus st = CheckStub(stub);
  if (!st.ok()) return st;
  uint32_t eocd = 0;
  if (!(st = FindEocd(zip, &eocd)).ok()) return st;
  // A volume flag without a split: the archive is a set of one volume.
  if (s.flags & sfx::kFlagVolumes) return Assemble(stub, s, zip.data() + eocd, zip.size() - eocd, 0, out);
  return Assemble(stub, s, zip.data(), zip.size(), eocd, out);
}

// The stub is checked before the split, and the volume flag is forced on a copy of the settings.
// Only the set's end record follows the header, with an offset of 0.
SfxStatus BuildSfxVolumes(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& zip,
                          const SfxSettings& settings, const std::vector<uint64_t>& sizes,
                          std::vector<uint8_t>* out, VolumeSet* set) {
  SfxStatus st = CheckStub(stub);
  if (!st.ok()) return st;
  if (!(st = SplitVolumes(zip, sizes, set)).ok()) return st;
  SfxSettings s = settings;
  s.flags |= sfx::kFlagVolumes;
  return Assemble(stub, s, set->end_record.data(), set->end_record.size(), 0, out);
}

// Reads back what Assemble wrote, converting each text from Windows-1250 to UTF-8. The header
// position, size and end-record offset come from the extractor's own reader.
SfxStatus ReadSfx(const std::vector<uint8_t>& f, SfxSettings* s, uint32_t* header_at,
                  uint32_t* header_size, uint32_t* eocd_offset) {
  uint32_t image_end = 0;
  SfxStatus st = ImageEnd(f, &image_end);
  if (!st.ok()) return st;
  // image_end is compared with the size before the subtraction, so the unsigned difference cannot
  // wrap.
  if (image_end > f.size() || f.size() - image_end < sfx::kHeaderFixedSize)
    return Fail("no extractor header behind the image (file ends there)");
  sfx::SfxHeader h;
  switch (sfx::ReadSfxHeader(f.data(), static_cast<uint32_t>(f.size()), &h)) {
    case 0:
      break;
    case 11:
      return Fail("no extractor header behind the image (wrong magic)");
    default:
      return Fail("extractor header or the archive behind it is cut short (a string, the header "
                  "size or the end record lies outside the file)");
  }
  *header_at = h.start;
  *header_size = static_cast<uint32_t>(h.header_size);
  *eocd_offset = h.eocd_offset;
  s->flags = h.flags;
  s->question_style = h.question_style;
  // Without the command flag the stored command is ignored, and an empty text is returned.
  s->command = h.command_flag ? Cp1250ToUtf8(h.Command()) : "";
  const struct {
    sfx::HeaderString field;
    std::string* text;
  } strings[] = {
      {sfx::kStrDescription, &s->description},
      {sfx::kStrTitle, &s->title},
      {sfx::kStrSubFolder, &s->sub_folder},
      {sfx::kStrAbout, &s->about},
      {sfx::kStrStartButton, &s->start_caption},
      {sfx::kStrArchiveName, &s->archive_name},
      {sfx::kStrQuestionCaption, &s->question_caption},
      {sfx::kStrQuestionText, &s->question_text},
      {sfx::kStrWaitProcess, &s->wait_process},
  };
  for (const auto& t : strings) *t.text = Cp1250ToUtf8(h.String(t.field));
  if (h.base_kind() == sfx::kBaseRegistry) {
    const char* key = nullptr;
    const char* value = nullptr;
    if (!h.RegistrySpec(&s->registry_root, &key, &value))
      return Fail("registry value record lies outside the file or is not terminated");
    s->base_value = Cp1250ToUtf8(key);
    s->registry_value = Cp1250ToUtf8(value);
  } else if (h.string_valid & (1u << ((sfx::kStrBaseSpec - sfx::kStrDescription) / 2))) {
    s->base_value = Cp1250ToUtf8(h.String(sfx::kStrBaseSpec));
  } else {
    return Fail("base-folder value lies outside the file");
  }
  return {};
}

SfxStatus ReadWholeFile(const std::string& path, std::vector<uint8_t>* data) {
  // The unique_ptr closes the file with fclose on every return path.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenFile(path, "rb"), std::fclose);
  if (!in) return Fail("cannot open " + path);
  data->clear();
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) data->insert(data->end(), buffer, buffer + got);
  if (std::ferror(in.get())) return Fail("cannot read " + path);
  return {};
}

namespace {

// Appends a random 32-bit value as eight hex digits. Example: "out.exe" becomes
// "out.exe.1a2b3c4d.tmp". The random_device is shared by all calls.
std::string TempNameFor(const std::string& path) {
  static std::random_device rd;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
  return path + suffix;
}

// Writes data under a temporary name beside path; *temp is that name.
SfxStatus WriteTemp(const std::string& path, const std::vector<uint8_t>& data, std::string* temp_out) {
  std::string temp = TempNameFor(path);
  std::FILE* out = OpenFile(temp, "wb");
  if (!out) return Fail("cannot create " + temp);
  // fclose is checked as well as fwrite, since buffered data can fail to reach the file when it is
  // closed. On either failure the partial temp file is removed.
  const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  if (std::fclose(out) != 0 || !written) {
    RemoveFile(temp);
    return Fail("cannot write " + temp);
  }
  *temp_out = temp;
  return {};
}

}  // namespace

SfxStatus WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& data) {
  return WriteFilesAtomic({{path, &data}});
}

// Works in two phases. All temp files are written first, and a failed write removes every temp
// already made, leaving the targets untouched. Then each temp is moved over its target in turn. A
// failed move removes the temps from that one onward.
SfxStatus WriteFilesAtomic(const std::vector<std::pair<std::string, const std::vector<uint8_t>*>>& files) {
  std::vector<std::string> temps;
  auto remove_temps = [&temps](size_t from) {
    for (size_t i = from; i < temps.size(); ++i) RemoveFile(temps[i]);
  };
  for (const auto& f : files) {
    std::string temp;
    SfxStatus st = WriteTemp(f.first, *f.second, &temp);
    if (!st.ok()) {
      remove_temps(0);
      return st;
    }
    temps.push_back(temp);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!MoveOver(temps[i], files[i].first)) {
      remove_temps(i);
      return Fail("cannot rename " + temps[i] + " to " + files[i].first);
    }
  }
  return {};
}

}  // namespace parvane
