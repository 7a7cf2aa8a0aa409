// ExtractPackage and ListPackage: see PakExtract.h. Both go through setup's reader
// (setup/package/Package.h) so that the tool sees a package exactly as setup does.
#include "tools/parvane/PakExtract.h"

#include <cerrno>
#include <cinttypes>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

#include "setup/package/Package.h"
#include "tools/parvane/FileIo.h"

namespace parvane {

namespace {

// Creates one folder level. A folder that already exists counts as success, so extracting again
// into the same destination works.
bool MakeFolder(const std::string& path) {
#ifdef _WIN32
  const int r = _mkdir(path.c_str());
#else
  const int r = mkdir(path.c_str(), 0777);
#endif
  return r == 0 || errno == EEXIST;
}

// Rejects a file the reader could not read or one without the PAK identifier. Checksum and version
// are left to the callers, so listing can still show a damaged header.
ToolStatus CheckHead(const std::string& package, TPackageHead& head) {
  ReadPackageHead(package, head);
  if (head.ReadFailed)
    return ToolStatus::Error(package + ": not a package (missing, or not longer than its 55-byte header)");
  if (head.Identifier != "PAK") return ToolStatus::Error(package + ": not a package (no PAK identifier)");
  return ToolStatus::Ok();
}

}  // namespace

// For example, 3.1.0 passes because its third byte is 0, 1.0.7 passes on its second byte, and
// 3.1.1 fails.
bool PackageVersionAccepted(const uint8_t version[3]) {
  return version[0] == 2 || version[1] == 0 || version[2] == 0;
}

ToolStatus ExtractPackage(const std::string& package_name, const std::string& dest_name) {
  // setup's reader and its files take 8-bit names.
  const std::string package = SystemAnsiPath(package_name);
  const std::string dest_dir = SystemAnsiPath(dest_name);
  TPackageHead head;
  ToolStatus status = CheckHead(package, head);
  if (!status.ok) return status;
  // Extraction refuses a bad checksum or an unsupported version before any folder is created,
  // whereas listing only reports them.
  if (head.StoredSum != head.ComputedSum)
    return ToolStatus::Error(package + ": the header checksum is wrong (the package is damaged)");
  if (!PackageVersionAccepted(head.Version))
    return ToolStatus::Error(package + ": format version " + std::to_string(head.Version[0]) + "." +
                             std::to_string(head.Version[1]) + "." + std::to_string(head.Version[2]) +
                             " is not supported");
  if (!MakeFolder(dest_dir)) return ToolStatus::Error(dest_dir + ": cannot create the folder");
  // file is the package-wide index. It keeps counting across sections, because the file table
  // holds every section's files one after another in section order.
  int32_t file = 0;
  std::vector<std::string> skipped;
  try {
    for (unsigned s = 0; s < head.SectionCount; ++s) {
      const uint16_t count = SectionFileCount(package, static_cast<uint8_t>(s));
      // Each section gets a folder named by its index from 0, such as dest/0 and dest/1.
      const std::string folder = dest_dir + kPathSeparator + std::to_string(s);
      if (!MakeFolder(folder)) return ToolStatus::Error(folder + ": cannot create the folder");
      for (unsigned k = 0; k < count; ++k, ++file) {
        // An empty result marks a file without a record. Its index is noted and extraction goes on
        // with the next file, so one error lists them all.
        if (ExtractPackedFile(package, folder, file).empty()) skipped.push_back(std::to_string(file));
      }
    }
  } catch (const TSetupError& e) {
    // Damage found by setup's reader ends the run at once with the reader's message.
    return ToolStatus::Error(e.what());
  }
  if (!skipped.empty()) {
    std::string list;
    // Joins the indices with commas, so files 3 and 7 give "3, 7".
    for (const std::string& f : skipped) list += (list.empty() ? "" : ", ") + f;
    return ToolStatus::Error(package + ": no data for file(s) " + list + " (file-table offset 55 or less)");
  }
  return ToolStatus::Ok();
}

ToolStatus ListPackage(const std::string& package_name, std::FILE* out) {
  const std::string package = SystemAnsiPath(package_name);
  TPackageHead head;
  ToolStatus status = CheckHead(package, head);
  if (!status.ok) return status;
  std::fprintf(out, "identifier  %s\n", head.Identifier.c_str());
  std::fprintf(out, "version     %u.%u.%u (%s)\n", head.Version[0], head.Version[1], head.Version[2],
               PackageVersionAccepted(head.Version) ? "accepted" : "refused by setup");
  std::fprintf(out, "short text  \"%s\"\n", head.ShortText.c_str());
  std::fprintf(out, "long text   \"%s\"\n", head.LongText.c_str());
  std::fprintf(out, "checksum    %u, computed %u (%s)\n", head.StoredSum, head.ComputedSum,
               head.StoredSum == head.ComputedSum ? "ok" : "bad");
  std::fprintf(out, "sections    %u\n", head.SectionCount);
  try {
    // Uses the same package-wide index as extraction, so the numbers shown match those in
    // extract's error messages.
    int32_t file = 0;
    for (unsigned s = 0; s < head.SectionCount; ++s) {
      const TPackageSection item = ReadSectionEntry(package, static_cast<uint8_t>(s));
      std::fprintf(out, "section %u: type %u, InstMust %d, InstInit %d, %d files, %d bytes\n", s,
                   item.Type, item.InstMust ? 1 : 0, item.InstInit ? 1 : 0, item.FilesCount, item.Size);
      for (int k = 0; k < item.FilesCount; ++k, ++file) {
        const int32_t offset = FileDataOffset(package, file);
        const int32_t size = PackedFileSize(package, file);
        // An empty name is shown as (no data), the same case that extraction counts as a failure.
        // The offset is the file-table value for that file.
        const std::string name = PackedFileName(package, "", file);
        std::fprintf(out, "  file %d: %s, %d bytes, record at %d\n", file,
                     name.empty() ? "(no data)" : name.c_str(), size, offset);
      }
    }
  } catch (const TSetupError& e) {
    return ToolStatus::Error(e.what());
  }
  return ToolStatus::Ok();
}

}  // namespace parvane
