// The free-space check. Windows 95/98/Me report at most 2 GB through the plain query; on
// FAT32 drives there the VWIN32 device answers the extended query of the DOS interface.
#include "extractor/work/FreeSpace_win.h"

#include <cstdio>
#include <cstring>

#include "extractor/base/Format_win.h"
#include "extractor/base/SystemLibrary_win.h"
#include "extractor/core/Messages.h"
#include "extractor/core/SpaceNeed.h"
#include "extractor/work/Report_win.h"
#include "extractor/work/Run_win.h"

namespace sfx {
namespace {

// Registers of a VWIN32 DOS call.
struct DiocRegisters {
  DWORD ebx, edx, ecx, eax, edi, esi, flags;
};

constexpr DWORD kVwin32DosDriveInfo = 6;
constexpr DWORD kCarry = 1;

// Windows 95 OSR2 and later: Int 21h function 7303h (Get_ExtFreeSpace) through VWIN32. Only
// meaningful in a 32-bit process, where the buffers' addresses fit the registers.
bool Fat32Space(const char* root, DiskSpace* space) {
  char path[kMaxPath];
  FormatText(path, sizeof path, "%s", root);
  size_t n = std::strlen(path);
  if (path[0] == '\\' && path[1] == '\\' && n > 2 && path[n - 1] == '\\') path[n - 1] = '\0';
  Handle device(CreateFileA("\\\\.\\VWIN32", 0, 0, nullptr, 0, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!device.Valid()) return false;
  uint8_t result[44];
  std::memset(result, 0, sizeof result);
  DiocRegisters r;
  std::memset(&r, 0, sizeof r);
  r.eax = 0x7303;
  r.ecx = sizeof result;
  r.edx = static_cast<DWORD>(reinterpret_cast<uintptr_t>(path));
  r.edi = static_cast<DWORD>(reinterpret_cast<uintptr_t>(result));
  r.flags = kCarry;
  DWORD got = 0;
  if (!DeviceIoControl(device.Get(), kVwin32DosDriveInfo, &r, sizeof r, &r, sizeof r, &got, nullptr) ||
      (r.flags & kCarry))
    return false;
  auto at = [&result](int offset) {
    return static_cast<uint64_t>(result[offset]) | static_cast<uint64_t>(result[offset + 1]) << 8 |
           static_cast<uint64_t>(result[offset + 2]) << 16 | static_cast<uint64_t>(result[offset + 3]) << 24;
  };
  space->cluster = at(4) * at(8);
  space->free = at(12) * space->cluster;
  return true;
}

}  // namespace

bool QueryDiskSpace(const Run& run, const char* root, DiskSpace* space, DWORD* error) {
  *error = 0;
  // Only Windows 95/98/Me ask which file system the drive has (asking is slow on some systems).
  if (run.family == 0) {
    char file_system[32] = "";
    if (GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, nullptr, file_system, sizeof file_system) &&
        lstrcmpiA(file_system, "FAT32") == 0 && Fat32Space(root, space))
      return true;
  }

  DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceA(root, &sectors, &bytes, &free_clusters, &clusters)) {
    *error = GetLastError();
    return false;
  }
  space->cluster = static_cast<uint64_t>(sectors) * bytes;
  space->free = static_cast<uint64_t>(free_clusters) * space->cluster;
  // Where the system has it, the extended query knows large drives and the user's quota.
  using ExQuery = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
  ExQuery query;
  if (EntryPoint(GetModuleHandleA("kernel32.dll"), "GetDiskFreeSpaceExA", &query)) {
    ULARGE_INTEGER available, total, total_free;
    if (query(root, &available, &total, &total_free)) space->free = available.QuadPart;
  }
  return true;
}

SpaceVerdict CheckFreeSpace(Run& run) {
  char root[kMaxPath];
  PathRoot(run.destination, root);
  DiskSpace space;
  DWORD error = 0;
  if (!QueryDiskSpace(run, root, &space, &error)) {
    ReportBox(run, kMsgFreeSpace, error);
    return SpaceVerdict::kEnd;
  }
  SpaceNeed need;
  if (!MeasureArchive(run.central, run.eocd.cd_size, run.eocd.entries, space.cluster, &need)) {
    ReportBox(run, kMsgBadData);
    return SpaceVerdict::kEnd;
  }
  run.progress_total = need.progress_total;
  run.progress_done = 0;
  if (need.required <= space.free) return SpaceVerdict::kGo;

  char required[kNumberText];
  char free[kNumberText];
  LocaleThousands(need.required, required);
  LocaleThousands(space.free, free);
  char text[1024];
  FormatText(text, sizeof text, MessageText(kMsgFreeSpaceAsk), required, free,
                run.main_dialog ? "" : MessageText(kMsgNoteSafe));
  QuestionAnswer answer = run.ask->Ask(text, run.main_dialog ? MessageText(kMsgQuestion) : run.title,
                                      QuestionKind::kYesNoCancel);
  if (answer == QuestionAnswer::kYes) return SpaceVerdict::kGo;
  if (answer == QuestionAnswer::kNo && run.main_dialog) return SpaceVerdict::kBack;
  if (run.own_mapped) ReleaseArchive(run);
  return SpaceVerdict::kEnd;
}

}  // namespace sfx
