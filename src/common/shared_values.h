#pragma once
#include <string>

// The values the windows share. One instance for the whole program; each
// field names the places that write it, everyone else only reads.
struct SharedValues {
    bool MenuShown = false;             // frmMain, once the menu is shown
    bool MenuBusy = false;              // frmMain::SetMenuBusy
    bool RssCheckPending = false;       // start-up
    std::string AvailableUpdate;        // start-up and frmGetRss
    std::string AvailableUpdateInfo;    // start-up, frmGetRss and UpdateCheck (a verified download)
    bool EndRequested = false;          // cleared by frmAbout; set by UpdateCheck (installer started) and frmHelp (agreement refused)
    bool UpdateBlocked = false;         // start-up
    bool UpdateCheckDisabled = false;   // start-up, from the "NoUpCheck" global option
    std::string RequestedDocument;      // frmAbout, around the EULA viewer

    // About dialog details, given by start-up.
    std::string SdoProgId;
    std::string SdoInfo;
    bool NoSdoInfo = false;
    std::string RegionName;
    std::string RegionDetail1;
    std::string RegionDetail2;
    std::string SupportEmail;
    std::string EulaSuffix;
};

SharedValues& Shared();

// Version of the maker's shared add-on library that this program carries.
inline constexpr const char* LibraryVersion = "145";
