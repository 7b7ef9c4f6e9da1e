#pragma once
#include <array>
#include <string>
#include <string_view>

// What the About dialog shows and where, as values: the window only measures
// text, reads the shared values and hands the results to the controls.

// Controls of the About dialog, in design order.
enum AboutControl : int {
    Image1,
    lblTitle,
    lblVersion,
    lblRegion,
    lblWb,
    lblWeb,
    lblHp,
    lblHlp,
    lblLg,
    lblPnote,
    lblEm,
    lblEmail,
    lblUpdate,
    cmdWebUpdate,
    lblCopyright,
    cmdEula,
    cmdOK,
    lblTrade,
    lblDvr,
    AboutControlCount
};

// Left, top, width, height in twips. Measured widths are not whole twips at
// every DPI, so the geometry is kept in single precision.
struct TwipRect {
    float left = 0, top = 0, width = 0, height = 0;
    float Right() const { return left + width; }
};

// One of the three grey separator lines, Line1(0..2): horizontal.
struct TwipLine {
    float x1 = 0, y = 0, x2 = 0;
};

struct AboutLayout {
    float clientWidth = 8415;
    float clientHeight = 4695;
    std::array<TwipRect, AboutControlCount> controls{};
    std::array<TwipLine, 3> lines{};
};

// The design positions.
AboutLayout AboutDesignLayout();

// Twips by which the title, at its measured width, runs past the client
// area's right edge less a 120-twip margin, rounded to the nearest whole twip
// (halves to even); 0 when it fits.
int TitleWidthExcess(const AboutLayout& layout, float titleWidth);

// The same for the version and region lines, which start under the title:
// the dialog grows for whichever of the three lines runs furthest, so that
// no line is cut off at the dialog's edge.
int LinesWidthExcess(const AboutLayout& layout, float versionWidth, float regionWidth);

// Makes room for a long title: the client area, the update and close
// buttons, the EULA button (kept 1200 twips left of the close button), the
// three lines and the trademark label follow the excess. Nothing else moves.
void WidenAboutLayout(AboutLayout& layout, int excess);

// lblUpdate keeps its design box while its text fits one line. A longer
// text (an update's name) takes a second line, the box growing evenly up and
// down about the same middle, so that it stays level with its button.
TwipRect UpdateLineBox(const TwipRect& design, int lines, float lineHeight);

// The version label lblDvr, sized to its text, in the client area's bottom
// right corner.
void PlaceCornerLabel(AboutLayout& layout, float width, float height);

// The program's own version information.
struct ProgramFacts {
    std::string fileDescription;
    std::string legalCopyright;
    std::string legalTrademarks;
    int major = 0, minor = 0, revision = 0;
};

// The values the version and region lines are built from.
struct VersionLineInput {
    ProgramFacts facts;
    std::string sdoProgId;
    std::string sdoInfoText;  // what SdoInfoText returned for SdoInfo
    bool noSdoInfo = false;
    std::string regionName;
    std::string regionDetail1;
    std::string regionDetail2;
};

std::string AboutCaption(const ProgramFacts& facts);
std::string CloseButtonCaption(bool menuShown);

// lblVersion before the SDO probe: with a ProgID it ends in "<first field>: ",
// to which the probe appends the engine's version.
std::string VersionLine(const VersionLineInput& input);
std::string RegionLine(const VersionLineInput& input);

std::string LibraryTooltip(std::string_view libraryVersion);
std::string CopyrightLine(const ProgramFacts& facts);

// lblUpdate: the available update, else the last check, else the invitation.
std::string UpdateLine(const std::string& availableUpdate, const std::string& lastUpdateCheck);

// The text the double-click on lblUpdate shows.
std::string UpdateDetailsText(const std::string& availableUpdate, const std::string& availableUpdateInfo,
                              const std::string& updateLogText);

// The two agreement files whose existence shows cmdEula: the variant first,
// then the plain one. folder has no trailing backslash.
std::array<std::string, 2> EulaCandidates(const std::string& folder, const std::string& eulaSuffix);

// Texts of the dialog's update check guards.
inline constexpr const char* kUpdateCheckCaption = "Check for Updates";
inline constexpr const char* kUpdateCheckDisabledMessage = "Internet Update Checking has been disabled on this computer";
inline constexpr const char* kUpdaterMissingMessage =
    "Failed to initialise the Updater Component. Try restarting this application using right click \"Run as "
    "Administrator\".";
