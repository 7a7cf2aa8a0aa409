// Self-extracting archive builder: see SfxBuild.h. Every field read from a file is checked
// against the bytes left ("size - offset < n"); sums are made in 64 bits.
#include "tools/parvane/SfxBuild.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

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

constexpr uint32_t kHeaderFixed = 44;
constexpr uint32_t kEocdSignature = 0x06054B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

uint16_t Get16(const std::vector<uint8_t>& b, uint64_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t Get32(const std::vector<uint8_t>& b, uint64_t at) {
  return static_cast<uint32_t>(Get16(b, at)) | static_cast<uint32_t>(Get16(b, at + 2)) << 16;
}
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
bool Fits(uint64_t size, uint64_t offset, uint64_t n) { return offset <= size && size - offset >= n; }
// Sizes are taken as 64-bit values, so the test means the same on 32-bit hosts.
bool Over4GiB(uint64_t size) { return size > 0xFFFFFFFFull; }

SfxStatus Fail(const std::string& message) { return SfxStatus{message}; }

}  // namespace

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
    if (utf8.size() - i < n) return Fail("text is not valid UTF-8: \"" + utf8 + "\"");
    for (size_t k = 1; k < n; ++k) {
      uint8_t cc = static_cast<uint8_t>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) return Fail("text is not valid UTF-8: \"" + utf8 + "\"");
      cp = cp << 6 | (cc & 0x3F);
    }
    i += n;
    if (cp == 0) return Fail("text holds a zero character");
    if (cp < 0x80) {
      out->push_back(static_cast<char>(cp));
      continue;
    }
    int found = -1;
    for (int b = 0; b < 128; ++b)
      if (k1250[b] == cp) found = b;
    if (found < 0) return Fail("text has a character that Windows-1250 cannot hold: \"" + utf8 + "\"");
    out->push_back(static_cast<char>(0x80 + found));
  }
  return {};
}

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

SfxStatus ImageEnd(const std::vector<uint8_t>& f, uint32_t* end) {
  if (f.size() < 0x40 || f[0] != 'M' || f[1] != 'Z') return Fail("stub is not an executable (no MZ header)");
  uint64_t pe = Get32(f, 0x3C);
  if (!Fits(f.size(), pe, 24) || std::memcmp(&f[pe], "PE\0\0", 4) != 0)
    return Fail("stub is not a PE executable (no PE signature)");
  uint32_t sections = Get16(f, pe + 6);
  uint32_t optional_size = Get16(f, pe + 20);
  uint64_t optional = pe + 24;
  if (optional_size < 64 || !Fits(f.size(), optional, optional_size))
    return Fail("stub's optional header is cut short");
  uint16_t magic = Get16(f, optional);
  if (magic != 0x10B && magic != 0x20B) return Fail("stub's optional header is neither PE32 nor PE32+");
  uint64_t sum = Get32(f, optional + 60);
  uint64_t table = optional + optional_size;
  if (!Fits(f.size(), table, static_cast<uint64_t>(sections) * 40)) return Fail("stub's section table is cut short");
  for (uint32_t i = 0; i < sections; ++i) sum += Get32(f, table + i * 40 + 16);
  if (sum > 0xFFFFFFFFull) return Fail("stub's image is larger than 4 GiB");
  *end = static_cast<uint32_t>(sum);
  return {};
}

