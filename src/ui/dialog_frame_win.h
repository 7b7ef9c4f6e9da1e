#pragma once
#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/handles_win.h"
#include "ui/dialog_parts_win.h"
#include "ui/window_win.h"

// One frame for the program's dialogs: each window describes its controls in
// a table of ControlSpec rows, and DialogFrame creates them, keeps them at
// their design places in twips through changes of DPI, gives them the
// dialog font, their tooltips and the names a screen reader hears, runs the
// window modally over its owner and keeps its focus and colours.

// The name a screen reader says for a control. A table row cannot be written
// without one: a control a reader cannot name is a control a blind user
// cannot find. An empty name in a table built at compile time does not
// compile; one made at run time is an error (std::invalid_argument).
class AccessibleName {
public:
    constexpr explicit AccessibleName(const char* text) : text_(Checked(text)) {}
    constexpr const char* Text() const noexcept { return text_; }

private:
    static constexpr const char* Checked(const char* text) {
        return text && text[0] ? text : throw std::invalid_argument("every control needs a name a screen reader can say");
    }
    const char* text_;
};

// What kind of control a row creates, which gives its window class, style
// and font.
enum class ControlKind {
    Label,          // a line of text that never wraps
    BoldLabel,      // the same in the bold dialog font
    ClickableLabel, // a label that tells its owner of clicks (an option's text)
    CentredBanner,  // centred text filling its place, in the dialog's large font
    CornerMark,     // a small mark in a corner (the dialog's version), in Arial; may carry a tooltip
    LinkLabel,      // a web link: larger, bold, underlined; tells its owner of clicks
    WarningLabel,   // a short call to act, larger and bold
    HeadingLabel,   // a line larger and bold that tells its owner of clicks
    WrappingHeading,// the same over as many lines as its text needs
    CentredLabel,   // a line of small print, centred
    Picture,        // drawn by its owner (WM_DRAWITEM), e.g. with DrawPicture
    RichDocument,   // a read-only rich-text document with its own fonts
    HiddenLabel,    // a label shown only when the window needs it
    CheckBox,       // a check box without a caption: its label says what it is
    Button,
    DefaultButton,  // the button Enter presses
    GroupBox,       // a frame with a bold caption; it lies under what it holds
    Edit,
    ReadOnlyEdit,
    ReportList,     // a list view in report style, one row selected at a time
    StatusText,     // read-only text that wraps, without a border, not a tab stop
    HiddenPanel,    // holds other rows (Tab walks into it), shown when needed;
                    // what its controls tell it reaches the window
};

// A place in twips: left, top, width, height.
struct TwipsRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// One control of a window's table.
struct ControlSpec {
    constexpr ControlSpec(int rowId, ControlKind rowKind, TwipsRect rowPlace, const char* rowCaption,
                          AccessibleName rowName, const char* rowTooltip = nullptr, int rowInside = 0)
        : id(rowId), kind(rowKind), place(rowPlace), caption(rowCaption), name(rowName), tooltip(rowTooltip),
          inside(rowInside) {}

    int id;
    ControlKind kind;
    TwipsRect place;
    const char* caption;
    AccessibleName name;
    const char* tooltip;  // none when null
    int inside;           // the id of the panel row it lies in (its place is the panel's); 0: the window
};

// The font every dialog writes in, at a point size for a DPI.
unique_hfont DialogFont(UINT dpi, bool bold = false, double points = 8.25);

// Draws picture in box over background: Fill stretches it to the box;
// Centre keeps its own size where it fits (crisp), else shrinks it to fit,
// and centres it. A scaled picture is scaled smoothly.
enum class PictureFit { Fill, Centre };
void DrawPicture(HDC dc, const RECT& box, HBITMAP picture, HBRUSH background, PictureFit fit);

// How the window itself looks: its class, caption, styles and client size.
struct FrameDesign {
    const char* className;
    const char* caption;
    DWORD style;
    DWORD exStyle;
    int clientWidthTwips;
    int clientHeightTwips;
    // The design's background; the system's button face when null. High
    // contrast replaces it with systemBackground.
    COLORREF background = CLR_INVALID;
    int systemBackground = COLOR_BTNFACE;
    double bannerPoints = 8.25;  // the size of a CentredBanner's font
    bool systemPlaces = false;   // opens where Windows puts a new window
};

class DialogFrame : public BaseWindow {
public:
    ~DialogFrame() override;

    UINT Dpi() const { return dpi_; }
    HWND Owner() const { return owner_; }
    std::string TooltipOf(HWND control) const { return tooltips_.Text(control); }
    // The control created from the row with id (null when there is none).
    HWND ControlById(int id) const;
    // Every control the table created, with the name a reader says for it:
    // the row's name where it was given, else the caption as it is now.
    struct Named {
        HWND control;
        std::string name;
    };
    std::vector<Named> NamedControls() const;

    // Runs the window modally over its owner with the focus on first, which
    // it keeps (as dialog boxes do) while the user is in another window.
    void ShowModal(HWND first);
    // Closes it; the owner is enabled first so that activation returns there.
    void Unload();

protected:
    DialogFrame() = default;

    // Creates the window hidden, owned by owner, sized to the design's
    // client area (plus extraWidthTwips) at the window's DPI.
    bool LoadFrame(const FrameDesign& design, HWND owner, int extraWidthTwips = 0);
    // Widens the window by twips beyond its design (texts wider than the
    // design's in this system's font).
    void SetExtraWidth(int twips);
    // Creates a table's rows in order (the order Tab walks them).
    void AddControls(const std::vector<ControlSpec>& table);
    HWND AddControl(const ControlSpec& spec);

    // The window's colours for a static control: nullopt leaves the system's.
    // text is a design colour that high contrast replaces with the system's.
    struct StaticColours {
        COLORREF text;
        int systemText;
        // Behind the text: the window's background unless given.
        COLORREF background = CLR_INVALID;
        int systemBackground = COLOR_WINDOW;
    };
    virtual std::optional<StaticColours> ColoursOf(HWND /*control*/) const { return std::nullopt; }
    // After a change of DPI has moved every control to its design place and
    // given it the new fonts: for what the window places by itself.
    virtual void OnDpiRelayout() {}
    // The client size the window asks for, in pixels at the present DPI.
    virtual SIZE ClientSize() const;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    Tooltips& tooltips() { return tooltips_; }
    HFONT Font(bool bold = false) const { return bold ? boldFont_.get() : font_.get(); }
    HFONT BannerFont() const { return bannerFont_.get(); }
    // A row's place after a change of the window's layout, in twips.
    void MovePlace(HWND control, TwipsRect place);

private:
    struct Placed {
        HWND control;
        TwipsRect place;
        ControlKind kind;
        std::string name;  // a copy: a row built at run time may name it from a passing string
        bool given;        // the caption did not say it: the name was given
    };
    HFONT FontFor(ControlKind kind) const;
    void CreateFonts();
    void OnDpiChanged(UINT dpi, const RECT* suggested);
    HBRUSH BackgroundBrush() const;

    FrameDesign design_{};
    int extraWidth_ = 0;
    HWND owner_ = nullptr;
    UINT dpi_ = 96;
    std::vector<Placed> placed_;
    std::vector<std::pair<int, HWND>> ids_;
    Tooltips tooltips_;
    FocusKeeper focus_;
    unique_hfont font_;
    unique_hfont boldFont_;
    unique_hfont bannerFont_;
    unique_hfont cornerFont_;
    unique_hfont linkFont_;
    unique_hfont largeBoldFont_;
    ProgramIcons icons_;
};
