#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/handles_win.h"

// Pieces the program's windows share.

// Stands in for MessageBoxA wherever a test has to see the box instead.
using MessageBoxFunction = std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT flags)>;
MessageBoxFunction SystemMessageBox();

// A window's device context with one object (a font) selected into it; both
// are given back when it goes. The one way the windows measure text.
class SelectedDc {
public:
    SelectedDc(HWND window, HGDIOBJ object);
    ~SelectedDc();
    SelectedDc(const SelectedDc&) = delete;
    SelectedDc& operator=(const SelectedDc&) = delete;

    HDC get() const noexcept { return dc_; }
    // In pixels, in the selected font.
    SIZE TextExtent(std::string_view text) const;
    TEXTMETRICA Metrics() const;

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ old_;
};

// The program's icon at the system's large and small sizes.
struct ProgramIcons {
    unique_hicon big;
    unique_hicon little;
    void Load();
    // Gives them to window, for its caption and Alt+Tab.
    void Apply(HWND window) const;
};

// A tooltip control for owner's child windows; texts are copied. The tooltip
// window itself is unowned and destroyed with this object: under Wine a
// top-most tooltip owned by a window keeps that window out of the top-most
// band, which the menu needs.
class Tooltips {
public:
    Tooltips() = default;
    ~Tooltips();
    Tooltips(const Tooltips&) = delete;
    Tooltips& operator=(const Tooltips&) = delete;
    void Create(HWND owner, UINT dpi);
    void Add(HWND control, const std::string& text);
    void SetText(HWND control, const std::string& text);
    std::string Text(HWND control) const;
    // A tip over control's place in the owner, for while control is disabled:
    // a disabled window gets no mouse, its owner does. control needs an id.
    void AddArea(HWND control, const std::string& text);
    std::string AreaText(HWND control) const;
    // Moves the areas with their controls (after a layout).
    void UpdateAreas();
    void SetDpi(UINT dpi);
    HWND Hwnd() const { return tooltip_; }

private:
    TTTOOLINFOA AreaTool(HWND control) const;

    HWND owner_ = nullptr;
    HWND tooltip_ = nullptr;
    std::vector<HWND> areas_;
};

// The tips of a list view's rows, shown by a window's Tooltips: rowText
// gives the tip of the row under the pointer (empty: none) when the pointer
// rests, and is asked again once the pointer moves onto another row. The list
// view's own info tips are not used: Wine's list view never shows them.
class ListRowTips {
public:
    using RowText = std::function<std::string(int row)>;

    ListRowTips() = default;
    ~ListRowTips();
    ListRowTips(const ListRowTips&) = delete;
    ListRowTips& operator=(const ListRowTips&) = delete;
    // tooltips must outlive the list or this object, whichever goes first.
    void Attach(const Tooltips& tooltips, HWND list, RowText rowText);

private:
    static LRESULT CALLBACK ListSubclass(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    int RowAt(POINT client) const;
    void PointerMoved(WPARAM keys, LPARAM position);
    void GiveText(NMTTDISPINFOA& info);
    void Detach();

    HWND list_ = nullptr;
    HWND tooltip_ = nullptr;
    RowText rowText_;
    int row_ = -1;
    std::string text_;  // what the tip shows now; the tooltip reads it after the notification
};

// Keeps the focused control across deactivation, as dialog boxes do: the
// first control gets it at the first activation.
class FocusKeeper {
public:
    void Start(HWND firstControl) { last_ = firstControl; }
    void OnActivate(HWND window, WPARAM wParam);

private:
    HWND last_ = nullptr;
};

// Sizes window so that its client area is width x height pixels at dpi,
// correcting for a frame whose real size differs from the computed one (as
// while a window's frame has not yet followed a change of DPI).
void SetClientSize(HWND window, int width, int height, UINT dpi, const POINT* position = nullptr);

// Closes a modal window: its owner is enabled first, so that activation
// returns to the owner and not to another program's window.
void CloseModalWindow(HWND window, HWND owner);
