// End to end: the Windows Installer package as fleets get it, through
// msiexec. Version N installed silently registers with Sage and its menu
// lists the tools; N+1 installed over it, while the menu runs, replaces it in
// place with the settings and one own entry in SAGE.INI; the running menu
// ends when asked as the Restart Manager asks; the removal, again under a
// running menu, takes everything away and gives SAGE.INI back byte for byte.
//
// msi_e2e.exe MSI_N MSI_N1 FIXTURES_FOLDER
#include <windows.h>
#include <commctrl.h>
#include <msi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "e2e_support.h"

using e2e::Check;
using e2e::FileThere;
using e2e::FolderThere;

namespace {

using e2e::CountOf;
using e2e::kUserKey;

// The package's upgrade code, which never changes.
const char kUpgradeCode[] = "{6C0E8B3A-4F1D-4E55-9A57-2B7D2F6C9E31}";
const char kMarker[] = "QvMsiTest";
const char kToolsRoot[] = "C:\\QvMsiE2E";

std::string Value(HKEY root, const std::string& key, const char* name) {
    return e2e::RegistryText(root, key.c_str(), name, KEY_WOW64_32KEY);
}

// The product codes installed under the package's upgrade code.
std::vector<std::string> InstalledProducts() {
    std::vector<std::string> products;
    char code[39] = {};
    for (DWORD i = 0; ::MsiEnumRelatedProductsA(kUpgradeCode, 0, i, code) == ERROR_SUCCESS; ++i) products.push_back(code);
    return products;
}

std::string ProductVersion(const std::string& product) {
    char version[64] = {};
    DWORD size = sizeof(version);
    if (::MsiGetProductInfoA(product.c_str(), INSTALLPROPERTY_VERSIONSTRING, version, &size) != ERROR_SUCCESS)
        return "<none>";
    return version;
}

// msiexec with the arguments, its log beside the temporary files; the exit code.
int Msiexec(const std::string& arguments, const char* step) {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    const std::string log = std::string(temp) + "qv-msi-" + step + ".log";
    const int code = e2e::Run("msiexec " + arguments + " /qn /l*v \"" + log + "\"", 180000);
    std::printf("     msiexec %s: exit code %d, log %s\n", arguments.c_str(), code, log.c_str());
    return code;
}

// The Start-menu shortcut, or "" when there is none: in the menu of all
// users, where Windows puts a per-machine package's shortcuts; Wine's
// msiexec puts them in the installing user's.
std::string ShortcutPath() {
    for (int folder : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
        const std::string path = e2e::ShellFolder(folder) + "\\Pelto Tools Menu.lnk";
        if (FileThere(path)) return path;
    }
    return {};
}

// What an earlier run left behind where msiexec could not remove it.
void RemoveLeftovers(const std::string& programs) {
    ::DeleteFileA((programs + "\\Pelto\\Quorvane\\Quorvane.exe").c_str());
    ::RemoveDirectoryA((programs + "\\Pelto\\Quorvane").c_str());
    ::RemoveDirectoryA((programs + "\\Pelto").c_str());
}

std::string OwnEntry(const std::string& folder) {
    return "Addin1=Pelto Tools Menu," + folder + ",Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp\r\n";
}

struct Menu {
    HANDLE process = nullptr;
    HWND window = nullptr;
};

// Starts the installed menu (its agreement accepted); its rows as read from
// outside.
Menu StartMenu(const std::string& folder, const std::string& fixtures, std::vector<std::string>& rows) {
    e2e::Run("\"" + fixtures + "\\accept_eula.exe\" \"" + folder + "\\Eula.rtf\"", 30000);
    Menu menu;
    menu.process = e2e::Start("\"" + folder + "\\Quorvane.exe\" -M", folder);
    const DWORD id = menu.process ? ::GetProcessId(menu.process) : 0;
    e2e::WaitUntil([&] { return (menu.window = e2e::FindProcessWindow(id, "QuorvaneMenu")) != nullptr; }, 30000);
    Check(menu.window != nullptr, "the installed menu runs");
    rows.clear();
    if (menu.window) {
        HWND list = ::FindWindowExA(menu.window, nullptr, WC_LISTVIEWA, nullptr);
        e2e::WaitUntil([&] { return (rows = e2e::ListRows(menu.process, list)).size() >= 2; }, 10000);
    }
    return menu;
}

// What the Restart Manager sends a program that holds a file an installation
// needs: the menu agrees and ends cleanly.
void EndAsRestartManagerAsks(Menu& menu) {
    DWORD_PTR agreed = 0;
    ::SendMessageTimeoutA(menu.window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG, 5000, &agreed);
    Check(agreed == TRUE, "the running menu agrees to end when the Restart Manager asks");
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(menu.window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG, 5000, &ignored);
    Check(e2e::Finish(menu.process, 15000) == 0, "and ends cleanly");
    menu = Menu{};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::printf("usage: msi_e2e MSI_N MSI_N1 FIXTURES_FOLDER\n");
        return 2;
    }
    const std::string msiN = argv[1], msiN1 = argv[2], fixtures = argv[3];
    const std::string programs = e2e::ShellFolder(CSIDL_PROGRAM_FILESX86);
    const std::string folder = programs + "\\Pelto\\Quorvane";
    const std::string exe = folder + "\\Quorvane.exe";
    const std::string ini = e2e::SharedSageIni();
    const std::string savedIni = e2e::ReadAll(ini);
    const std::string uninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

