// See CpuFeatures.h.
#include "extractor/core/CpuFeatures.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#define PARVANE_CPUID 1
#endif

namespace sfx {
namespace {

#ifdef PARVANE_CPUID
// XCR0: which register states the system saves (bit 1 SSE, 2 AVX, 5-7 AVX-512).
unsigned SavedStates() {
  unsigned eax, edx;
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(eax), "=d"(edx) : "c"(0));  // xgetbv
  return eax;
}

CpuFeatures Detect() {
  CpuFeatures f;
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return f;
  f.sse2 = (edx >> 26) & 1;
  f.pclmul = ((ecx >> 1) & 1) && f.sse2;
  const bool osxsave = (ecx >> 27) & 1, avx = (ecx >> 28) & 1;
  const unsigned states = osxsave ? SavedStates() : 0;
  const bool ymm = avx && (states & 0x6) == 0x6;
  const bool zmm = ymm && (states & 0xE0) == 0xE0;
  if (__get_cpuid_max(0, nullptr) < 7) return f;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  f.bmi = (ebx >> 3) & 1;
  f.bmi2 = (ebx >> 8) & 1;
  f.avx2 = ymm && ((ebx >> 5) & 1);
  f.vpclmulqdq = ymm && ((ecx >> 10) & 1);
  f.avx512f = zmm && ((ebx >> 16) & 1);
  return f;
}
#else
CpuFeatures Detect() { return {}; }
#endif

// Made when the program starts, before any thread.
const CpuFeatures kCpu = Detect();

}  // namespace

const CpuFeatures& Cpu() { return kCpu; }

}  // namespace sfx
