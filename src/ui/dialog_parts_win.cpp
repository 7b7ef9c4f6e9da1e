/*
 * Implements the shared window pieces: a device context with one selected object for measuring
 * text, the program's icons, a tooltip whose tools are controls or their rectangles in the owner,
 * per-row tips for a list view, focus kept across activation, client sizing and modal closing.
 * Tooltips must be created with its owner and DPI before any tool is added, and ListRowTips takes
 * that tooltip's window when it attaches. FocusKeeper is started with a first control and then
 * given each WM_ACTIVATE.
 */
#include "ui/dialog_parts_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include <exception>

#include "common/log.h"
#include "ui/window_win.h"
#include "resources/resource.h"

// The lambda captures nothing, so callers hold the same MessageBoxFunction type a test would
// supply.
MessageBoxFunction SystemMessageBox() {
    return [](HWND owner, const std::string& text, const std::string& caption, UINT flags) {
        return ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
    };
}

// The object is selected only when GetDC succeeded; old_ keeps the previous object so the
// destructor can put it back before the context is released.
SelectedDc::SelectedDc(HWND window, HGDIOBJ object)
    : window_(window), dc_(::GetDC(window)), old_(dc_ ? ::SelectObject(dc_, object) : nullptr) {}

SelectedDc::~SelectedDc() {
    if (!dc_) return;
    if (old_) ::SelectObject(dc_, old_);
    ::ReleaseDC(window_, dc_);
}

// Without a context the extent stays 0 by 0.
SIZE SelectedDc::TextExtent(std::string_view text) const {
    SIZE size{};
    if (dc_) ::GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size);
    return size;
}

TEXTMETRICA SelectedDc::Metrics() const {
    TEXTMETRICA metrics{};
    if (dc_) ::GetTextMetricsA(dc_, &metrics);
    return metrics;
}

// The same icon resource is loaded at the system's large and small metrics, so neither size is
// scaled from the other; calling Load again resets both handles.
void ProgramIcons::Load() {
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    big.reset(static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON,
                                              ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0)));
    little.reset(static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(IDI_APP), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0)));
}

// The handles stay owned by this object, which has to outlive the window's use of them.
void ProgramIcons::Apply(HWND window) const {
    ::SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
    ::SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(little.get()));
}

Tooltips::~Tooltips() {
    if (tooltip_) ::DestroyWindow(tooltip_);
}

// The tooltip gets no parent window, while its tools name owner_ as their hwnd.
void Tooltips::Create(HWND owner, UINT dpi) {
    owner_ = owner;
    tooltip_ = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
    SetDpi(dpi);
}

void Tooltips::SetDpi(UINT dpi) {
    // Long tips wrap at about three inches instead of running across the screen.
    ::SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, Twips(4800, dpi));
}

// TTF_IDISHWND makes uId the control's handle, so the tool follows the control wherever it lies
// and needs no rectangle; TTF_SUBCLASS lets the tooltip watch the control's mouse messages itself.
void Tooltips::Add(HWND control, const std::string& text) {
    TTTOOLINFOA tool{sizeof(tool)};
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<char*>(text.c_str());
    ::SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

// The tool is found by the same hwnd and uId pair that Add used.
void Tooltips::SetText(HWND control, const std::string& text) {
    TTTOOLINFOA tool{sizeof(tool)};
    tool.hwnd = owner_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<char*>(text.c_str());
    ::SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

std::string Tooltips::Text(HWND control) const {
    char text[1024] = {};
    TTTOOLINFOA tool{sizeof(tool)};
    tool.hwnd = owner_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    ::SendMessageA(tooltip_, TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&tool));
    return text;
}

// The control's window rectangle, in screen coordinates, is mapped into owner_'s client
// coordinates; the RECT is passed as two POINTs so both corners are mapped in one call.
TTTOOLINFOA Tooltips::AreaTool(HWND control) const {
    TTTOOLINFOA tool{sizeof(tool)};
    tool.hwnd = owner_;
    // Control ids are small numbers, never a window handle, so an area never
    // meets the tool of the control itself.
    tool.uId = static_cast<UINT_PTR>(::GetDlgCtrlID(control));
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, owner_, reinterpret_cast<POINT*>(&rect), 2);
    tool.rect = rect;
    return tool;
}

// Without TTF_IDISHWND the tool is the rectangle alone, hit-tested in owner_. The control is
// remembered for UpdateAreas, and adding it twice records it twice.
void Tooltips::AddArea(HWND control, const std::string& text) {
    TTTOOLINFOA tool = AreaTool(control);
    tool.uFlags = TTF_SUBCLASS;
    tool.lpszText = const_cast<char*>(text.c_str());
    ::SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    areas_.push_back(control);
}

std::string Tooltips::AreaText(HWND control) const {
    char text[1024] = {};
    TTTOOLINFOA tool = AreaTool(control);
    tool.lpszText = text;
    ::SendMessageA(tooltip_, TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&tool));
    return text;
}

