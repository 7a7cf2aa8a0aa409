// Resource numbers of the extractor: dialogs, their controls, the icon and the cursor.
#pragma once

#define IDI_EXTRACTOR 500
#define IDC_HAND_CURSOR 300  // the link label's hand

#define IDD_MAIN 100
#define IDD_OVERWRITE 106
#define IDD_ERROR 115
#define IDD_PASSWORD 125

// Buttons shared by the per-file dialogs.
#define IDC_YES_ALL 111      // "&Všetky"
#define IDC_SKIP 112         // "&Preskočiť"
#define IDC_SKIP_ALL 113     // "Pre&skakovať"
#define IDC_RETRY 114        // "&Znovu"

// Overwrite question.
#define IDC_NEW_NAME 107     // archive-side name, or the protected-file question
#define IDC_NEW_INFO 108
#define IDC_OLD_NAME 109
#define IDC_OLD_INFO 110
#define IDC_WITH_LABEL 128   // "Súborom:"

// Main dialog.
#define IDC_FOLDER 101
#define IDC_BROWSE 102
#define IDC_FILE_TITLE 103   // "Súbor:"
#define IDC_MAIN_ICON 104
#define IDC_PROGRESS 105
#define IDC_LINK 119
#define IDC_FOLDER_LABEL 120
#define IDC_DESCRIPTION 121
#define IDC_ABOUT 122
#define IDC_ABOUT_TEXT 123
#define IDC_SEPARATOR 124
#define IDC_ABOUT_LINE 126

// Error and password dialogs; the main dialog's current file.
#define IDC_FILE_NAME 116
#define IDC_ERROR_TEXT 117
#define IDC_PASSWORD 127
