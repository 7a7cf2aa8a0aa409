// Command lines of the script: the tokenizer shared by the program group, shortcut,
// association and run actions, the "can this program be found" test, and the command line
// that is actually started for an entry of the "Last Running" section.
//
// Portable: the two questions that need the file system or the shell (does a file exist,
// which program opens a document) come in as function arguments; CommandLine_win.cpp
// supplies the real ones (CommandLine_win.h). Texts are 8-bit Windows-1250; a character code 0 ends a text.
//
// Invariant: a token never holds more than kMaxTokenLength characters. A longer token is
// cut there (the rest of it is read and dropped, so the following tokens stay where the
// user wrote them); nothing is ever written past a fixed buffer.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t kMaxTokenLength = 255;
// CreateProcess gets at most this many characters of a command line.
constexpr size_t kMaxCommandLineLength = 255;

// Token n (from 0) of a command line. Tokens are separated by runs of characters with codes
// 1 to 32 and of empty quote pairs (""); a double quote opens a stretch that runs to the
// next double quote (or the end) and may hold blanks; the quotes are not part of the token.
// Reading stops early at an empty token, so any n past the last token gives empty text.
std::string CommandToken(const std::string& text, int n);

// True when token 0 of the command line has no folder part (the program is looked up on the
// search path when it starts) or names an existing file.
using FileExistsFn = bool (*)(const std::string& path);
bool ProgramAvailable(const std::string& commandLine, FileExistsFn fileExists);

// The command line started for a "Last Running" entry: every part in double quotes, and a
// document (token 0 whose associated program has another file name) preceded by the program
// that opens it. findExecutable returns that program for a file, empty text when none.
using FindExecutableFn = std::string (*)(const std::string& file);
std::string BuildCommandLine(const std::string& line, FindExecutableFn findExecutable);

// The first kMaxCommandLineLength characters of a command line (what CreateProcess gets).
std::string CutCommandLine(const std::string& line);

// Path parts with the platform's rules: the file name is what follows the last backslash,
// slash or colon.
std::string PathFileName(const std::string& path);
std::string PathFolder(const std::string& path);  // with its trailing separator
