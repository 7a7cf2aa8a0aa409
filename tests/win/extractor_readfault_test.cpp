// Read faults in the mapped archive: which exceptions the handler takes (reads inside the
// current view) and which it leaves to the system, checked on a real access violation and
// on records made by hand. A real fault is caught by a vectored handler that classifies it,
// commits the page and resumes at the faulting read, as Retry does.
#include <gtest/gtest.h>

#include <windows.h>

#include "extractor/work/Crash_win.h"

namespace sfx {
namespace {

uint8_t* reserved = nullptr;
constexpr uint32_t kViewSize = 0x10000;
bool seen_fault = false;
bool classified_as_archive = false;

LONG CALLBACK CatchFault(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* r = info->ExceptionRecord;
  if (r->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
  seen_fault = true;
  classified_as_archive = IsArchiveReadFault(r, reserved, kViewSize);
  // "Put the medium back": make the page readable and retry the read.
  VirtualAlloc(reserved, kViewSize, MEM_COMMIT, PAGE_READONLY);
  return EXCEPTION_CONTINUE_EXECUTION;
}

TEST(ExtractorReadFault, RealReadInsideTheViewIsRetried) {
  reserved = static_cast<uint8_t*>(VirtualAlloc(nullptr, kViewSize, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(reserved, nullptr);
  PVOID handler = AddVectoredExceptionHandler(1, CatchFault);
  volatile const uint8_t* p = reserved + 100;
  uint8_t value = *p;  // faults, is classified, and is read again after the commit
  RemoveVectoredExceptionHandler(handler);
  EXPECT_TRUE(seen_fault);
  EXPECT_TRUE(classified_as_archive);
  EXPECT_EQ(value, 0);
  VirtualFree(reserved, 0, MEM_RELEASE);
}

TEST(ExtractorReadFault, OnlyReadsInsideTheViewAreTaken) {
  static uint8_t view[64];
  EXCEPTION_RECORD r = {};
  r.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  r.NumberParameters = 2;
  r.ExceptionInformation[0] = 0;  // read
  r.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(view + 10);
  EXPECT_TRUE(IsArchiveReadFault(&r, view, sizeof view));

  EXCEPTION_RECORD in_page = r;
  in_page.ExceptionCode = EXCEPTION_IN_PAGE_ERROR;
  EXPECT_TRUE(IsArchiveReadFault(&in_page, view, sizeof view));

  const struct {
    const char* what;
    DWORD code;
    DWORD parameters;
    ULONG_PTR kind;
    ULONG_PTR address;
  } refused[] = {
      {"write", EXCEPTION_ACCESS_VIOLATION, 2, 1, reinterpret_cast<ULONG_PTR>(view + 10)},
      {"just past the view", EXCEPTION_ACCESS_VIOLATION, 2, 0, reinterpret_cast<ULONG_PTR>(view + 64)},
      {"before the view", EXCEPTION_ACCESS_VIOLATION, 2, 0, reinterpret_cast<ULONG_PTR>(view) - 1},
      {"other exception", EXCEPTION_INT_DIVIDE_BY_ZERO, 2, 0, reinterpret_cast<ULONG_PTR>(view + 10)},
      {"no address", EXCEPTION_ACCESS_VIOLATION, 1, 0, reinterpret_cast<ULONG_PTR>(view + 10)},
  };
  for (const auto& c : refused) {
    EXCEPTION_RECORD x = {};
    x.ExceptionCode = c.code;
    x.NumberParameters = c.parameters;
    x.ExceptionInformation[0] = c.kind;
    x.ExceptionInformation[1] = c.address;
    EXPECT_FALSE(IsArchiveReadFault(&x, view, sizeof view)) << c.what;
  }
  EXPECT_FALSE(IsArchiveReadFault(&r, nullptr, 0));  // no archive view
}

}  // namespace
}  // namespace sfx
