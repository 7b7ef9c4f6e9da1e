/*
 * Tests ComputeMenuLayout, which turns the row count, measured text widths, window frame size and
 * optional work-area limits into sizes and positions in twips, and RoundHalfEven, which it uses
 * for rounding. The width comes from whichever is larger: the logo plus margin or the widest
 * description plus 600. Height grows by 255 per row under a fixed top part, and a work-area cap
 * reduces it to whole rows and marks the list as scrolling.
 */
#include <gtest/gtest.h>

#include "menu/menu_layout.h"

namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    const struct {
        double twips;
        long long expected;
    } cases[] = {{2500.5, 2500}, {2501.5, 2502}, {2500.4999, 2500}, {2500.51, 2501}, {0.5, 0}, {1.5, 2}, {-0.5, 0}, {-1.5, -2}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.twips), c.expected) << c.twips;
}

TEST(ComputeMenuLayout, NoToolsGivesTheLogoWideWindowWithTheDesignPlaces) {
    // With no rows, the list takes no height, and the window is the 1800-twip top part plus the
    // frame.
    MenuLayoutInput input;
    input.frameWidth = 90;
    input.frameHeight = 345;
    const MenuLayout layout = ComputeMenuLayout(input);
    EXPECT_EQ(layout.contentWidth, 3060);  // logo 2940 + 120
    EXPECT_EQ(layout.listHeight, 0);
    EXPECT_EQ(layout.listWidth, 2820);
    EXPECT_EQ(layout.titleLeft, 577);  // (3060 - 1905) \ 2, the remainder dropped
    EXPECT_EQ(layout.logoLeft, 60);
    EXPECT_EQ(layout.pinLeft, 2625);   // where the design has the pin
    EXPECT_EQ(layout.bulbLeft, 2025);  // 2625 - 480 - 120
    EXPECT_EQ(layout.windowHeight, 1800 + 345);
    EXPECT_EQ(layout.windowWidth, 3060 + 90);
    EXPECT_FALSE(layout.listScrolls);
}

TEST(ComputeMenuLayout, TheWidestDescriptionWidensTheWindow) {
    const struct {
        double widest;
        long long content;
    } cases[] = {
        {2460, 3060},    // exactly logo + 120 - 600: the logo still decides
        {2460.5, 3060},  // rounds to 2460
        {2461.5, 3062},  // rounds to 2462
        {2500, 3100},
        {0, 3060},
    };
    for (const auto& c : cases) {
        MenuLayoutInput input;
        input.rows = 3;
        input.widestText = c.widest;
        const MenuLayout layout = ComputeMenuLayout(input);
        EXPECT_EQ(layout.contentWidth, c.content) << c.widest;
        EXPECT_EQ(layout.listWidth, c.content - 240) << c.widest;
        // The pin stays a fixed 435 twips from the right edge of the content however wide it
        // grows.
        EXPECT_EQ(layout.pinLeft, static_cast<double>(c.content) - 435) << c.widest;
        EXPECT_EQ(layout.windowHeight, 1800 + 3 * 255) << c.widest;
    }
}

TEST(ComputeMenuLayout, CentresWithHalfEvenRoundingThenDropsTheRemainder) {
    MenuLayoutInput input;
    input.widestText = 2500;  // content 3100
    input.titleWidth = 1904.5;  // 1195.5 rounds to 1196, halved 598
    input.logoWidth = 2940;
    EXPECT_EQ(ComputeMenuLayout(input).titleLeft, 598);
    input.titleWidth = 1903.5;  // 1196.5 rounds to 1196
    EXPECT_EQ(ComputeMenuLayout(input).titleLeft, 598);
    input.titleWidth = 1905;    // 1195, halved with the remainder dropped
    EXPECT_EQ(ComputeMenuLayout(input).titleLeft, 597);
}