    // A machine with an earlier installation, of either installer, starts clean.
    const std::string nsisQuiet = Value(HKEY_LOCAL_MACHINE, e2e::kArpKey, "QuietUninstallString");
    if (nsisQuiet != "<none>") e2e::Run(nsisQuiet, 60000);
    e2e::WaitUntil([&] { return !FolderThere(folder); }, 60000);
    for (const std::string& product : InstalledProducts()) Msiexec("/x " + product, "clean");
    RemoveLeftovers(programs);

    // Two Pelto tools and an add-in of someone else's around the menu's place.
    const std::string tools = std::string(kToolsRoot) + "\\Tools";
    ::SHCreateDirectoryExA(nullptr, tools.c_str(), nullptr);
    for (const char* tool : {"StockImporter", "BatchInvoicer"}) {
        const std::string toolFolder = tools + "\\" + tool;
        ::CreateDirectoryA(toolFolder.c_str(), nullptr);
        ::CopyFileA((fixtures + "\\" + tool + ".exe").c_str(), (toolFolder + "\\" + tool + ".exe").c_str(), FALSE);
    }
    const std::string stock = "Pelto Stock Importer," + tools + "\\StockImporter,s.bmp,StockImporter.exe,-stock,VAT,a16.bmp";
    const std::string batch = "Pelto Batch Invoicer," + tools + "\\BatchInvoicer,b.bmp,BatchInvoicer.exe,-run,VAT,a16.bmp";
    const std::string other = "Other,C:\\O,o.bmp,O.exe,,VAT,o16.bmp";
    const std::string before = "[Company]\r\nName=Acme\r\n[SFWADDINS]\r\nAddin1=" + stock + "\r\nAddin2=" + batch +
                               "\r\nAddin3=" + other + "\r\n[Last]\nk=v\n";
    const std::string registered = "[Company]\r\nName=Acme\r\n[SFWADDINS]\r\n" + OwnEntry(folder) + "Addin2=" + stock +
                                   "\r\nAddin3=" + batch + "\r\nAddin4=" + other + "\r\n[Last]\nk=v\n";
    const std::vector<std::string> toolRows{"Stock Importer - import stock records from CSV",
                                            "Batch Invoicer - print and e-mail invoices in bulk"};
    e2e::WriteAll(ini, before);
    ::RegSetKeyValueA(HKEY_CURRENT_USER, kUserKey, kMarker, REG_SZ, "kept", 5);
    ::RegSetKeyValueA(HKEY_CURRENT_USER, kUserKey, "PinMenu", REG_SZ, "N", 2);