// Each rectangle is recomputed from where its control lies now; a control moved without this call
// keeps its tip at the old place.
void Tooltips::UpdateAreas() {
    for (HWND control : areas_) {
        TTTOOLINFOA tool = AreaTool(control);
        ::SendMessageA(tooltip_, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

namespace {
constexpr UINT_PTR kRowTipsSubclass = 0x5254;  // 'RT'
}

ListRowTips::~ListRowTips() { Detach(); }

// Detaching first lets Attach be called again without leaving the old subclass or tool behind.
void ListRowTips::Attach(const Tooltips& tooltips, HWND list, RowText rowText) {
    Detach();
    list_ = list;
    tooltip_ = tooltips.Hwnd();
    rowText_ = std::move(rowText);
    // The list itself is the tool and is told to give its text: the
    // subclass answers before the list view sees the request, so the window
    // that holds the list needs no part in it.
    ::SetWindowSubclass(list_, &ListRowTips::ListSubclass, kRowTipsSubclass, reinterpret_cast<DWORD_PTR>(this));
    TTTOOLINFOA tool{sizeof(tool)};
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = list_;
    tool.uId = reinterpret_cast<UINT_PTR>(list_);
    // LPSTR_TEXTCALLBACKA makes the tooltip ask the tool's hwnd, the list, for text each time it
    // shows, which the subclass answers.
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    ::SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

// The list is touched only while it still exists; if it went first, WM_NCDESTROY has already
// removed the subclass and cleared list_.
void ListRowTips::Detach() {
    if (list_ && ::IsWindow(list_)) {
        ::RemoveWindowSubclass(list_, &ListRowTips::ListSubclass, kRowTipsSubclass);
        if (::IsWindow(tooltip_)) {
            TTTOOLINFOA tool{sizeof(tool)};
            tool.hwnd = list_;
            tool.uId = reinterpret_cast<UINT_PTR>(list_);
            ::SendMessageA(tooltip_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }
    list_ = nullptr;
}

// LVM_HITTEST gives the item index under the point, or -1 off every row, which row_ uses as no
// row.
int ListRowTips::RowAt(POINT client) const {
    LVHITTESTINFO hit{};
    hit.pt = client;
    return static_cast<int>(::SendMessageA(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

// A tip stays with its row: moving onto another row hides it, and the next
// rest asks for that row's text. The tooltip saw this move before the tip was
// hidden, so it is told of it once more: a pointer that comes to rest with
// its first move onto the row still gets that row's tip.
void ListRowTips::PointerMoved(WPARAM keys, LPARAM position) {
    // For example, with row_ 2 a move within row 2 does nothing; a move onto row 3 sets row_ to 3,
    // hides the shown tip and relays the move.
    const int row = RowAt(POINT{GET_X_LPARAM(position), GET_Y_LPARAM(position)});
    if (row == row_) return;
    row_ = row;
    ::SendMessageA(tooltip_, TTM_POP, 0, 0);
    // The relayed message carries the cursor's screen position in pt, while its lParam keeps the
    // list's client position.
    MSG move{list_, WM_MOUSEMOVE, keys, position, static_cast<DWORD>(::GetMessageTime()), {}};
    ::GetCursorPos(&move.pt);
    ::SendMessageA(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
}

// The row is found from the cursor's position now, not from row_, so the text matches where the
// pointer rests.
void ListRowTips::GiveText(NMTTDISPINFOA& info) {
    POINT point{};
    ::GetCursorPos(&point);
    ::ScreenToClient(list_, &point);
    row_ = RowAt(point);
    try {
        // Row -1 or no RowText gives the empty string.
        text_ = row_ >= 0 && rowText_ ? rowText_(row_) : std::string();
    } catch (const std::exception& error) {
        text_.clear();  // no tip rather than an exception through the tooltip
        LogLine(std::string("A list's row tip was skipped: ") + error.what());
    }
    // Clearing szText and hinst leaves lpszText as the only text the tooltip reads.
    info.lpszText = text_.data();
    info.szText[0] = '\0';
    info.hinst = nullptr;
}

LRESULT CALLBACK ListRowTips::ListSubclass(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR data) {
    // data is the pointer Attach gave SetWindowSubclass, so each list reaches its own ListRowTips.
    auto* self = reinterpret_cast<ListRowTips*>(data);
    switch (message) {
    case WM_MOUSEMOVE:
        self->PointerMoved(wParam, lParam);
        break;
    case WM_NOTIFYFORMAT:
        // The tooltip asks the tool's window which texts it gives; a list
        // view would answer for itself (Unicode, on Windows).
        if (reinterpret_cast<HWND>(wParam) == self->tooltip_ && lParam == NF_QUERY) return NFR_ANSI;
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->hwndFrom == self->tooltip_ && header->code == TTN_GETDISPINFOA) {
            self->GiveText(*reinterpret_cast<NMTTDISPINFOA*>(lParam));
            return 0;
        }
        break;
    }
    // Clearing list_ keeps Detach from touching the destroyed list later.
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(list, &ListRowTips::ListSubclass, kRowTipsSubclass);
        self->list_ = nullptr;
        break;
    default:
        break;
    }
    return ::DefSubclassProc(list, message, wParam, lParam);
}

// The focus is remembered only when it lies inside window; any other activation, WA_ACTIVE or
// WA_CLICKACTIVE, gives it back to that control.
void FocusKeeper::OnActivate(HWND window, WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(window, focus)) last_ = focus;
    } else if (last_) {
        ::SetFocus(last_);
    }
}

// If the client that results differs from the one asked for, the difference is added to the frame.
// For example, asking 400 by 300 and getting 396 by 298 makes the window 4 wider and 2 taller.
// Without position, SWP_NOMOVE keeps the window where it is.
void SetClientSize(HWND window, int width, int height, UINT dpi, const POINT* position) {
    const SIZE outer = OuterSizeForClient(window, width, height, dpi);
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (position ? 0 : SWP_NOMOVE);
    ::SetWindowPos(window, nullptr, position ? position->x : 0, position ? position->y : 0, outer.cx, outer.cy, flags);
    RECT client{};
    ::GetClientRect(window, &client);
    if (client.right == width && client.bottom == height) return;
    RECT frame{};
    ::GetWindowRect(window, &frame);
    ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + width - client.right,
                   frame.bottom - frame.top + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A null window does nothing; a null owner only skips the enabling.
void CloseModalWindow(HWND window, HWND owner) {
    if (!window) return;
    if (owner) ::EnableWindow(owner, TRUE);
    ::DestroyWindow(window);
}
