#pragma once
// Resource identifiers, read by quorvane.rc and by the C++.

#define IDI_APP 1

#define IDB_LOGO 101
#define IDB_LOGO_150 102
#define IDB_PIN 103
#define IDB_PIN_150 104
#define IDB_UNPIN 105
#define IDB_UNPIN_150 106
#define IDB_BULB_RED 107
#define IDB_BULB_RED_150 108
#define IDB_BULB_YELLOW 109
#define IDB_BULB_YELLOW_150 110
#define IDB_TOOL 111
#define IDB_TOOL_150 112
#define IDB_ABOUT 113
#define IDB_ABOUT_150 114
