/*
 * Checks the twip arithmetic that widens the About layout when the title or info lines run past
 * their margin, and the placement of the update line and corner label. Also checks the strings
 * built for the caption, version, region and update lines, the default shared values and the
 * folder rule for creating an updater. Each test builds its layout or input afresh, so no state
 * passes between tests.
 */
#include <gtest/gtest.h>

#include "about/about_content.h"
#include "about/about_values.h"
#include "update/updater.h"

namespace {

// The excess is the title width past 3735 twips, rounded half to even and never below zero.
// 3849.75 is 114.75 over and gives 115; 3736.5 is 1.5 over and gives 2; 3735.5 is 0.5 over and
// gives 0.
TEST(TitleWidthExcess, CountsOnlyWhatRunsPastTheMarginRoundedToWholeTwips) {
    const AboutLayout design = AboutDesignLayout();
    const struct {
        float titleWidth;
        int excess;
    } cases[] = {
        {1710, 0},
        {3735, 0},     // ends exactly 120 twips short of the edge
        {3735.4f, 0},  // past the margin, but rounds to nothing
        {3735.5f, 0},  // a half rounds to the even neighbour
        {3736, 1},
        {3736.5f, 2},
        {3835, 100},
        {3849.75f, 115},
    };
    for (const auto& c : cases) EXPECT_EQ(TitleWidthExcess(design, c.titleWidth), c.excess) << c.titleWidth;
}

// Both lines are held to the same 3735-twip limit and the larger overflow wins: 3900 and 3800 are
// 165 and 65 over, so the result is 165.
TEST(LinesWidthExcess, TheVersionOrRegionLineThatRunsFurthestCounts) {
    const AboutLayout design = AboutDesignLayout();
    EXPECT_EQ(LinesWidthExcess(design, 3000, 3735), 0);
    EXPECT_EQ(LinesWidthExcess(design, 3835, 3000), 100);
    EXPECT_EQ(LinesWidthExcess(design, 3000, 4035), 300);
    EXPECT_EQ(LinesWidthExcess(design, 3900, 3800), 165);
}

// Widening by 100 takes the client width from 8415 to 8515, moves the right-hand buttons and the
// line ends by 100 and stretches the trademark label. Tops, heights and every other control keep
// their design values.
TEST(WidenAboutLayout, MovesTheButtonsLinesAndTrademarkAndNothingElse) {
    AboutLayout layout = AboutDesignLayout();
    WidenAboutLayout(layout, 100);
    const AboutLayout design = AboutDesignLayout();

    EXPECT_FLOAT_EQ(layout.clientWidth, 8515);
    EXPECT_FLOAT_EQ(layout.clientHeight, 4695);
    EXPECT_FLOAT_EQ(layout.controls[cmdWebUpdate].left, 6820);
    EXPECT_FLOAT_EQ(layout.controls[cmdOK].left, 6820);
    EXPECT_FLOAT_EQ(layout.controls[cmdEula].left, 5620);
    EXPECT_FLOAT_EQ(layout.controls[lblTrade].width, 8275);
    for (const TwipLine& line : layout.lines) {
        EXPECT_FLOAT_EQ(line.x1, 120);
        EXPECT_FLOAT_EQ(line.x2, 8380);
    }
    for (int i = 0; i < AboutControlCount; ++i) {
        if (i == cmdWebUpdate || i == cmdOK || i == cmdEula || i == lblTrade) continue;
        EXPECT_FLOAT_EQ(layout.controls[i].left, design.controls[i].left) << "control " << i;
        EXPECT_FLOAT_EQ(layout.controls[i].width, design.controls[i].width) << "control " << i;
        EXPECT_FLOAT_EQ(layout.controls[i].top, design.controls[i].top) << "control " << i;
    }
    for (int i : {cmdWebUpdate, cmdOK, cmdEula, lblTrade}) {
        EXPECT_FLOAT_EQ(layout.controls[i].top, design.controls[i].top) << "control " << i;
        EXPECT_FLOAT_EQ(layout.controls[i].height, design.controls[i].height) << "control " << i;
    }
}

// cmdOK is pulled to the widened cmdWebUpdate left edge, 6720 + 37 = 6757, not to its drifted 6000
// plus 37. cmdEula follows 1200 twips to its left, at 5557.
TEST(WidenAboutLayout, KeepsTheEulaButtonAtTheDesignDistanceWhateverItsStart) {
    // cmdOK takes cmdWebUpdate's new left edge even if they had drifted apart.
    AboutLayout layout = AboutDesignLayout();
    layout.controls[cmdOK].left = 6000;
    WidenAboutLayout(layout, 37);
    EXPECT_FLOAT_EQ(layout.controls[cmdOK].left, 6757);
    EXPECT_FLOAT_EQ(layout.controls[cmdEula].left, 5557);
}

// Zero and negative excesses are both ignored, so an unclamped difference can be passed.
TEST(WidenAboutLayout, ZeroOrLessChangesNothing) {
    for (int excess : {0, -50}) {
        AboutLayout layout = AboutDesignLayout();
        WidenAboutLayout(layout, excess);
        EXPECT_FLOAT_EQ(layout.clientWidth, 8415);
        EXPECT_FLOAT_EQ(layout.controls[cmdWebUpdate].left, 6720);
        EXPECT_FLOAT_EQ(layout.lines[2].x2, 8280);
    }
}

// One line keeps the design box at top 2880 and height 255. Two lines of 240 give a height of 480
// around the same middle, 3007.5, so the top is 2767.5 and the bottom 3247.5, both inside the
// lines at 2640 and 3360.
TEST(UpdateLineBox, ASecondLineGrowsTheBoxEvenlyAboutItsMiddle) {
    const TwipRect design = AboutDesignLayout().controls[lblUpdate];
    const TwipRect one = UpdateLineBox(design, 1, 240);
    EXPECT_FLOAT_EQ(one.top, 2880);
    EXPECT_FLOAT_EQ(one.height, 255);
    const TwipRect two = UpdateLineBox(design, 2, 240);
    EXPECT_FLOAT_EQ(two.height, 480);
    EXPECT_FLOAT_EQ(two.top + two.height / 2, 2880 + 255.0f / 2);
    EXPECT_FLOAT_EQ(two.left, 240);
    EXPECT_FLOAT_EQ(two.width, 6375);
    // It stays between the lines above (2640) and below (3360) it.
    EXPECT_GT(two.top, 2640);
    EXPECT_LT(two.top + two.height, 3360);
}

// The label's right and bottom edges meet the client's: 8415 - 270 = 8145 and 4695 - 210 = 4485.
// After widening by 100 it is 8515 - 300 = 8215, so the placing has to run again after any
// widening.
TEST(PlaceCornerLabel, PutsTheLabelInTheBottomRightCornerAfterWidening) {
    AboutLayout layout = AboutDesignLayout();
    PlaceCornerLabel(layout, 270, 210);
    EXPECT_FLOAT_EQ(layout.controls[lblDvr].left, 8145);  // the design place
    EXPECT_FLOAT_EQ(layout.controls[lblDvr].top, 4485);
    WidenAboutLayout(layout, 100);
    PlaceCornerLabel(layout, 300, 225);
    EXPECT_FLOAT_EQ(layout.controls[lblDvr].left, 8215);
    EXPECT_FLOAT_EQ(layout.controls[lblDvr].top, 4470);
    EXPECT_FLOAT_EQ(layout.controls[lblDvr].width, 300);
}

// Fixed version 2.10.7 and two distinct region details, so the cases can tell which detail a line
// picks.
VersionLineInput Input(const char* progId, const char* sdoText, bool noSdoInfo) {
    VersionLineInput in;
    in.facts.major = 2;
    in.facts.minor = 10;
    in.facts.revision = 7;
    in.sdoProgId = progId;
    in.sdoInfoText = sdoText;
    in.noSdoInfo = noSdoInfo;
    in.regionName = "United Kingdom";
    in.regionDetail1 = "D1";
    in.regionDetail2 = "D2";
    return in;
}

// An empty ProgId puts the SDO text on the version line and detail 1 on the region line. A ProgId
// instead puts its part before the first dot on the version line, with nothing after the colon,
// moves the SDO text to the front of the region line and switches to detail 2. noSdoInfo drops
// only the SDO text.
TEST(VersionAndRegionLines, FollowTheProgIdAndTheSdoSwitch) {
    const struct {
        const char* progId;
        const char* sdoText;
        bool noSdoInfo;
        const char* version;
        const char* region;
    } cases[] = {
        {"", "27.0", false, "Version: 2.10.7   SDO: 27.0", "Region: United Kingdom D1"},
        {"", "27.0", true, "Version: 2.10.7", "Region: United Kingdom D1"},
        {"", "", false, "Version: 2.10.7   SDO: ", "Region: United Kingdom D1"},
        {"SageDataObject50.SDOEngine.32", "27.0", false, "Version: 2.10.7   SageDataObject50: ",
         "SDO: 27.0   Region: United Kingdom D2"},
        {"SageDataObject50.SDOEngine.32", "27.0", true, "Version: 2.10.7   SageDataObject50: ",
         "Region: United Kingdom D2"},
        {"NoDots", "x", false, "Version: 2.10.7   NoDots: ", "SDO: x   Region: United Kingdom D2"},
        {".Leading", "x", false, "Version: 2.10.7   : ", "SDO: x   Region: United Kingdom D2"},
    };
    for (const auto& c : cases) {
        const VersionLineInput in = Input(c.progId, c.sdoText, c.noSdoInfo);
        EXPECT_EQ(VersionLine(in), c.version) << c.progId << " " << c.noSdoInfo;
        EXPECT_EQ(RegionLine(in), c.region) << c.progId << " " << c.noSdoInfo;
    }
}

TEST(VersionLine, WritesTheNumbersWithoutPaddingOrLeadingZeros) {
    VersionLineInput in = Input("", "", true);
    in.facts.major = 0;
    in.facts.minor = 0;
    in.facts.revision = 1234;
    EXPECT_EQ(VersionLine(in), "Version: 0.0.1234");
}

TEST(AboutTexts, CaptionCloseButtonCopyrightAndLibrary) {
    ProgramFacts facts;
    facts.fileDescription = "Pelto Tools Menu";
    facts.legalCopyright = "(c) 2026 Pelto";
    EXPECT_EQ(AboutCaption(facts), "About Pelto Tools Menu");
    EXPECT_EQ(CloseButtonCaption(true), "Exit");
    EXPECT_EQ(CloseButtonCaption(false), "Continue");
    EXPECT_EQ(CopyrightLine(facts), "Copyright (c) 2026 Pelto");
    EXPECT_EQ(LibraryTooltip("145"), "Pelto Library: v145");
}

// Any non-empty available version wins, even a single space, which gives the spaced-out last case.
// The last check time shows only when no update is available.
TEST(UpdateLine, AnAvailableUpdateWinsThenTheLastCheckThenTheInvitation) {
    const struct {
        const char* available;
        const char* lastCheck;
        const char* line;
    } cases[] = {
        {"v2", "yesterday", "UPDATE AVAILABLE Click this button to install v2 ==>"},
        {"v2", "", "UPDATE AVAILABLE Click this button to install v2 ==>"},
        {"", "01/02/2026 09:30", "Last Update Check was 01/02/2026 09:30"},
        {"", "", "Click this button to check that your program is up to date ==>"},
        {" ", "", "UPDATE AVAILABLE Click this button to install   ==>"},  // only empty counts as none
    };
    for (const auto& c : cases) EXPECT_EQ(UpdateLine(c.available, c.lastCheck), c.line) << c.available;
}

// The updates text comes back only when both the version and that text are non-empty; otherwise
// the third argument comes back, even when it is empty.
TEST(UpdateDetailsText, ShowsTheUpdatesTextOnlyWhenBothUpdateValuesAreSet) {
    EXPECT_EQ(UpdateDetailsText("v2", "New in v2", "log"), "New in v2");
    EXPECT_EQ(UpdateDetailsText("", "New in v2", "log"), "log");
    EXPECT_EQ(UpdateDetailsText("v2", "", "log"), "log");
    EXPECT_EQ(UpdateDetailsText("", "", ""), "");
}

// The suffixed file comes first and the plain one second; with no suffix, both entries name the
// same plain file.
TEST(EulaCandidates, TheVariantFirstThenThePlainFile) {
    EXPECT_EQ(EulaCandidates("C:\\Pelto", "UK"),
              (std::array<std::string, 2>{"C:\\Pelto\\EulaUK.rtf", "C:\\Pelto\\Eula.rtf"}));
    EXPECT_EQ(EulaCandidates("C:\\Pelto", ""),
              (std::array<std::string, 2>{"C:\\Pelto\\Eula.rtf", "C:\\Pelto\\Eula.rtf"}));
}

// Only empty strings get defaults: the preset region and suffix survive while the details and
// support address are filled. SdoProgId stays empty and NoSdoInfo stays false.
TEST(InitAboutValues, FillsOnlyEmptyTexts) {
    SharedValues values;
    values.RegionName = "Ireland";
    values.EulaSuffix = "IE";
    InitAboutValues(values);
    EXPECT_EQ(values.SupportEmail, "support@pelto.co.uk");
    EXPECT_EQ(values.RegionName, "Ireland");
    EXPECT_EQ(values.RegionDetail1, "Sage 50 Accounts");
    EXPECT_EQ(values.RegionDetail2, "Sage 50 Accounts");
    EXPECT_EQ(values.EulaSuffix, "IE");
    EXPECT_EQ(values.SdoProgId, "");
    EXPECT_FALSE(values.NoSdoInfo);

    SharedValues fresh;
    InitAboutValues(fresh);
    EXPECT_EQ(fresh.RegionName, "United Kingdom");
    EXPECT_EQ(fresh.EulaSuffix, "");
}

// An empty folder gives no updater; a non-empty folder is kept exactly as given.
TEST(CreateUpdater, NeedsTheProgramsFolder) {
    EXPECT_EQ(CreateUpdater(""), nullptr);
    const auto updater = CreateUpdater("C:\\Pelto\\Quorvane");
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->ProgramFolder(), "C:\\Pelto\\Quorvane");
}

}  // namespace
