#include "about/update_check_win.h"

#include "about/frmAbout_win.h"

// Checking against the maker's update server is not part of this program yet:
// the button's guards are all a user sees until it is.
void RunUpdateCheck(frmAbout& /*about*/) {}
