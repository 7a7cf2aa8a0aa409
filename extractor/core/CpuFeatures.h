// The x86 instruction-set extensions the decoders pick their loops by: asked of the
// processor (CPUID) and, for the wide registers, of the system (XGETBV: does it save them
// on a thread switch). Answered once, when the program starts; everything false on other
// processors and compilers. Written here rather than taken from the compiler's run-time
// library, whose processor model tables would be most of the code it brings.
#pragma once

namespace sfx {

struct CpuFeatures {
  bool sse2 = false;
  bool pclmul = false;      // PCLMULQDQ (with SSE2)
  bool avx2 = false;        // AVX2, and the system saves the 256-bit registers
  bool vpclmulqdq = false;  // VPCLMULQDQ, and the system saves the 256-bit registers
  bool avx512f = false;     // AVX-512 F, and the system saves the 512-bit registers
  bool bmi = false;         // BMI1
  bool bmi2 = false;
};

const CpuFeatures& Cpu();

}  // namespace sfx
