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

    long long content = input.widestText > 0 ? RoundHalfEven(input.widestText) : 0;
    content += 600;
    if (input.logoWidth + kMargin > static_cast<double>(content)) content = RoundHalfEven(input.logoWidth + kMargin);
    layout.contentWidth = content;
    layout.listWidth = content - 2 * kMargin;

    // Integer division drops the remainder towards zero, as the design expects.
    layout.titleLeft = RoundHalfEven(static_cast<double>(content) - input.titleWidth) / 2;
    layout.logoLeft = RoundHalfEven(static_cast<double>(content) - input.logoWidth) / 2;
    layout.pinLeft = static_cast<double>(content) - (input.pinWidth + 60);
    layout.bulbLeft = layout.pinLeft - input.bulbWidth - kMargin;

    const double fixedHeight = input.listTop + input.frameHeight + kMargin;
    if (input.maxWindowHeight > 0 && fixedHeight + static_cast<double>(layout.listHeight) > input.maxWindowHeight) {
        // Too many tools for the screen: whole rows that fit, and the list scrolls.
        const double room = std::max(0.0, input.maxWindowHeight - fixedHeight);
        layout.listHeight = static_cast<long long>(room / kRowHeight) * kRowHeight;
        layout.listScrolls = true;
    }
    layout.windowHeight = fixedHeight + static_cast<double>(layout.listHeight);
    layout.windowWidth = input.frameWidth + static_cast<double>(content);
    return layout;
}
