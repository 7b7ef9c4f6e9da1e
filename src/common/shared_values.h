#pragma once
#include <string>

// The values the windows share. One instance for the whole program; each
// field names every place that writes it, everyone else only reads.
struct SharedValues {
    bool MenuShown = false;             // frmMain::Load, once the menu is shown
    bool MenuBusy = false;              // frmMain::SetMenuBusy
    bool RssCheckPending = false;       // start-up (SettleUpdateValues)
    std::string AvailableUpdate;        // start-up (SettleUpdateValues) and frmGetRss's result
    std::string AvailableUpdateInfo;    // start-up (SettleUpdateValues), frmGetRss's result and UpdateCheck (a verified download)
    // Cleared by frmAbout as it opens; set by frmHelp (the agreement closed
    // unticked) and by the update check once the installer has started.
    bool EndRequested = false;
    bool UpdateBlocked = false;         // nobody yet: read by frmAbout, always false
    // start-up (SettleUpdateValues, from the "NoUpCheck" global option) and
    // frmGlobal's OK
    bool UpdateCheckDisabled = false;
    std::string RequestedDocument;      // start-up and frmAbout, around the agreement viewer

    // About dialog details: start-up's InitAboutValues fills the support
    // address and the region texts; the About dialog's Sage detection
    // (ApplySageToAboutValues) writes the engine (SdoProgId, SdoInfo) and the
    // region details of a Sage it found. NoSdoInfo and EulaSuffix are written
    // by nobody yet and keep their defaults.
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