SfxStatus FindEocd(const std::vector<uint8_t>& z, uint32_t* eocd_offset) {
  if (z.size() < 22) return Fail("archive is too short to be a ZIP archive");
  if (Over4GiB(z.size())) return Fail("archive is 4 GiB or larger");
  // The record is the last 22 bytes plus its comment: search backwards for a signature whose
  // comment length reaches exactly to the end of the file.
  uint64_t lowest = z.size() > 22 + 0xFFFF ? z.size() - 22 - 0xFFFF : 0;
  for (uint64_t at = z.size() - 22 + 1; at-- > lowest;) {
    if (Get32(z, at) != kEocdSignature) continue;
    if (at + 22 + Get16(z, at + 20) != z.size()) continue;
    uint16_t disk = Get16(z, at + 4), cd_disk = Get16(z, at + 6);
    uint16_t here = Get16(z, at + 8), total = Get16(z, at + 10);
    uint32_t cd_size = Get32(z, at + 12), cd_offset = Get32(z, at + 16);
    if (at >= 20 && Get32(z, at - 20) == kZip64LocatorSignature)
      return Fail("ZIP64 archives are not supported by the extractor");
    if (total == 0xFFFF || cd_size == 0xFFFFFFFF || cd_offset == 0xFFFFFFFF)
      return Fail("ZIP64 archives are not supported by the extractor");
    if (disk != 0 || cd_disk != 0 || here != total)
      return Fail("archive spans several disks; only single-file archives can be wrapped");
    if (static_cast<uint64_t>(cd_offset) + cd_size > at)
      return Fail("archive's central directory does not lie before its end record (damaged, or "
                  "data was put in front of the archive)");
    *eocd_offset = static_cast<uint32_t>(at);
    return {};
  }
  return Fail("no end-of-central-directory record: not a ZIP archive");
}

SfxStatus BuildSfx(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& zip,
                   const SfxSettings& s, std::vector<uint8_t>* out) {
  uint32_t image_end = 0;
  SfxStatus st = ImageEnd(stub, &image_end);
  if (!st.ok()) return st;
  if (image_end != stub.size())
    return Fail("stub does not end at its image end (" + std::to_string(image_end) + " of " +
                std::to_string(stub.size()) + " bytes): use a stripped extractor without an archive");
  uint32_t eocd = 0;
  st = FindEocd(zip, &eocd);
  if (!st.ok()) return st;

  std::vector<uint8_t> h(kHeaderFixed, 0);
  std::memcpy(h.data(), "KvTr", 4);
  Put32(h, 6, s.flags);
  Put32(h, 10, (s.flags & 0x0080) ? 0 : eocd);
  Put16(h, 18, s.command.empty() ? 0 : 1);
  Put32(h, 34, s.question_style);
  auto add_text = [&](const std::string& utf8, std::string* why) -> int64_t {
    std::string text;
    SfxStatus c = Utf8To1250(utf8, &text);
    if (!c.ok()) {
      *why = c.error;
      return -1;
    }
    int64_t at = static_cast<int64_t>(h.size());
    h.insert(h.end(), text.begin(), text.end());
    h.push_back(0);
    return at;
  };
  std::string why;
  if (add_text(s.command, &why) < 0) return Fail(why);
  const struct {
    uint32_t field;
    const std::string* text;
  } strings[] = {
      {20, &s.description}, {22, &s.title},         {24, &s.sub_folder},
      {26, &s.about},       {28, &s.start_caption}, {30, &s.archive_name},
      {38, &s.question_caption}, {40, &s.question_text}, {42, &s.wait_process},
  };
  for (const auto& f : strings) {
    int64_t at = add_text(*f.text, &why);
    if (at < 0) return Fail(why);
    if (at > 0x7FFF) return Fail("header texts are too long (the header holds at most 32 KiB)");
    Put16(h, f.field, static_cast<uint32_t>(at));
  }
  // Base-folder value: the registry record or the variable name.
  int64_t spec_at = static_cast<int64_t>(h.size());
  if ((s.flags & 0xF000) == 0x4000) {
    h.resize(h.size() + 4);
    Put32(h, static_cast<size_t>(spec_at), s.registry_root);
    if (add_text(s.base_value, &why) < 0 || add_text(s.registry_value, &why) < 0) return Fail(why);
  } else if (add_text(s.base_value, &why) < 0) {
    return Fail(why);
  }
  if (spec_at > 0x7FFF || h.size() > 0x7FFF)
    return Fail("header texts are too long (the header holds at most 32 KiB)");
  Put16(h, 32, static_cast<uint32_t>(spec_at));
  Put16(h, 4, static_cast<uint32_t>(h.size()));

  out->clear();
  out->reserve(stub.size() + h.size() + zip.size());
  out->insert(out->end(), stub.begin(), stub.end());
  out->insert(out->end(), h.begin(), h.end());
  if (s.flags & 0x0080) out->insert(out->end(), zip.begin() + eocd, zip.end());
  else out->insert(out->end(), zip.begin(), zip.end());
  if (Over4GiB(out->size())) return Fail("the self-extracting file would be 4 GiB or larger");
  return {};
}