    // 1. Version N, installed silently.
    Check(Msiexec("/i \"" + msiN + "\"", "install") == 0, "version N installed with exit code 0");
    Check(FileThere(exe) && FileThere(folder + "\\Help.rtf") && FileThere(folder + "\\Eula.rtf") &&
              FileThere(folder + "\\Quorvane.bmp"),
          "program, help, agreement and the add-in's picture in " + folder);
    // The administrative templates are for the central store, not the PC.
    Check(!FileThere(folder + "\\Pelto.admx") && !FolderThere(folder + "\\PolicyDefinitions") &&
              !FileThere(e2e::ShellFolder(CSIDL_WINDOWS) + "\\PolicyDefinitions\\Pelto.admx"),
          "no administrative template installed");
    const std::string versionN = e2e::FileVersion(exe);
    Check(!ShortcutPath().empty(), "Start-menu shortcut " + ShortcutPath());
    std::vector<std::string> products = InstalledProducts();
    Check(products.size() == 1, "one product under the upgrade code: " + std::to_string(products.size()));
    const std::string productN = products.empty() ? "" : products[0];
    Check(ProductVersion(productN) == versionN, "the product's version is the program's: " + versionN);
    const struct {
        const char* name;
        std::string expected;
    } values[] = {
        {"DisplayName", "Pelto Tools Menu"},
        {"Publisher", "Pelto"},
        {"DisplayVersion", versionN},
        {"InstallLocation", folder + "\\"},
        {"URLInfoAbout", "https://www.pelto.co.uk/"},
    };
    for (const auto& v : values) {
        const std::string got = Value(HKEY_LOCAL_MACHINE, uninstallRoot + productN, v.name);
        Check(got == v.expected, std::string("Add/Remove Programs ") + v.name + " = " + got);
    }
    Check(e2e::ReadAll(ini) == registered, "SAGE.INI has the menu's entry first, the rest as it was");

    // 2. The installed menu lists the tools.
    std::vector<std::string> rows;
    Menu menu = StartMenu(folder, fixtures, rows);
    Check(rows == toolRows, "the installed menu lists the tools: " + std::to_string(rows.size()) + " rows");

    // 3. N+1 over N while the menu runs. Windows' Restart Manager asks the
    // menu to end first; without it (Wine has none) the program file is in
    // use and msiexec replaces it at the next restart, exit code 3010. Either
    // way the installation is whole: one product, one entry, settings kept.
    const int upgradeCode = Msiexec("/i \"" + msiN1 + "\"", "upgrade");
    Check(upgradeCode == 0 || upgradeCode == 3010, "version N+1 installed over N, exit code " + std::to_string(upgradeCode));
    products = InstalledProducts();
    const std::string productN1 = products.empty() ? "" : products[0];
    const std::string versionN1 = ProductVersion(productN1);
    Check(products.size() == 1 && productN1 != productN && versionN1 != versionN && versionN1 != "<none>",
          "one product under the upgrade code, the newer one: " + versionN1);
    Check(Value(HKEY_LOCAL_MACHINE, uninstallRoot + productN, "DisplayName") == "<none>" &&
              Value(HKEY_LOCAL_MACHINE, uninstallRoot + productN1, "DisplayVersion") == versionN1,
          "one Add/Remove Programs entry, of version " + versionN1);
    Check(!ShortcutPath().empty() && FileThere(folder + "\\Quorvane.bmp") && FileThere(folder + "\\Help.rtf"),
          "the shortcut, the picture and the help stay");
    const std::string upgraded = e2e::ReadAll(ini);
    Check(CountOf(upgraded, "Pelto Tools Menu,") == 1 && upgraded == registered, "SAGE.INI keeps exactly one own entry");
    Check(e2e::RegistryText(HKEY_CURRENT_USER, kUserKey, kMarker, 0) == "kept", "the user's settings stay");
    Check(menu.window && ::IsWindow(menu.window) && FileThere(exe), "the running menu and its program file stay");
    if (menu.process) EndAsRestartManagerAsks(menu);
    Check(e2e::ReadAll(ini) == registered, "the ended menu left SAGE.INI as it was");
    if (upgradeCode == 3010) {
        std::printf("     the program file was in use: replaced at the next restart\n");
        e2e::Run("wineboot.exe -r", 60000);
    }
    Check(e2e::FileVersion(exe) == versionN1, "the program is now version " + e2e::FileVersion(exe));

