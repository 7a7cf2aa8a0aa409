// InstallPackagePlatform: connects the portable package reader to Windows. Progress goes
// to the main window as WM_PROGRESS, sent (not posted) so that the window has repainted its
// gauges from CopyProgress before the reader decodes the next block.
#include <windows.h>

#include "setup/app/Globals.h"
#include "setup/package/Package.h"
#include "setup/package/PackagePlatform.h"

namespace {

void SendProgress() {
  if (MainWindowHandle != nullptr) SendMessageA(MainWindowHandle, WM_PROGRESS, 0, 0);
}

}  // namespace

void InstallPackagePlatform() {
  DriveGeometry = QueryDriveGeometry;
  ProgressNotify = SendProgress;
}