SfxStatus ReadSfx(const std::vector<uint8_t>& f, SfxSettings* s, uint32_t* header_at,
                  uint32_t* header_size, uint32_t* eocd_offset) {
  uint32_t start = 0;
  SfxStatus st = ImageEnd(f, &start);
  if (!st.ok()) return st;
  if (!Fits(f.size(), start, kHeaderFixed)) return Fail("no extractor header behind the image (file ends there)");
  if (std::memcmp(&f[start], "KvTr", 4) != 0) return Fail("no extractor header behind the image (wrong magic)");
  *header_at = start;
  *header_size = static_cast<uint32_t>(static_cast<int16_t>(Get16(f, start + 4)));
  s->flags = Get32(f, start + 6);
  *eocd_offset = Get32(f, start + 10);
  s->question_style = Get32(f, start + 34);
  // Raw length of the string at `at` (-1 when it does not start and end inside the file).
  auto raw_length = [&](int64_t at) -> int64_t {
    if (at < 0 || static_cast<uint64_t>(at) >= f.size()) return -1;
    const void* end = std::memchr(&f[at], 0, f.size() - static_cast<size_t>(at));
    if (!end) return -1;
    return static_cast<const uint8_t*>(end) - &f[at];
  };
  auto text_at = [&](int64_t at, std::string* out) -> bool {
    int64_t n = raw_length(at);
    if (n < 0) return false;
    *out = Cp1250ToUtf8(std::string(reinterpret_cast<const char*>(&f[at]), static_cast<size_t>(n)));
    return true;
  };
  auto field = [&](uint32_t off, std::string* out) -> bool {
    return text_at(static_cast<int64_t>(start) + static_cast<int16_t>(Get16(f, start + off)), out);
  };
  std::string command;
  if (!text_at(start + kHeaderFixed, &command)) return Fail("header's command is not terminated");
  s->command = Get16(f, start + 18) ? command : "";
  const struct {
    uint32_t field;
    std::string* text;
  } strings[] = {
      {20, &s->description}, {22, &s->title},         {24, &s->sub_folder},
      {26, &s->about},       {28, &s->start_caption}, {30, &s->archive_name},
      {38, &s->question_caption}, {40, &s->question_text}, {42, &s->wait_process},
  };
  for (const auto& t : strings)
    if (!field(t.field, t.text)) return Fail("header string at offset " + std::to_string(t.field) + " lies outside the file");
  int64_t value_at = static_cast<int64_t>(start) + static_cast<int16_t>(Get16(f, start + 32));
  if ((s->flags & 0xF000) == 0x4000) {
    if (value_at < 0 || !Fits(f.size(), static_cast<uint64_t>(value_at), 4)) return Fail("registry value record lies outside the file");
    s->registry_root = Get32(f, static_cast<uint64_t>(value_at));
    int64_t key_length = raw_length(value_at + 4);
    if (key_length < 0 || !text_at(value_at + 4, &s->base_value) ||
        !text_at(value_at + 4 + key_length + 1, &s->registry_value))
      return Fail("registry value record is not terminated");
  } else if (!text_at(value_at, &s->base_value)) {
    return Fail("base-folder value lies outside the file");
  }
  return {};
}

SfxStatus ReadWholeFile(const std::string& path, std::vector<uint8_t>* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("cannot open " + path);
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return Fail("cannot read " + path);
  return {};
}

SfxStatus WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& data) {
  std::random_device rd;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
  std::string temp = path + suffix;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return Fail("cannot create " + temp);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return Fail("cannot write " + temp);
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return Fail("cannot rename " + temp + " to " + path + ": " + ec.message());
  }
  return {};
}

}  // namespace parvane
