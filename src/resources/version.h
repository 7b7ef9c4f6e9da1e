#pragma once
// The one definition of the program's identity: the .rc compiles it into the
// version resource and the C++ reads the same macros, so the settings'
// company name and the program title can never drift from what Explorer shows.

// The update tests build a later version of the same program by defining
// these three on the compiler's command line (CMake option QV_VERSION_OVERRIDE).
#ifndef QV_VERSION_MAJOR
#define QV_VERSION_MAJOR 1
#define QV_VERSION_MINOR 0
#define QV_VERSION_REVISION 0
#endif

#define QV_STR2(x) #x
#define QV_STR(x) QV_STR2(x)
#define QV_VERSION_TEXT QV_STR(QV_VERSION_MAJOR) "." QV_STR(QV_VERSION_MINOR) "." QV_STR(QV_VERSION_REVISION)

#define QV_COMPANY_NAME "Pelto"
#define QV_PROGRAM_TITLE "Quorvane"
#define QV_FILE_DESCRIPTION "Pelto Tools Menu for Sage 50 Accounts"
#define QV_LEGAL_COPYRIGHT "(c) 2026 Pelto. All rights reserved."
#define QV_LEGAL_TRADEMARKS "Sage, Sage 50 and Sage Instant are trademarks of The Sage Group plc. Pelto is not affiliated with Sage."
#define QV_EXE_NAME "Quorvane.exe"
