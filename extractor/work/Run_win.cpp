// The run's own operations.
#include "extractor/work/Run_win.h"

#include <cstring>

#include "extractor/base/Format_win.h"
#include "extractor/core/Messages.h"

namespace sfx {

void ReleaseArchive(Run& run) {
  // The view is cleared only when it points into the own file's mapping, so a view lying in an
  // open volume file stays usable.
  if (run.view >= run.own.base() && run.view < run.own.base() + run.own.size) {
    run.view = nullptr;
    run.view_size = 0;
  }
  ReleaseMapped(&run.own);
  run.own_mapped = false;
  run.header = SfxHeader();
  std::strcpy(run.title, MessageText(kMsgTitle));
}

void DialogCaption(const Run& run, const char* text, char* out, size_t size) {
  // Without a main dialog the caption carries the title, e.g. "title - Error".
  if (run.main_dialog) FormatText(out, size, "%s", text);
  else FormatText(out, size, "%s - %s", run.title, text);
}

}  // namespace sfx
