// Building self-extracting archives: the extractor stub, its header and a ZIP archive put
// together, and the header read back for `parvane sfx info`.
//
// The stub must end exactly at its image end (headers and sections back to back, nothing
// behind the last section): the extractor finds its header there. The ZIP archive is
// appended unchanged; its offsets stay relative to its own start, which is where the
// extractor counts them from. Texts are given as UTF-8 and stored as Windows-1250.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "extractor/core/SfxHeader.h"

namespace parvane {

struct SfxSettings {
  std::string title = "Self-Extracting ZIP Archive";
  std::string description;
  std::string sub_folder;
  std::string about;
  std::string start_caption;
  std::string archive_name;        // first volume beside the program (volume sets)
  uint32_t flags = sfx::kBaseTemp;  // header flags, base-folder kind included
  // Base-folder value: kind kBaseEnv an environment variable; kind kBaseRegistry a registry
  // root (e.g. 0x80000002), key path and value name.
  std::string base_value;
  uint32_t registry_root = 0;
  std::string registry_value;
  uint32_t question_style = sfx::kNoQuestion;
  std::string question_caption;
  std::string question_text;
  std::string wait_process;
  std::string command;             // empty: no command
};

// Status of a build or read: empty message means success.
struct SfxStatus {
  std::string error;
  bool ok() const { return error.empty(); }
};

// Converts UTF-8 text to Windows-1250. Fails on invalid UTF-8 and on characters the code
// page does not have.
SfxStatus Utf8To1250(const std::string& utf8, std::string* out);
std::string Cp1250ToUtf8(const std::string& text);

// End of a PE image (PE32 or PE32+): SizeOfHeaders plus every section's SizeOfRawData.
SfxStatus ImageEnd(const std::vector<uint8_t>& file, uint32_t* end);

// Where the ZIP's end-of-central-directory record lies, after checking that the archive is
// one that the extractor reads (single disk, no ZIP64, directory inside the file).
SfxStatus FindEocd(const std::vector<uint8_t>& zip, uint32_t* eocd_offset);

// Stub + header + archive (or, with the volume flag, the end-of-central-directory copy: the
// archive is then a volume set of one volume).
SfxStatus BuildSfx(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& zip,
                   const SfxSettings& settings, std::vector<uint8_t>* out);

// A volume set: the archive split into volumes of at most `sizes` bytes (VolumeSplit.h) and
// the program file: stub + header (with the volume flag) + the last volume's end record.
struct VolumeSet;
SfxStatus BuildSfxVolumes(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& zip,
                          const SfxSettings& settings, const std::vector<uint64_t>& sizes,
                          std::vector<uint8_t>* out, VolumeSet* set);

// Reads the header of a self-extracting file back, with the extractor's own reader: a file
// the extractor would refuse is refused here too.
SfxStatus ReadSfx(const std::vector<uint8_t>& file, SfxSettings* settings, uint32_t* header_at,
                  uint32_t* header_size, uint32_t* eocd_offset);

// Whole-file helpers; WriteFileAtomic writes to a temporary name beside the target and
// renames it over the target only when everything was written. WriteFilesAtomic writes
// every file under its temporary name first and renames them only when all are written.
SfxStatus ReadWholeFile(const std::string& path, std::vector<uint8_t>* data);
SfxStatus WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& data);
SfxStatus WriteFilesAtomic(const std::vector<std::pair<std::string, const std::vector<uint8_t>*>>& files);

}  // namespace parvane
