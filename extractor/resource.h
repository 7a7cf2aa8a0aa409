// Resource numbers of the extractor: dialogs, their controls and the icon.
#pragma once

#define IDI_EXTRACTOR 500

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

// Error and password dialogs.
#define IDC_FILE_NAME 116
#define IDC_ERROR_TEXT 117
#define IDC_PASSWORD 127
