/*
 * Checks the help window's logic apart from its controls. This covers choosing help or EULA, file
 * paths and captions, putting the program name into RTF, fingerprinting the EULA and deciding when
 * it must be accepted. It also covers what part of the text to print and ComputeHelpLayout, which
 * places every control from the client size, the measured text widths and whether the agreement
 * row is shown. HelpRect values are left, top, width and height in the design's units.
 */
#include <gtest/gtest.h>

#include "dialogs/help_document.h"

namespace {

TEST(HelpDocumentChoice, OnlyAnExactEulaRequestShowsTheAgreement) {
    // Only the exact, case-sensitive "EULA" picks the agreement. Anything else, even with a space
    // or in lower case, falls back to help.
    EXPECT_EQ(RequestedHelpDocument("EULA"), HelpDocument::Eula);
    for (const char* other : {"", "eula", "Help", " EULA"})
        EXPECT_EQ(RequestedHelpDocument(other), HelpDocument::Help) << other;
}

TEST(HelpDocumentFiles, NamesAndTheMissingHelpMessage) {
    EXPECT_EQ(HelpFilePath("C:\\Pelto"), "C:\\Pelto\\Help.rtf");
    // The region is added to the EULA file name only when the flag is true and the region is not
    // empty.
    EXPECT_EQ(EulaFilePath("C:\\Pelto", "UK", true), "C:\\Pelto\\EulaUK.rtf");
    EXPECT_EQ(EulaFilePath("C:\\Pelto", "UK", false), "C:\\Pelto\\Eula.rtf");
    EXPECT_EQ(EulaFilePath("C:\\Pelto", "", true), "C:\\Pelto\\Eula.rtf");
    EXPECT_EQ(MissingHelpMessage("C:\\Pelto"), "Sorry - The help file C:\\Pelto\\Help.rtf is missing.");
}

TEST(HelpDocumentTexts, CaptionAndSwitchButtonFollowTheShownDocument) {
    EXPECT_EQ(DocumentCaption("Quorvane", HelpDocument::Help), "Quorvane - Help Document");
    EXPECT_EQ(DocumentCaption("Quorvane", HelpDocument::Eula), "Quorvane - End User Licence Agreement (EULA)");
    EXPECT_STREQ(SwitchButtonCaption(HelpDocument::Help), "EULA");
    EXPECT_STREQ(SwitchButtonCaption(HelpDocument::Eula), "Help");
    EXPECT_STREQ(SwitchButtonTooltip(HelpDocument::Help),
                 "Click this button to view the End User Licence Agreement (EULA)");
    EXPECT_STREQ(SwitchButtonTooltip(HelpDocument::Eula), "Click this button to view the Help Document");
}

TEST(ReplaceProgramName, ReplacesEveryTokenAndKeepsTheRtfWhole) {
    const struct {
        const char* rtf;
        const char* name;
        const char* expected;
    } cases[] = {
        {"{\\rtf1 Welcome to ~ProgramName~.}", "Quorvane", "{\\rtf1 Welcome to Quorvane.}"},
        {"~ProgramName~~ProgramName~", "Q", "QQ"},
        {"{\\rtf1 no token}", "Quorvane", "{\\rtf1 no token}"},
        {"~ProgramName", "Quorvane", "~ProgramName"},
        {"~programname~", "Quorvane", "~programname~"},  // the token is exact
        // A name cannot open groups or start control words.
        {"{\\rtf1 ~ProgramName~}", "A}{\\b B", "{\\rtf1 A\\}\\{\\\\b B}"},
        // Bytes past ASCII become \'hh escapes of the document's code page.
        {"{\\rtf1 ~ProgramName~}", "Caf\xe9", "{\\rtf1 Caf\\'e9}"},
        {"", "Quorvane", ""},
    };
    // Empty RTF stays empty, whatever the name.
    for (const auto& c : cases) EXPECT_EQ(ReplaceProgramName(c.rtf, c.name), c.expected) << c.rtf;
}

TEST(EulaFingerprint, IsStableAndTellsTextsApart) {
    const std::string a = "{\\rtf1 Licence v1}";
    EXPECT_EQ(EulaFingerprint(a), EulaFingerprint(a));
    // The fingerprint is 16 hex digits, one 64-bit hash, and changes with any edit, including a
    // trailing space.
    EXPECT_EQ(EulaFingerprint(a).size(), 16u);
    EXPECT_NE(EulaFingerprint(a), EulaFingerprint("{\\rtf1 Licence v2}"));
    EXPECT_NE(EulaFingerprint(a), EulaFingerprint(a + " "));
    // FNV-1a 64 of the empty text: the offset basis.
    EXPECT_EQ(EulaFingerprint(""), "cbf29ce484222325");
    EXPECT_EQ(EulaFingerprint("a"), "af63dc4c8601ec8c");
}

TEST(AgreementRequired, UntilThisWordingIsAccepted) {
    const std::string current = EulaFingerprint("terms");
    // Agreement is needed whenever the stored fingerprint differs from the current one, including
    // when nothing has been accepted yet.
    EXPECT_TRUE(AgreementRequired(current, ""));
    EXPECT_TRUE(AgreementRequired(current, EulaFingerprint("older terms")));
    EXPECT_FALSE(AgreementRequired(current, current));
    EXPECT_FALSE(AgreementRequired("", ""));  // no agreement to accept
}

TEST(PrintedRange, TheSelectionOnlyWhenTheUserRestrictsThePrintToIt) {
    // Each row holds the selection's first and last positions, the user's answer, whether the
    // question is asked and the range printed. The text length is 19.
    const struct {
        long first, last;
        PartialPrintAnswer answer;
        bool asks;
        std::optional<std::pair<long, long>> printed;
    } cases[] = {
        {6, 11, PartialPrintAnswer::Yes, true, std::pair{6L, 11L}},
        {6, 11, PartialPrintAnswer::No, true, std::pair{0L, 19L}},
        {6, 11, PartialPrintAnswer::Cancel, true, std::nullopt},
        {5, 5, PartialPrintAnswer::NotAsked, false, std::pair{0L, 19L}},
        {5, 5, PartialPrintAnswer::Yes, false, std::pair{0L, 19L}},  // nothing selected: the whole text
        {11, 6, PartialPrintAnswer::NotAsked, false, std::pair{0L, 19L}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SelectionAsksAboutPartialPrint(c.first, c.last), c.asks) << c.first << "-" << c.last;
        const auto range = PrintedRange(c.first, c.last, 19, c.answer);
        ASSERT_EQ(range.has_value(), c.printed.has_value()) << c.first << "-" << c.last;
        if (range) {
            EXPECT_EQ(range->first, c.printed->first) << c.first << "-" << c.last;
            EXPECT_EQ(range->last, c.printed->second) << c.first << "-" << c.last;
        }
    }
}

TEST(HelpLayout, AtTheDesignSizeTheStripMatchesTheDesign) {
    // Default text widths stand for the design's own, so at the design size the layout reproduces
    // the design rectangles.
    const HelpLayout l = ComputeHelpLayout(kHelpDesignWidth, kHelpDesignHeight, HelpTextWidths{});
    const struct {
        const char* name;
        HelpRect actual;
        HelpRect design;
    } cases[] = {
        {"picButtons", l.picButtons, {0, 5775, 14880, 615}},
        {"lblPnote", l.lblPnote, {120, 5775 + 187, 1530, 240}},
        {"picAgree", l.picAgree, {3720, 5775 + 187, 7260, 240}},
        {"lblAgree", l.lblAgree, {3720, 5775 + 187 + 30, 4680, 195}},
        {"chkAgree", l.chkAgree, {3720 + 4800, 5775 + 187 + 30, 255, 195}},
        {"lblTick", l.lblTick, {3720 + 5160, 5775 + 187, 2100, 240}},
        {"cmdEula", l.cmdEula, {11280, 5775 + 120, 975, 375}},
        {"cmdPrint", l.cmdPrint, {12480, 5775 + 120, 975, 375}},
        {"cmdExit", l.cmdExit, {12480 + 1200, 5775 + 120, 975, 375}},
        {"lblDvr", l.lblDvr, {14700, 5775 + 390, 180, 210}},
        {"rtbHelp", l.rtbHelp, {120, 120, 14640, 5535}},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.actual.left, c.design.left) << c.name;
        EXPECT_FLOAT_EQ(c.actual.top, c.design.top) << c.name;
        EXPECT_FLOAT_EQ(c.actual.width, c.design.width) << c.name;
        EXPECT_FLOAT_EQ(c.actual.height, c.design.height) << c.name;
    }
}

