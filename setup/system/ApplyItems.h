// The loop every list action of the installation runs: each item of a script list is
// expanded, then acted on; what was done is recorded in the uninstall log once the loop
// ends, and also when an item's action throws, before the error goes on, so the log
// describes exactly what was done up to the error.
#pragma once

#include <cstdint>

// For every item of list, in order: expand(item) on a copy, then act(item). record() runs
// after the last item, or when expand or act throws (the error then goes on unchanged).
template <typename List, typename Expand, typename Act, typename Record>
void ApplyEachItem(const List& list, Expand expand, Act act, Record record) {
  try {
    for (int32_t i = 0; i < list.Count(); ++i) {
      auto item = list.Get(i);
      expand(item);
      act(item);
    }
  } catch (...) {
    record();
    throw;
  }
  record();
}
