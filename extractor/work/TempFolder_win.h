// Temporary folders of the extractor (the unpacking's SFXnnnn.tmp and the relaunch copy's):
// made under a fresh unique name, checked to be the plain folder this run created, and held
// open until they are deleted, so that nobody can put a link in their place.
#pragma once

namespace sfx {

struct Run;

// Makes a new, uniquely named folder in `base` and writes its path to `out` (kMaxPath bytes).
// A name that someone else took between the choice and the creation, or a folder that is not
// the plain folder just made, is left alone and another name is tried. Failures are reported
// (messages 13, 14 and 15). 0 on success, 1 when reported.
int MakeTempFolder(Run& run, const char* base, char* out);

// Whether `path` is still the folder MakeTempFolder made (not a link put in its place). True
// when this run made no folder (nothing to compare with). A hold stays as it is.
bool IsOurTempFolder(const Run& run, const char* path);

// Lets go of the folder, so that it can be removed: the last step before its removal.
void ReleaseTempFolder(Run& run);

// Holds the folder at `path` again after ReleaseTempFolder, when it is still the folder this
// run made (true). False when it is gone or something else took its place; then nothing is
// held. True without a hold when this run made no folder.
bool HoldTempFolderAgain(Run& run, const char* path);

// The path of the folder MakeTempFolder made in this run, or null.
const char* TempFolderMade(const Run& run);

}  // namespace sfx
