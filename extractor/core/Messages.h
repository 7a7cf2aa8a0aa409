// The extractor's message table: every text the program shows, by number. Texts are
// 8-bit (the ANSI code page, Windows-1250 in the build); "\n" is a line break. A text
// ending in ": " is followed by the system's explanation of an error code.
#pragma once

namespace sfx {

// Message numbers used by name in the code; the table holds 0..62 (56 is unused).
enum Msg : int {
  kMsgTitle = 0, kMsgError = 1, kMsgQuestion = 2,
  kMsgOpenArchive = 3, kMsgArchiveSize = 4, kMsgArchiveTooBig = 5, kMsgMapCreate = 6,
  kMsgMapView = 7, kMsgNoExe = 8, kMsgNoPe = 9, kMsgIncomplete = 10, kMsgNoMagic = 11,
  kMsgTempPath = 12, kMsgTempName = 13, kMsgTempDelete = 14, kMsgTempFolder = 15,
  kMsgAttributes = 16, kMsgCurrentDir = 17, kMsgBadData = 18, kMsgNameTooLong = 19,
  kMsgNoMemory = 20, kMsgFreeSpace = 21, kMsgFreeSpaceAsk = 22, kMsgThread = 23,
  kMsgMethod = 24, kMsgCrc = 25, kMsgSeek = 26, kMsgWrite = 27, kMsgCancelAsk = 28,
  kMsgDialog = 29, kMsgCreateFile = 30, kMsgWaitProcess = 31, kMsgWaitNote = 32,
  kMsgWaitThread = 33, kMsgMakeDir = 34, kMsgDirIsFile = 35, kMsgFileIsDir = 36,
  kMsgCreateDest = 37, kMsgProtected = 38, kMsgQuit = 39, kMsgSummaryFail = 40,
  kMsgSummary = 41, kMsgBrowseCaption = 42, kMsgBrowsePrompt = 43, kMsgOverwriteCaption = 44,
  kMsgTempLabel = 45, kMsgFolderLabel = 46, kMsgCommandTooLong = 47, kMsgCommand = 48,
  kMsgNoteSafe = 49, kMsgBadRoot = 50, kMsgAboutShow = 51, kMsgAboutHide = 52,
  kMsgTempFile = 53, kMsgModuleName = 54, kMsgNewProcess = 55, kMsgInsertDisk = 57,
  kMsgWindowsDir = 58, kMsgNoteTemp = 59, kMsgHelp = 60, kMsgReadFault = 61,
  kMsgPasswordCaption = 62,
};

// The text of a message, or "" for a number the table does not hold.
const char* MessageText(int number);

}  // namespace sfx
