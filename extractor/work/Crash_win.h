// The handler for read faults in the mapped archive (a removed medium, a file cut short
// while mapped): asks Retry or Cancel instead of letting the program crash.
#pragma once

#include <windows.h>

#include <cstdint>

namespace sfx {

struct Run;

void InstallReadFaultHandler(Run& run);

// True for an access violation or in-page error that reads an address inside the view.
bool IsArchiveReadFault(const EXCEPTION_RECORD* record, const uint8_t* view, uint32_t view_size);

}  // namespace sfx
