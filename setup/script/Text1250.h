// Letter case of Windows-1250 text, the 8-bit character set of every script, package name
// and macro value that setup handles.
//
// Upper-casing maps each byte on its own: the ASCII letters and every accented letter of
// Windows-1250 that has an upper-case partner in the same set (š→Š, ž→Ž, ł→Ł, ą→Ą, č→Č ...).
// Bytes without such a partner (ß, µ, digits, punctuation, control codes) stay as they are.
// This is what the system's own upper-casing does for the ANSI code page 1250, and it is
// what the system's private-profile functions use to match section and key names.
//
// Portable: no system calls, no locale state.
#pragma once

#include <string>

// The upper-case form of one Windows-1250 byte.
char UpperChar1250(char c);

// The whole mapping: entry b is the upper-case form of byte b (256 entries, lives for the
// whole process), for loops that look at every byte of a long text.
const unsigned char* UpperTable1250();

// text with every byte upper-cased; the length never changes.
std::string UpperCase1250(const std::string& text);

// True when a and b are equal without regard to letter case.
bool SameText1250(const std::string& a, const std::string& b);
