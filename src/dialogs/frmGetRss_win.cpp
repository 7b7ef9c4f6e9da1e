#include "dialogs/frmGetRss_win.h"

#include "menu/frmMain_win.h"

// Until the feed reader exists no update is ever known, so the check ends at
// once with "no update" and the bulbs go back to rest.
void StartRssCheck(HWND /*menu*/, bool /*modal*/) {
    if (frmMain* menu = MenuWindow()) menu->GetRssExit(false);
}
