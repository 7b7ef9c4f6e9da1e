/*
 * Copies the screen pixels under a window's rectangle into a 24-bit DIB section, so anything
 * covering the window is captured too, and writes them as a BMP. The file holds the file header,
 * then the info header, then the rows bottom-up because the height is positive. Returns true only
 * when the file opened, the section exists, the rectangle is non-empty and every write succeeded.
 */
#pragma once
// A window as it shows on the screen, saved as a 24-bit BMP for people to
// look at (the screenshot tests turn it into a PNG).
#include <windows.h>

#include <string>

inline bool SaveWindowPicture(HWND window, const std::string& path) {
    RECT r{};
    ::GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    ::SelectObject(memory, old);
    ::GdiFlush();
    // Rows are padded to four bytes: a width of 101 gives 303 bytes per row, rounded up to 304.
    const DWORD size = ((static_cast<DWORD>(width) * 3 + 3) & ~3u) * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + size;
    HANDLE out = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // An empty rectangle still creates the file but writes nothing into it and returns false.
    bool ok = out != INVALID_HANDLE_VALUE && bits && width > 0 && height > 0;
    DWORD written = 0;
    if (out != INVALID_HANDLE_VALUE) {
        ok = ok && ::WriteFile(out, &file, sizeof(file), &written, nullptr) &&
             ::WriteFile(out, &info.bmiHeader, sizeof(info.bmiHeader), &written, nullptr) &&
             ::WriteFile(out, bits, size, &written, nullptr);
        ::CloseHandle(out);
    }
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return ok;
}
