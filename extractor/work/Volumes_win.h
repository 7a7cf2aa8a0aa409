// Volume mode: the archive lies in volume files (one per disk, or numbered files in one
// folder). Volumes are opened on demand as the current archive view (run.view), the user is
// asked for a disk when a volume is missing (or, without numbered names, at every change),
// the central directory is gathered from the volumes into a heap copy, and readers continue
// at the start of the next volume when an entry's data runs on.
#pragma once

namespace sfx {

struct Run;

// Opens volume `number` (1-based) as the current archive view. first_open: the first open of
// a directory that starts on disk 1, which needs no prompt. Returns 0, or 1 when the user
// refused the disk or gave up on a volume that cannot be opened (the prompt or the error
// dialog was the report): the abort flag is then set. Outside volume mode it only sets the
// abort flag and fails, so that a reader past the end of a single archive stops.
int OpenVolume(Run& run, unsigned number, bool first_open);

// Opens the volume after the current one; the reader continues at the start of run.view.
int NextVolume(Run& run);

// Reads the central directory from the volumes (the end record copy behind the header tells
// where it starts) into a heap block that run.central points to. Returns 0, or 1 (reported).
int LoadVolumeDirectory(Run& run);

// Releases the current volume (view, mapping, file), if one is open.
void ReleaseVolume(Run& run);

}  // namespace sfx
