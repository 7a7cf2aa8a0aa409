// The handler for read faults in the mapped archive (a removed medium, a file cut short
// while mapped): asks Retry or Cancel instead of letting the program crash.
#pragma once

namespace sfx {

void InstallReadFaultHandler();

}  // namespace sfx
