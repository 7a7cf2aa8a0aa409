// Temporary folders of the extractor (the unpacking's SFXnnnn.tmp and the relaunch copy's):
// made under a fresh unique name, checked to be the plain folder this run created, and held
// open until they are deleted, so that nobody can put a link in their place.
#pragma once

namespace sfx {

// Makes a new, uniquely named folder in `base` and writes its path to `out` (kMaxPath bytes).
// A name that someone else took between the choice and the creation, or a folder that is not
// the plain folder just made, is left alone and another name is tried. Failures are reported
// (messages 13, 14 and 15). 0 on success, 1 when reported.
int MakeTempFolder(const char* base, char* out);

// Whether `path` is still the folder MakeTempFolder made (not a link put in its place). True
// when no folder of this run is held (nothing to compare with). Releases the hold when
// `release` is set, so that the folder can be removed.
bool IsOurTempFolder(const char* path, bool release);

// The path of the folder MakeTempFolder made in this run, or null.
const char* TempFolderMade();

}  // namespace sfx