    // 4. The upgraded menu; removed once it has ended, as the Restart
    // Manager would have ended it.
    menu = StartMenu(folder, fixtures, rows);
    Check(rows == toolRows, "the upgraded menu lists the tools");
    Check(menu.process && e2e::Logged(::GetProcessId(menu.process), " " + versionN1 + ","),
          "the running menu is version " + versionN1);
    if (menu.process) EndAsRestartManagerAsks(menu);
    Check(Msiexec("/x \"" + msiN1 + "\"", "remove") == 0, "removed with exit code 0");
    Check(!FolderThere(folder), "the program's folder is gone");
    Check(!FolderThere(programs + "\\Pelto"), "the empty Pelto folder is gone");
    Check(ShortcutPath().empty(), "the shortcut is gone");
    Check(InstalledProducts().empty() && Value(HKEY_LOCAL_MACHINE, uninstallRoot + productN1, "DisplayName") == "<none>",
          "no product and no Add/Remove Programs entry");
    Check(e2e::ReadAll(ini) == before, "SAGE.INI is byte for byte what it was before the install");
    Check(e2e::RegistryText(HKEY_CURRENT_USER, kUserKey, kMarker, 0) == "kept", "the user's settings stay");

    // 5. Removed while the menu runs, without a Restart Manager: Sage no
    // longer offers the menu at once. Windows Installer deletes the program
    // file at the next restart (exit code 3010); Wine's leaves it.
    Check(Msiexec("/i \"" + msiN1 + "\"", "reinstall") == 0, "installed again");
    menu = StartMenu(folder, fixtures, rows);
    const int removeCode = Msiexec("/x \"" + msiN1 + "\"", "remove-running");
    Check(removeCode == 0 || removeCode == 3010, "removed under a running menu, exit code " + std::to_string(removeCode));
    Check(InstalledProducts().empty() && ShortcutPath().empty(), "no product and no shortcut");
    Check(!FileThere(folder + "\\Help.rtf") && !FileThere(folder + "\\Quorvane.bmp"), "the files not in use are gone");
    Check(e2e::ReadAll(ini) == before, "SAGE.INI is byte for byte what it was before the install");
    if (menu.process) EndAsRestartManagerAsks(menu);
    Check(e2e::ReadAll(ini) == before, "and stays so once the menu has ended");
    if (removeCode == 3010) e2e::Run("wineboot.exe -r", 60000);
    std::printf("     left behind: program file %s\n", FileThere(exe) ? "yes" : "no");
    RemoveLeftovers(programs);

    ::RegDeleteKeyValueA(HKEY_CURRENT_USER, kUserKey, kMarker);
    for (const char* tool : {"StockImporter", "BatchInvoicer"}) {
        ::DeleteFileA((tools + "\\" + tool + "\\" + tool + ".exe").c_str());
        ::RemoveDirectoryA((tools + "\\" + tool).c_str());
    }
    ::RemoveDirectoryA(tools.c_str());
    ::RemoveDirectoryA(kToolsRoot);
    if (savedIni.empty()) ::DeleteFileA(ini.c_str());
    else e2e::WriteAll(ini, savedIni);
    std::printf("%d failure(s)\n", e2e::failures);
    return e2e::failures == 0 ? 0 : 1;
}
