#pragma once

class frmAbout;

// The update check behind the About dialog's "Check for Update" button. The
// dialog calls it only once its guards have passed, so the dialog's updater
// object (frmAbout::oWod) exists and checking is allowed. It runs on the
// user-interface thread; it reports through the dialog (SetUpdateLine, the
// dialog's window as owner of any message), records the check in the user
// settings "UpdateChk" and "UpdateLog", and sets Shared().EndRequested when
// the program must end so that an update can be installed.
void RunUpdateCheck(frmAbout& about);
