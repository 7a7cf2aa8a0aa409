// Which file names the file system takes exactly as written. The Win32 path functions
// rewrite some names (they strip trailing dots and blanks, and read CON, NUL, COM1, ... as
// devices); a name that passes this check means the same file whether it is opened by its
// full path or by its bare name inside a folder held open.
#pragma once

#include <string>

// True for 1 to 255 characters, none of them a control character or one of \ / : * ? " < > |,
// not "." or "..", not ending in a dot or a blank, and not an MS-DOS device name with or
// without an extension (CON, prn.txt, "com1 .log", LPT9, ...).
bool IsLiteralFileName(const std::string& name);
