// The overwrite question's rule: see Overwrite.h.
#include "extractor/core/Overwrite.h"

namespace sfx {

Overwrite DecideOverwrite(std::atomic<uint32_t>& answers, bool is_protected, Asking& ask,
                          OverwriteShown question) {
  // One snapshot of the flags decides this file; answers stored later by fetch_or only affect the
  // files after it.
  const uint32_t flags = answers.load();
  if (flags & kSkipExisting) return Overwrite::kSkip;
  bool ask_protected = false;
  if (flags & kOverwriteAll) {
    if (!is_protected || (flags & kOverwriteProtected)) return Overwrite::kYes;
    // Overwrite-all without the protected flag still asks for a protected file, in the protected
    // variant of the question.
    ask_protected = true;
  }
  question.protected_file = ask_protected;
  switch (ask.AskOverwrite(question)) {
    case OverwriteAnswer::kYes:
      return Overwrite::kYes;
    case OverwriteAnswer::kYesAll:
      // In the protected variant, "all" stores kOverwriteProtected, which matters only together
      // with kOverwriteAll, already set on that path.
      answers.fetch_or(ask_protected ? kOverwriteProtected : kOverwriteAll);
      return Overwrite::kYes;
    case OverwriteAnswer::kSkip:
      return Overwrite::kSkip;
    case OverwriteAnswer::kSkipAll:
      answers.fetch_or(kSkipExisting);
      return Overwrite::kSkip;
    // Any other answer, cancel included, stops the extraction.
    default:
      return Overwrite::kCancel;
  }
}

}  // namespace sfx
