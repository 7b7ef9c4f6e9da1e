#pragma once

// The menu window's size and the places of its controls, in twips, from the
// widths the window measures. Counts are 64-bit: any number of tools fits.

struct MenuLayoutInput {
    long long rows = 0;          // listed tools
    double widestText = 0;       // the widest description, measured in the list's font
    double logoWidth = 2940;     // imgLogo
    double titleWidth = 1905;    // lblMenu, sized to its caption
    double pinWidth = 375;       // picPin(0)
    double bulbWidth = 480;      // picBulbY
    double listTop = 1680;       // lviMenu
    double frameWidth = 0;       // window width minus client-area width
    double frameHeight = 0;      // window height minus client-area height
    double maxWindowHeight = 0;  // the work area's height; 0 for no limit
    double maxWindowWidth = 0;   // the work area's width; 0 for no limit
    double scrollBarWidth = 0;   // a vertical scroll bar, should the list scroll
};

// The list's row beside its text: the tool icon and the cell's padding.
inline constexpr long long kRowTextAllowance = 360;

struct MenuLayout {
    long long contentWidth = 0;  // the client area's width
    long long listWidth = 0;     // lviMenu, left edge at 120; column 1 is as wide
    long long listHeight = 0;
    bool listScrolls = false;    // the work area cut the list short
    long long columnWidth = 0;   // the list's one column: its width less the scroll bar when it scrolls
    long long textRoom = 0;      // the widest description shown whole; wider ones end in an ellipsis
    long long titleLeft = 0;
    long long logoLeft = 0;
    double pinLeft = 0;          // picPin(0) and picPin(1)
    double bulbLeft = 0;         // picBulbY and picBulbR
    double windowWidth = 0;
    double windowHeight = 0;
};

// Rounded to a whole twip, halves to the even neighbour.
long long RoundHalfEven(double twips);

MenuLayout ComputeMenuLayout(const MenuLayoutInput& input);
