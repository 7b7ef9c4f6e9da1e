/*
 * Confines later DLL loads to System32, plus any folders a ScopedDllDirectory adds while it lives.
 * LoadSystemLibrary uses the search flags or a full System32 path. The delay-load helper is
 * pointed at one hook that loads through LoadSystemLibrary and logs each function bound by name,
 * and at another that logs failed loads and bindings. Kernel32 functions that older systems lack
 * are looked up at run time, and each step falls back when they are absent.
 */
#include "common/late_load_win.h"

#include <delayimp.h>

#include <string>

#include "common/log.h"

namespace {

template <typename Fn>
Fn Kernel32(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), name)));
}

DWORD SearchFlags() {
    // LOAD_LIBRARY_SEARCH_* needs SetDefaultDllDirectories (Windows 8, or 7
    // with KB2533623); without it a full path does the same.
    static const bool supported = Kernel32<void*>("SetDefaultDllDirectories") != nullptr;
    return supported ? LOAD_LIBRARY_SEARCH_SYSTEM32 : 0;
}

FARPROC WINAPI LateImportHook(unsigned notification, PDelayLoadInfo info) {
    switch (notification) {
    case dliNotePreLoadLibrary:
        // A module returned here is used by the delay-load helper in place of its own load.
        return reinterpret_cast<FARPROC>(LoadSystemLibrary(info->szDll));
    case dliNotePreGetProcAddress:
        if (info->dlp.fImportByName)
            LogLine(std::string("Loaded late: ") + info->szDll + " " + info->dlp.szProcName);
        // Returning nullptr lets the helper look up the function itself; the hook only logs.
        return nullptr;
    default:
        return nullptr;
    }
}

FARPROC WINAPI LateImportFailed(unsigned notification, PDelayLoadInfo info) {
    // A failed load names the DLL alone. A failed binding adds the function's name, or "(by
    // number)" for an ordinal import.
    const std::string what = notification == dliFailLoadLib ? std::string(info->szDll)
                             : info->dlp.fImportByName   ? std::string(info->szDll) + " " + info->dlp.szProcName
                                                         : std::string(info->szDll) + " (by number)";
    LogLine("Could not load " + what + ", error " + std::to_string(info->dwLastError));
    return nullptr;
}

}  // namespace

void RestrictDllSearchToSystem32() {
    // The folders of ScopedDllDirectory come on top of System32, and only
    // while it lives.
    if (const auto setDefault = Kernel32<BOOL(WINAPI*)(DWORD)>("SetDefaultDllDirectories"))
        setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS);
    // Without it, at least the current folder leaves the search.
    ::SetDllDirectoryA("");
}

ScopedDllDirectory::ScopedDllDirectory(const std::string& folder) {
    const auto add = Kernel32<void*(WINAPI*)(const wchar_t*)>("AddDllDirectory");
    if (folder.empty() || !add) return;
    // The size query passes -1, so the count includes the terminating zero.
    std::wstring wide(static_cast<std::size_t>(::MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, nullptr, 0)), L'\0');
    if (wide.empty() || !::MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide.data(), static_cast<int>(wide.size())))
        return;
    cookie_ = add(wide.c_str());
}

ScopedDllDirectory::~ScopedDllDirectory() {
    if (!cookie_) return;
    // Removes only the folder this object added, identified by its cookie.
    if (const auto remove = Kernel32<BOOL(WINAPI*)(void*)>("RemoveDllDirectory")) remove(cookie_);
}

HMODULE LoadSystemLibrary(const char* name) {
    if (const DWORD flags = SearchFlags()) return ::LoadLibraryExA(name, nullptr, flags);
    char folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
    // A length of zero is a failure, and a length of MAX_PATH or more means the folder did not
    // fit, so nothing is loaded.
    if (length == 0 || length >= MAX_PATH) return nullptr;
    return ::LoadLibraryA((std::string(folder, length) + "\\" + name).c_str());
}

#ifdef _MSC_VER
// Microsoft's helper reads its hooks from constants the program defines.
extern "C" const PfnDliHook __pfnDliNotifyHook2 = LateImportHook;
extern "C" const PfnDliHook __pfnDliFailureHook2 = LateImportFailed;
// Nothing to do here, because the two constants above already point the helper at the hooks.
void InstallLateImportHook() {}
#else
void InstallLateImportHook() {
    __pfnDliNotifyHook2 = LateImportHook;
    __pfnDliFailureHook2 = LateImportFailed;
}
#endif