TEST(ComputeMenuLayout, ListHeightHasNoSixteenBitLimit) {
    const struct {
        long long rows;
        long long height;
    } cases[] = {{1, 255}, {128, 32640}, {129, 32895}, {100000, 25500000}};
    // The 128 rows come to 32640 twips, which still fits a signed 16-bit value, while 129 rows
    // come to 32895, which does not. The height must keep growing without wrapping.
    for (const auto& c : cases) {
        MenuLayoutInput input;
        input.rows = c.rows;
        const MenuLayout layout = ComputeMenuLayout(input);
        EXPECT_EQ(layout.listHeight, c.height) << c.rows;
        EXPECT_EQ(layout.windowHeight, 1680.0 + static_cast<double>(c.height) + 120) << c.rows;
    }
}

TEST(ComputeMenuLayout, WorkAreaCapsTheHeightToWholeRowsAndTheListScrolls) {
    MenuLayoutInput input;
    input.rows = 200;
    input.frameHeight = 345;
    input.maxWindowHeight = 14000;  // room for (14000 - 1680 - 345 - 120) / 255 = 46.4 rows
    const MenuLayout layout = ComputeMenuLayout(input);
    EXPECT_TRUE(layout.listScrolls);
    // 46 whole rows are kept (11730 twips), since the extra 0.4 of a row would be clipped.
    EXPECT_EQ(layout.listHeight, 46 * 255);
    EXPECT_LE(layout.windowHeight, 14000);

    input.rows = 10;
    EXPECT_FALSE(ComputeMenuLayout(input).listScrolls);
    // Ten rows fit under the cap, so the list takes its natural 2550 twips and does not scroll.
    EXPECT_EQ(ComputeMenuLayout(input).listHeight, 2550);

    input.rows = 5;
    input.maxWindowHeight = 1000;  // a screen smaller than the logo: no rows, never negative
    EXPECT_EQ(ComputeMenuLayout(input).listHeight, 0);
}

TEST(ComputeMenuLayout, AScrollingListLeavesRoomForItsScrollBesideTheText) {
    MenuLayoutInput input;
    input.rows = 200;
    input.widestText = 4000;
    input.frameHeight = 345;
    input.scrollBarWidth = 255;
    input.maxWindowHeight = 14000;
    // Only a scrolling list adds the scroll bar's width, to 4855 here, so the text column keeps
    // exactly the 4000 twips the widest text needs.
    const MenuLayout scrolling = ComputeMenuLayout(input);
    ASSERT_TRUE(scrolling.listScrolls);
    EXPECT_EQ(scrolling.contentWidth, 4000 + 600 + 255);
    EXPECT_EQ(scrolling.columnWidth, scrolling.listWidth - 255);
    EXPECT_EQ(scrolling.textRoom, 4000 + 600 - 240 - 360) << "the widest text still shows whole";

    input.rows = 10;
    const MenuLayout still = ComputeMenuLayout(input);
    ASSERT_FALSE(still.listScrolls);
    EXPECT_EQ(still.contentWidth, 4600);
    EXPECT_EQ(still.columnWidth, still.listWidth);
    // Without a scroll bar the column spans the whole list width.
    EXPECT_GE(still.textRoom, 4000);
}

TEST(ComputeMenuLayout, TheWorkAreaCapsTheWidthAndCutsOnlyTheText) {
    MenuLayoutInput input;
    input.rows = 3;
    input.frameWidth = 90;
    input.maxWindowWidth = 24000;  // 1,600 px at 96 dpi
    input.widestText = 31800;      // a 317-character description
    const MenuLayout capped = ComputeMenuLayout(input);
    EXPECT_EQ(capped.windowWidth, 24000);
    // The cap removes the frame first, leaving 23910 twips of content, and only the text room
    // shrinks; the pin moves with the right edge.
    EXPECT_EQ(capped.contentWidth, 24000 - 90);
    EXPECT_LT(capped.textRoom, 31800);
    EXPECT_EQ(capped.pinLeft, 24000 - 90 - 435) << "the pin stays on the screen";

    input.maxWindowWidth = 1000;  // narrower than the logo: the logo's width wins
    EXPECT_EQ(ComputeMenuLayout(input).contentWidth, 3060);

    input.maxWindowWidth = 0;
    // A zero limit means uncapped, so the full 31800-twip text plus margin decides the width.
    EXPECT_EQ(ComputeMenuLayout(input).contentWidth, 31800 + 600) << "no limit";
}

}  // namespace