TEST(HelpLayout, TheDocumentFollowsTheWindowAndTheButtonsKeepToTheRight) {
    const struct {
        float width, height;
    } sizes[] = {{20000, 9000}, {6000, 3000}, {kHelpDesignWidth, 2055}};
    for (const auto& s : sizes) {
        // Whatever the size, the document keeps 120 at each side and above the strip, and the
        // strip fills the bottom of the window.
        const HelpLayout l = ComputeHelpLayout(s.width, s.height, HelpTextWidths{1530, 4680, 2100, 200});
        EXPECT_FLOAT_EQ(l.rtbHelp.width, s.width - 240) << s.width;
        EXPECT_FLOAT_EQ(l.rtbHelp.top + l.rtbHelp.height + 120, l.picButtons.top) << s.height;
        EXPECT_FLOAT_EQ(l.picButtons.top + l.picButtons.height, s.height);
        EXPECT_FLOAT_EQ(l.picButtons.width, s.width);
        // The Exit button keeps the design's right gap: 14880 - 12480 - 1200 - 975 = 225.
        EXPECT_FLOAT_EQ(s.width - (l.cmdExit.left + l.cmdExit.width), kHelpDesignWidth - 12480 - 1200 - 975);
        // The EULA button is anchored 3600 from the right edge, which is 11280 at the design
        // width.
        EXPECT_FLOAT_EQ(l.cmdEula.left, s.width - 3600);
        // The lblDvr label ends exactly at the right edge, 14700 + 180 = 14880 at the design
        // width.
        EXPECT_FLOAT_EQ(l.lblDvr.left + l.lblDvr.width, s.width);
        EXPECT_FLOAT_EQ(l.lblPnote.left, 120);
    }
    // Too small for a document: the box shrinks to nothing, never below.
    const HelpLayout tiny = ComputeHelpLayout(100, 300);
    EXPECT_FLOAT_EQ(tiny.rtbHelp.width, 0);
    EXPECT_FLOAT_EQ(tiny.rtbHelp.height, 0);
}

