#pragma once
#include <array>
#include <optional>
#include <string>

#include "sage/sage_application.h"
#include "settings/setting_names.h"

// The options of the Global Options dialog: they hold for all of the maker's
// tools on the computer and live in the global settings as "Y" or "N".
struct GlobalOption {
    int index;            // of chkBox(n) and lblLabel(n)
    int lineTop;          // twips, inside the frame
    const char* text;     // lblLabel(n)
    const char* key;      // global setting
    const char* tooltip;
};

inline constexpr std::array<GlobalOption, 5> kGlobalOptions{{
    {1, 600, "Disable Internet RSS version checking", MRegistry::SettingName::NoInternet,
     "Tick this box to disable the mechanism which shows a yellow light bulb icon when there is an update available "
     "for your software."},
    {2, 960, "Disable Internet Check for Updates", MRegistry::SettingName::NoUpCheck,
     "Tick this box to disable the \"Check for Updates\" button or menu option."},
    {3, 1680, "Enable Application Object Path Detection", MRegistry::SettingName::UseAppObj,
     "This option is normally used for Citrix or Terminal Server installations."},
    {5, 2040, "Disable Multiple Sage Window Detection", MRegistry::SettingName::NoMultiWin,
     "Tick this box to disable the detection of multiple copies of Sage 50 running."},
    {6, 2400, "Disable Quick Access Company Selection", MRegistry::SettingName::NoQuikList,
     "Tick this box to disable the Quick Access Sage Company Selection feature"},
}};

// The tooltip of an option, or of a Sage Data Path control, that an
// administrator has fixed by Group Policy: it shows the value in force and
// cannot be changed.
inline constexpr const char* kSetByAdministrator =
    "This setting is managed by your administrator (Group Policy) and cannot be changed here.";

inline constexpr const char* kGlobalOptionsNote = "These option will affect all the Pelto software on this computer";

// Twips by which the check boxes, the Test, OK and Cancel buttons move right,
// and the frame and the dialog grow, so that the option texts (measured) fit
// left of the boxes and the note fits inside the frame; 0 at the design's
// font metrics. Whole twips, rounded up.
int GlobalOptionsShift(float widestOptionText, float noteText);

// Only an exact "Y" is ticked: setting values are compared letter case included.
inline bool OptionTicked(const std::string& stored) { return stored == "Y"; }
inline const char* OptionValue(bool ticked) { return ticked ? "Y" : "N"; }

// What the Test button shows for a value the running Sage would not give.
inline constexpr const char* kUnreadableValue = "(could not be read)";

// The Test button's message: what the object returned, or that there is none.
struct TestReport {
    std::string text;
    std::string caption;
    bool missing = false;
};
TestReport ApplicationObjectReport(const std::optional<ApplicationObjectAnswer>& answer);
