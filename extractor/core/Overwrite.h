// The overwrite question's rule: what the remembered answers decide without asking, and
// which answers are remembered for the files that follow.
#pragma once

#include <atomic>
#include <cstdint>

#include "extractor/core/Asking.h"

namespace sfx {

enum class Overwrite { kYes, kSkip, kCancel };

// Decides for an existing file (`is_protected`: read-only, hidden or system) from the answer
// flags, or asks `question` (whose protected_file this sets) and remembers "&Všetky" (overwrite
// all, or all protected files in the protected variant) and "Pre&skakovať" (skip all).
Overwrite DecideOverwrite(std::atomic<uint32_t>& answers, bool is_protected, Asking& ask,
                          OverwriteShown question);

}  // namespace sfx