// The strict comparisons mean rectangles that only touch at an edge do not overlap.
bool Overlap(const HelpRect& a, const HelpRect& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

TEST(HelpLayout, TheAgreementSharesTheDesignRowWhileItFits) {
    EXPECT_FLOAT_EQ(OneRowHelpClientWidth(), kHelpDesignWidth);
    const HelpLayout l = ComputeHelpLayout(kHelpDesignWidth, kHelpDesignHeight, {}, true);
    EXPECT_FALSE(l.stacked);
    // The agreement box ends 300 before the EULA button: 3720 + 7260 = 10980, and 11280 - 10980 =
    // 300.
    EXPECT_FLOAT_EQ(l.cmdEula.left - (l.picAgree.left + l.picAgree.width), 300);
    EXPECT_FLOAT_EQ(l.picButtons.height, 615);
    EXPECT_FLOAT_EQ(l.lblAgree.top, l.picButtons.top + 187 + 30);
}

TEST(HelpLayout, NarrowerTheAgreementTakesARowOfItsOwnAboveTheButtons) {
    // Every width below the one-row width, down to the minimum with the agreement, must stack.
    for (float width : {kHelpDesignWidth - 1, 10000.0f, MinimumHelpClientWidth(true)}) {
        const HelpLayout l = ComputeHelpLayout(width, kHelpDesignHeight, {}, true);
        EXPECT_TRUE(l.stacked) << width;
        // Stacking adds a 360-high row. The strip still ends at the window's bottom, so the
        // document gives up the height.
        EXPECT_FLOAT_EQ(l.picButtons.height, 615 + 360) << width;
        EXPECT_FLOAT_EQ(l.picButtons.top + l.picButtons.height, kHelpDesignHeight) << width;
        EXPECT_FLOAT_EQ(l.rtbHelp.top + l.rtbHelp.height + 120, l.picButtons.top) << width;
        EXPECT_FLOAT_EQ(l.lblAgree.left, 120) << width;
        EXPECT_LE(l.lblTick.left + l.lblTick.width, width - 120) << width;
        EXPECT_LE(l.lblTick.top + l.lblTick.height, l.cmdEula.top) << width;
        EXPECT_FLOAT_EQ(l.cmdExit.top + l.cmdExit.height, kHelpDesignHeight - 120) << width;
        // Every pair of strip controls is checked, so no stacked control may cover another.
        const HelpRect strip[] = {l.lblPnote, l.lblAgree, l.chkAgree, l.lblTick, l.cmdEula, l.cmdPrint, l.cmdExit, l.lblDvr};
        for (std::size_t i = 0; i < std::size(strip); ++i)
            for (std::size_t j = i + 1; j < std::size(strip); ++j)
                EXPECT_FALSE(Overlap(strip[i], strip[j])) << width << ": " << i << " and " << j;
    }
    // Without the agreement nothing stacks, however narrow.
    EXPECT_FALSE(ComputeHelpLayout(6000, kHelpDesignHeight, {}, false).stacked);
}

TEST(HelpLayout, TheMinimumWidthKeepsTheButtonsClearOfTheLink) {
    // With default widths, the minimum is 120 + 1530 + 300 + 3600 = 5550. That is the link's right
    // end, a 300 gap, and the button group anchored 3600 from the right.
    const float width = MinimumHelpClientWidth(false);
    const HelpLayout l = ComputeHelpLayout(width, kHelpDesignHeight);
    EXPECT_FLOAT_EQ(l.cmdEula.left - (l.lblPnote.left + l.lblPnote.width), 300);
    EXPECT_LT(MinimumHelpClientWidth(false), MinimumHelpClientWidth(true));
    EXPECT_LT(MinimumHelpClientWidth(true), OneRowHelpClientWidth());
}

TEST(HelpLayout, LongerTextsPushWhatFollowsThemAndTheWidths) {
    HelpTextWidths texts;
    // The agreement text's extra 320 pushes the tick box and its label right and widens the
    // agreement box and the one-row width by 320. Texts narrower than the design keep the design
    // width.
    texts.agree = 5000;  // 320 wider than the design
    texts.tick = 2000;   // narrower than the design: keeps the design width
    const HelpLayout l = ComputeHelpLayout(kHelpDesignWidth + 320, kHelpDesignHeight, texts, true);
    EXPECT_FALSE(l.stacked);
    EXPECT_FLOAT_EQ(l.lblAgree.width, 5000);
    EXPECT_FLOAT_EQ(l.chkAgree.left, 3720 + 5000 + 120);
    EXPECT_FLOAT_EQ(l.lblTick.left, 3720 + 5000 + 120 + 255 + 105);
    EXPECT_FLOAT_EQ(l.lblTick.width, 2100);
    EXPECT_FLOAT_EQ(l.picAgree.width, 7260 + 320);
    EXPECT_FLOAT_EQ(OneRowHelpClientWidth(texts), kHelpDesignWidth + 320);
    EXPECT_TRUE(ComputeHelpLayout(kHelpDesignWidth + 319, kHelpDesignHeight, texts, true).stacked);
    // The stacked row needs the agreement box plus 120 at each side: 120 + 7580 + 120 = 7820.
    EXPECT_FLOAT_EQ(MinimumHelpClientWidth(true, texts), 120 + 7260 + 320 + 120);

    HelpTextWidths wideLink;
    wideLink.privacy = 4000;  // runs into the agreement's design place
    const HelpLayout pushed = ComputeHelpLayout(20000, kHelpDesignHeight, wideLink, true);
    // A link wider than the design moves the agreement box to 300 past it, 4420 instead of 3720.
    // The same link raises the minimum width to 8020.
    EXPECT_FLOAT_EQ(pushed.picAgree.left, 120 + 4000 + 300);
    EXPECT_FLOAT_EQ(pushed.lblAgree.left, pushed.picAgree.left);
    EXPECT_FLOAT_EQ(MinimumHelpClientWidth(false, wideLink), 120 + 4000 + 300 + 3600);
}

}  // namespace
