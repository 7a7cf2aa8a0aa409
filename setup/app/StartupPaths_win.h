// How setup finds its installation set: everything is derived from the program's own path.
#pragma once

#include <string>

// The folder part of path with its trailing backslash ("C:\Sets\" for "C:\Sets\Setup.exe").
std::string ExtractFilePath(const std::string& path);
// path with the extension of its file name replaced by ext (".iss"); a name without a dot
// gets ext appended. Dots in folder names do not count.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// Upper-cases with the system's rules for the ANSI code page (accented letters too).
std::string AnsiUpperCase(const std::string& text);
