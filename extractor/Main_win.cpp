// extractor: a self-extracting ZIP archive stub. The archive and its header are appended
// behind this program's image; see Startup_win.cpp for the run.
#include <windows.h>

#include "extractor/Startup_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return sfx::RunExtractor(); }
