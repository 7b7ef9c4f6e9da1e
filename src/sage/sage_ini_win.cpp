/*
 * Locates SAGE.INI, first below the all-users application data "Sage\Accounts" folder and then in
 * the Windows folder. It returns empty when neither holds the file. The overload without arguments
 * reads both folders from the system.
 */
#include "sage/sage_ini_win.h"

#include "common/library.h"
#include "common/library_win.h"

std::string FindSageIni(const std::string& commonAppData, const std::string& windowsFolder) {
    if (!commonAppData.empty()) {
        std::string path = AddBackslash(commonAppData) + "Sage\\Accounts\\SAGE.INI";
        if (FileExists(path)) return path;
    }
    const std::string windows = TrimSpaces(windowsFolder);
    if (!windows.empty()) {
        std::string path = AddBackslash(windows) + "SAGE.INI";
        if (FileExists(path)) return path;
    }
    return {};
}

std::string FindSageIni() {
    return FindSageIni(GetSpecialFolderPath("COMMON_APPDATA"), GetWindowsFolder());
}
