#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "settings/setting_names.h"

// The document viewer's decisions, as values: which document, which file,
// the text shown, whether the agreement must be accepted, and where the
// controls go at any window size.

enum class HelpDocument { Help, Eula };

// "EULA" asks for the agreement; anything else for the help document.
HelpDocument RequestedHelpDocument(std::string_view requestedDocument);

std::string HelpFilePath(const std::string& folder);
// The variant "Eula" + suffix + ".rtf" when it exists, else "Eula.rtf".
std::string EulaFilePath(const std::string& folder, const std::string& eulaSuffix, bool variantExists);

std::string MissingHelpMessage(const std::string& folder);
// Asked before the agreement's window closes unticked, which ends the program.
std::string LeaveUnacceptedQuestion(std::string_view programTitle);

// " - Help Document" or " - End User Licence Agreement (EULA)" after the title.
std::string DocumentCaption(std::string_view programTitle, HelpDocument document);

// The switch button shows the other document.
const char* SwitchButtonCaption(HelpDocument shown);
const char* SwitchButtonTooltip(HelpDocument shown);

// Every "~ProgramName~" in an RTF document replaced by the program's name,
// written as RTF text: backslashes and braces escaped, bytes past ASCII as
// \'hh, so that no name can change the document's structure.
std::string ReplaceProgramName(std::string_view rtf, std::string_view programName);

// Identifies one text of the agreement: accepting it is recorded under this
// value, so a changed agreement has to be accepted again.
std::string EulaFingerprint(std::string_view eulaBytes);

// The user setting that holds the fingerprint of the accepted agreement.
inline constexpr const char* kEulaAcceptedSetting = MRegistry::SettingName::EulaAccepted;

bool AgreementRequired(const std::string& fingerprint, const std::string& acceptedFingerprint);

// Print with part of the document selected asks whether to print only that.
enum class PartialPrintAnswer { NotAsked, Yes, No, Cancel };
struct CharacterRange {
    long first = 0;
    long last = 0;  // one past the last character
};
bool SelectionAsksAboutPartialPrint(long selectionFirst, long selectionLast);
// The characters a print covers, or nothing when the user cancelled.
std::optional<CharacterRange> PrintedRange(long selectionFirst, long selectionLast, long textLength,
                                           PartialPrintAnswer answer);

// Positions in twips within the client area. The document fills the space
// above the bottom strip; the strip's right-hand buttons keep their distance
// from the right edge.
struct HelpRect {
    float left = 0, top = 0, width = 0, height = 0;
};

struct HelpLayout {
    HelpRect rtbHelp, picButtons, lblPnote, picAgree, lblAgree, chkAgree, lblTick, cmdEula, cmdPrint, cmdExit,
        lblDvr;
    bool stacked = false;  // the agreement has a row of its own above the link and the buttons
};

inline constexpr float kHelpDesignWidth = 14880;
inline constexpr float kHelpDesignHeight = 6390;

// The strip's labels measured in their fonts, in twips. A label never gets
// less than its design width, and a longer text pushes what follows it.
struct HelpTextWidths {
    float privacy = 1530;  // lblPnote
    float agree = 4680;    // lblAgree
    float tick = 2100;     // lblTick
    float corner = 180;    // lblDvr, sized to its text
};

// With the agreement shown and too little width for it beside the link and
// the buttons (the design's row), the strip grows a row for it.
HelpLayout ComputeHelpLayout(float clientWidth, float clientHeight, const HelpTextWidths& texts = {},
                             bool agreementShown = false);

// The width at which the whole strip fits on the design's one row.
float OneRowHelpClientWidth(const HelpTextWidths& texts = {});
// The smallest client area at which the strip's controls do not overlap,
// the agreement on a row of its own if need be.
float MinimumHelpClientWidth(bool agreementShown, const HelpTextWidths& texts = {});
float MinimumHelpClientHeight();
