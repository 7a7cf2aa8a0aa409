// Where the process looks for DLLs loaded by bare name: only the system folder, never the
// program's own folder or the current folder (an installation set often runs from a
// downloads folder, where anybody may have left a DLL).
#pragma once

// Called first thing in WinMain, before anything can load a DLL. Every DLL the programs
// import is one Windows always takes from its system folder, so only the DLLs loaded later
// (by the programs, or by the system's own DLLs on their behalf) need this. Windows that
// lack the search-path function keep the program's folder but lose the current folder.
void RestrictDllSearch();
