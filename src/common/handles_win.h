/*
 * Wraps Windows handles in one move-only owner, whose traits give each kind's empty value and its
 * closing call. The aliases at the end pair each handle type with its traits. The owner closes its
 * handle on reset, on move-assignment and when it goes away. release hands the handle out without
 * closing it.
 */
#pragma once
#include <windows.h>
#include <bcrypt.h>
#include <commctrl.h>
#include <winhttp.h>

#include <utility>

// Move-only owner of one Windows handle. Traits say what "no handle" is
// (NULL or INVALID_HANDLE_VALUE) and how to close it, so the two kinds of
// invalid value can never be confused.
template <typename Traits>
class unique_any {
public:
    using pointer = typename Traits::pointer;

    unique_any() noexcept = default;
    explicit unique_any(pointer value) noexcept : value_(value) {}
    unique_any(const unique_any&) = delete;
    unique_any& operator=(const unique_any&) = delete;
    // A move leaves the source empty, so only one owner ever closes the handle.
    unique_any(unique_any&& other) noexcept : value_(other.release()) {}
    unique_any& operator=(unique_any&& other) noexcept {
        // The current handle is closed, then other's is taken over.
        if (this != &other) reset(other.release());
        return *this;
    }
    ~unique_any() { reset(); }

    pointer get() const noexcept { return value_; }
    // Tests against the traits' own empty value: INVALID_HANDLE_VALUE for hfile and hfind, nullptr
    // for the others.
    explicit operator bool() const noexcept { return value_ != Traits::invalid(); }
    pointer release() noexcept { return std::exchange(value_, Traits::invalid()); }
    // Closes only a held handle, so resetting an empty owner, or destroying one, calls no close
    // function.
    void reset(pointer value = Traits::invalid()) noexcept {
        if (value_ != Traits::invalid()) Traits::close(value_);
        value_ = value;
    }
    // For out-parameters of Create/Open calls.
    pointer* put() noexcept {
        // The held handle is closed before its slot is handed out, so the call's result is never
        // written over a handle still open.
        reset();
        return &value_;
    }

private:
    pointer value_ = Traits::invalid();
};

namespace handle_traits {
struct hkey {
    using pointer = HKEY;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::RegCloseKey(h); }
};
// For kernel handles such as those from CreateMutex, which report failure as null.
struct handle {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::CloseHandle(h); }
};
// For CreateFile results, which report failure as INVALID_HANDLE_VALUE rather than null.
struct hfile {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer h) noexcept { ::CloseHandle(h); }
};
// Serves every GDI object type given as T, because DeleteObject frees fonts, bitmaps and brushes
// alike.
template <typename T>
struct gdi {
    using pointer = T;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::DeleteObject(h); }
};
struct hicon {
    using pointer = HICON;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::DestroyIcon(h); }
};
struct himagelist {
    using pointer = HIMAGELIST;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::ImageList_Destroy(h); }
};
struct hmodule {
    using pointer = HMODULE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::FreeLibrary(h); }
};
// FindFirstFile reports failure as INVALID_HANDLE_VALUE, and its handle is closed by FindClose,
// not CloseHandle.
struct hfind {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer h) noexcept { ::FindClose(h); }
};
struct hinternet {
    using pointer = HINTERNET;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::WinHttpCloseHandle(h); }
};
// Each CNG handle kind has its own release call. The algorithm provider's call takes a flags
// argument, passed here as 0.
struct bcrypt_algorithm {
    using pointer = BCRYPT_ALG_HANDLE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::BCryptCloseAlgorithmProvider(h, 0); }
};
struct bcrypt_hash {
    using pointer = BCRYPT_HASH_HANDLE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::BCryptDestroyHash(h); }
};
struct bcrypt_key {
    using pointer = BCRYPT_KEY_HANDLE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::BCryptDestroyKey(h); }
};
}  // namespace handle_traits

using unique_hkey = unique_any<handle_traits::hkey>;
using unique_handle = unique_any<handle_traits::handle>;
using unique_hfile = unique_any<handle_traits::hfile>;
using unique_hfont = unique_any<handle_traits::gdi<HFONT>>;
using unique_hbitmap = unique_any<handle_traits::gdi<HBITMAP>>;
using unique_hbrush = unique_any<handle_traits::gdi<HBRUSH>>;
using unique_hicon = unique_any<handle_traits::hicon>;
using unique_himagelist = unique_any<handle_traits::himagelist>;
using unique_hmodule = unique_any<handle_traits::hmodule>;
using unique_hfind = unique_any<handle_traits::hfind>;
using unique_hinternet = unique_any<handle_traits::hinternet>;
using unique_bcrypt_algorithm = unique_any<handle_traits::bcrypt_algorithm>;
using unique_bcrypt_hash = unique_any<handle_traits::bcrypt_hash>;
using unique_bcrypt_key = unique_any<handle_traits::bcrypt_key>;
