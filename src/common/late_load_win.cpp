#include "common/late_load_win.h"

#include <delayimp.h>

#include <string>

#include "common/log.h"

namespace {

DWORD SearchFlags() {
    // LOAD_LIBRARY_SEARCH_* needs SetDefaultDllDirectories (Windows 8, or 7
    // with KB2533623); without it a full path does the same.
    static const bool supported =
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories") != nullptr;
    return supported ? LOAD_LIBRARY_SEARCH_SYSTEM32 : 0;
}

FARPROC WINAPI LateImportHook(unsigned notification, PDelayLoadInfo info) {
    switch (notification) {
    case dliNotePreLoadLibrary:
        return reinterpret_cast<FARPROC>(LoadSystemLibrary(info->szDll));
    case dliNotePreGetProcAddress:
        if (info->dlp.fImportByName)
            LogLine(std::string("Loaded late: ") + info->szDll + " " + info->dlp.szProcName);
        return nullptr;
    default:
        return nullptr;
    }
}

FARPROC WINAPI LateImportFailed(unsigned notification, PDelayLoadInfo info) {
    const std::string what = notification == dliFailLoadLib ? std::string(info->szDll)
                             : info->dlp.fImportByName   ? std::string(info->szDll) + " " + info->dlp.szProcName
                                                         : std::string(info->szDll) + " (by number)";
    LogLine("Could not load " + what + ", error " + std::to_string(info->dwLastError));
    return nullptr;
}

}  // namespace

void RestrictDllSearchToSystem32() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Without it, at least the current folder leaves the search.
    ::SetDllDirectoryA("");
}

HMODULE LoadSystemLibrary(const char* name) {
    if (const DWORD flags = SearchFlags()) return ::LoadLibraryExA(name, nullptr, flags);
    char folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    return ::LoadLibraryA((std::string(folder, length) + "\\" + name).c_str());
}

#ifdef _MSC_VER
// Microsoft's helper reads its hooks from constants the program defines.
extern "C" const PfnDliHook __pfnDliNotifyHook2 = LateImportHook;
extern "C" const PfnDliHook __pfnDliFailureHook2 = LateImportFailed;
void InstallLateImportHook() {}
#else
void InstallLateImportHook() {
    __pfnDliNotifyHook2 = LateImportHook;
    __pfnDliFailureHook2 = LateImportFailed;
}
#endif
