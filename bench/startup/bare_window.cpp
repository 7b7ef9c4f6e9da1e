// The baseline: a bare Win32 window holding a 128-item list view, as cheap
// as a window of this kind can be. The start-up benchmark compares the menu
// against it.
#include <windows.h>
#include <commctrl.h>

#include <string>

// Ends the message loop when the window is destroyed; every other message gets the default
// handling.
LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // The list-view class has to be registered before the first list view is created.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    // The system colour index plus one, which is how a class brush names a system colour.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "QuorvaneBareBaseline";
    ::RegisterClassA(&wc);
    HWND window = ::CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                    CW_USEDEFAULT, CW_USEDEFAULT, 300, 600, nullptr, nullptr, instance, nullptr);
    // Report view with no column header, so the 128 rows show as a plain list.
    HWND list = ::CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, 8,
                                  8, 280, 560, window, nullptr, instance, nullptr);
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    // A report view shows no items until it has at least one column.
    column.cx = 260;
    ::SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    for (int i = 0; i < 128; ++i) {
        std::string text = "Tool " + std::to_string(i);
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        // The list view copies the text when the item is inserted, so the string may go out of
        // scope at the end of each pass.
        item.pszText = text.data();
        ::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    ::ShowWindow(window, SW_SHOW);
    ::UpdateWindow(window);
    MSG msg;
    // GetMessage returns -1 on error, so testing for > 0 stops the loop on an error as well as on
    // WM_QUIT.
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return 0;
}
