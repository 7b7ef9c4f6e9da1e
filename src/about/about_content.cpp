/*
 * Works out the About dialog's geometry in twips and its caption texts as plain values, with no
 * window calls. AboutDesignLayout gives the starting boxes. The window measures its labels, asks
 * TitleWidthExcess and LinesWidthExcess how far they run past the edge, keeps the larger excess
 * and passes it to WidenAboutLayout, which moves the right-hand parts by that amount. The text
 * builders turn the program facts and the shared values into captions.
 */
#include "about/about_content.h"

#include <algorithm>
#include <cmath>

#include "common/library.h"

AboutLayout AboutDesignLayout() {
    AboutLayout layout;
    auto& c = layout.controls;
    // Each box is left, top, width and height in twips, 1440 twips to the inch.
    c[Image1] = {240, 180, 3900, 2100};
    c[lblTitle] = {4560, 120, 1710, 240};
    c[lblVersion] = {4560, 420, 810, 240};
    c[lblRegion] = {4560, 720, 765, 240};
    c[lblWb] = {4560, 1320, 555, 240};
    c[lblWeb] = {5400, 1320, 2115, 240};
    c[lblHp] = {4560, 1620, 570, 240};
    c[lblHlp] = {5400, 1620, 2490, 240};
    c[lblLg] = {4560, 1920, 660, 240};
    c[lblPnote] = {5400, 1920, 1530, 240};
    c[lblEm] = {4560, 2220, 660, 240};
    c[lblEmail] = {5400, 2220, 2145, 240};
    c[lblUpdate] = {240, 2880, 6375, 255};
    c[cmdWebUpdate] = {6720, 2820, 1455, 375};
    c[lblCopyright] = {240, 3607, 1005, 240};
    c[cmdEula] = {5520, 3540, 855, 375};
    c[cmdOK] = {6720, 3555, 1455, 345};
    c[lblTrade] = {120, 4200, 8175, 495};
    c[lblDvr] = {8145, 4485, 270, 210};
    // Each line runs from 120 to 8280, which is 135 short of the 8415-twip client width; lines[0]
    // is the lowest of the three.
    layout.lines = {TwipLine{120, 4080, 8280}, TwipLine{120, 3360, 8280}, TwipLine{120, 2640, 8280}};
    return layout;
}

namespace {
int Excess(const AboutLayout& layout, float left, float width) {
    // The right end plus the 120-twip margin. For example, a title 4000 wide starting at 4560 ends
    // at 8680, which is 265 past a client width of 8415.
    const float end = left + width + 120.0f;
    // Written as a negated greater-than, so a NaN width also gives 0.
    if (!(end > layout.clientWidth)) return 0;
    // nearbyint rounds halves to even under the default rounding mode.
    return static_cast<int>(std::nearbyint(end - layout.clientWidth));
}
}  // namespace

int TitleWidthExcess(const AboutLayout& layout, float titleWidth) {
    return Excess(layout, layout.controls[lblTitle].left, titleWidth);
}

int LinesWidthExcess(const AboutLayout& layout, float versionWidth, float regionWidth) {
    // The larger of the two overruns; each one is 0 when its line fits.
    return std::max(Excess(layout, layout.controls[lblVersion].left, versionWidth),
                    Excess(layout, layout.controls[lblRegion].left, regionWidth));
}

void WidenAboutLayout(AboutLayout& layout, int excess) {
    // An excess of zero or less leaves the layout as it is.
    if (excess <= 0) return;
    const auto grow = static_cast<float>(excess);
    auto& c = layout.controls;
    layout.clientWidth += grow;
    c[cmdWebUpdate].left += grow;
    // cmdOK takes cmdWebUpdate's new left instead of growing by itself; in the design both start
    // at 6720, so the two stay in one column.
    c[cmdOK].left = c[cmdWebUpdate].left;
    // In the design cmdEula sits at 5520, already 1200 left of cmdOK, so a layout that was not
    // widened keeps that position.
    c[cmdEula].left = c[cmdOK].left - 1200.0f;
    layout.lines[0].x2 += grow;
    layout.lines[1].x2 = layout.lines[0].x2;
    layout.lines[2].x2 = layout.lines[0].x2;
    c[lblTrade].width += grow;
}

