// The reader's process-wide values: the progress record and the two platform hooks.
#include "setup/package/Package.h"

TDeCompress CopyProgress;
void (*ProgressNotify)() = nullptr;
bool (*DriveGeometry)(const std::string&, uint32_t&, uint32_t&) = nullptr;
