#include "menu/menu_layout.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr long long kRowHeight = 255;
constexpr long long kMargin = 120;
}  // namespace

long long RoundHalfEven(double twips) {
    return static_cast<long long>(std::nearbyint(twips));
}

MenuLayout ComputeMenuLayout(const MenuLayoutInput& input) {
    MenuLayout layout;
    const long long rows = std::max(0LL, input.rows);
    layout.listHeight = rows * kRowHeight;

    const double fixedHeight = input.listTop + input.frameHeight + kMargin;
    if (input.maxWindowHeight > 0 && fixedHeight + static_cast<double>(layout.listHeight) > input.maxWindowHeight) {
        // Too many tools for the screen: whole rows that fit, and the list scrolls.
        const double room = std::max(0.0, input.maxWindowHeight - fixedHeight);
        layout.listHeight = static_cast<long long>(room / kRowHeight) * kRowHeight;
        layout.listScrolls = true;
    }
    layout.windowHeight = fixedHeight + static_cast<double>(layout.listHeight);
    // A scrolling list makes room for its scroll bar beside the text, so no
    // horizontal bar covers the last row.
    const long long scrollBar = layout.listScrolls ? RoundHalfEven(input.scrollBarWidth) : 0;

    long long content = input.widestText > 0 ? RoundHalfEven(input.widestText) : 0;
    content += 600 + scrollBar;
    const long long logoContent = RoundHalfEven(input.logoWidth + kMargin);
    if (logoContent > content) content = logoContent;
    // Never wider than the work area: a description too wide is cut short.
    if (input.maxWindowWidth > 0 && input.frameWidth + static_cast<double>(content) > input.maxWindowWidth)
        content = std::max(logoContent, static_cast<long long>(input.maxWindowWidth - input.frameWidth));
    layout.contentWidth = content;
    layout.listWidth = content - 2 * kMargin;
    layout.columnWidth = layout.listWidth - scrollBar;
    layout.textRoom = layout.columnWidth - kRowTextAllowance;

    // Integer division drops the remainder towards zero, as the design expects.
    layout.titleLeft = RoundHalfEven(static_cast<double>(content) - input.titleWidth) / 2;
    layout.logoLeft = RoundHalfEven(static_cast<double>(content) - input.logoWidth) / 2;
    layout.pinLeft = static_cast<double>(content) - (input.pinWidth + 60);
    layout.bulbLeft = layout.pinLeft - input.bulbWidth - kMargin;
    layout.windowWidth = input.frameWidth + static_cast<double>(content);
    return layout;
}