TwipRect UpdateLineBox(const TwipRect& design, int lines, float lineHeight) {
    // One line, or a count of zero or less, keeps the design box.
    if (lines <= 1) return design;
    TwipRect box = design;
    // The box never gets shorter than the design. For example, a design height of 255 with a
    // 195-twip line gives 390.
    box.height = std::max(design.height, 2 * lineHeight);
    // Moves the top up by half of the growth, so the middle stays where it was: going from 255 to
    // 390 moves the top from 2880 to 2812.5.
    box.top = design.top + (design.height - box.height) / 2;
    return box;
}

void PlaceCornerLabel(AboutLayout& layout, float width, float height) {
    TwipRect& r = layout.controls[lblDvr];
    r.width = width;
    r.height = height;
    // Flush with the right and bottom client edges, so after a widening the label follows the new
    // right edge.
    r.left = layout.clientWidth - width;
    r.top = layout.clientHeight - height;
}

std::string AboutCaption(const ProgramFacts& facts) { return "About " + facts.fileDescription; }

std::string CloseButtonCaption(bool menuShown) { return menuShown ? "Exit" : "Continue"; }

namespace {

std::string VersionNumbers(const ProgramFacts& f) {
    return "Version: " + std::to_string(f.major) + "." + std::to_string(f.minor) + "." + std::to_string(f.revision);
}

}  // namespace

std::string VersionLine(const VersionLineInput& in) {
    std::string line = VersionNumbers(in.facts);
    // Without a ProgID, the SDO text is appended unless noSdoInfo is set. With a ProgID, only
    // field 1 of the ProgID (split at dots) and a colon are appended.
    if (in.sdoProgId.empty()) {
        if (!in.noSdoInfo) line += "   SDO: " + in.sdoInfoText;
    } else {
        line += "   " + GetField(in.sdoProgId, 1, ".") + ": ";
    }
    return line;
}

std::string RegionLine(const VersionLineInput& in) {
    // Without a ProgID the line ends in detail 1. With a ProgID, the SDO text (unless flagged off)
    // comes first and detail 2 ends the line.
    if (in.sdoProgId.empty()) return "Region: " + in.regionName + " " + in.regionDetail1;
    std::string line;
    if (!in.noSdoInfo) line = "SDO: " + in.sdoInfoText + "   ";
    return line + "Region: " + in.regionName + " " + in.regionDetail2;
}

std::string LibraryTooltip(std::string_view libraryVersion) {
    return "Pelto Library: v" + std::string(libraryVersion);
}

std::string CopyrightLine(const ProgramFacts& facts) { return "Copyright " + facts.legalCopyright; }

std::string UpdateLine(const std::string& availableUpdate, const std::string& lastUpdateCheck) {
    // An available update takes precedence over the last check's date, which takes precedence over
    // the invitation text.
    if (!availableUpdate.empty()) return "UPDATE AVAILABLE Click this button to install " + availableUpdate + " ==>";
    if (lastUpdateCheck.empty()) return "Click this button to check that your program is up to date ==>";
    return "Last Update Check was " + lastUpdateCheck;
}

std::string UpdateDetailsText(const std::string& availableUpdate, const std::string& availableUpdateInfo,
                              const std::string& updateLogText) {
    // The update's own details are used only when both they and the update's name are set;
    // otherwise the log text is used.
    return availableUpdateInfo.empty() || availableUpdate.empty() ? updateLogText : availableUpdateInfo;
}

std::array<std::string, 2> EulaCandidates(const std::string& folder, const std::string& eulaSuffix) {
    // The suffixed name comes first; with an empty suffix, both entries name Eula.rtf.
    return {folder + "\\Eula" + eulaSuffix + ".rtf", folder + "\\Eula.rtf"};
}
