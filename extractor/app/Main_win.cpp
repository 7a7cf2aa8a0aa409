// extractor: a self-extracting ZIP archive stub. The archive and its header are appended
// behind this program's image; see Startup_win.cpp for the run. The run's object is made
// here and handed to everything the program does.
#include <windows.h>

#include "extractor/app/Startup_win.h"
#include "extractor/work/Run_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  sfx::Run run;
  return sfx::RunExtractor(run);
}
