// Start-up benchmark: time from process start to a visible window whose list
// holds 128 rows, for the real menu (128 listed tools, descriptions cached)
// and for a bare window with a 128-item list view, alternating, N runs each;
// and the resident memory (working set) of each once it has settled showing
// that list. Prints each run and the medians and their ratios. Not a test: it
// asserts nothing about time or memory.
//
// startup_bench.exe QUORVANE_EXE BARE_EXE [RUNS]
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Find {
    DWORD process;
    HWND window;
};

BOOL CALLBACK FindProc(HWND hwnd, LPARAM param) {
    auto* find = reinterpret_cast<Find*>(param);
    DWORD process = 0;
    ::GetWindowThreadProcessId(hwnd, &process);
    if (process == find->process && ::IsWindowVisible(hwnd) && !::GetWindow(hwnd, GW_OWNER)) {
        find->window = hwnd;
        return FALSE;
    }
    return TRUE;
}

struct Start {
    double ms = -1;        // until the process shows a window with a 128-row list
    double residentMiB = -1;  // its working set, measured a moment later
};

Start TimeStart(const std::string& commandLine) {
    std::string command = commandLine;
    STARTUPINFOA startup{sizeof(startup)};
    PROCESS_INFORMATION info{};
    const auto begin = std::chrono::steady_clock::now();
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return {};
    Start result;
    double& elapsed = result.ms;
    for (int i = 0; i < 20000; ++i) {
        Find find{info.dwProcessId, nullptr};
        ::EnumWindows(&FindProc, reinterpret_cast<LPARAM>(&find));
        HWND list = find.window ? ::FindWindowExA(find.window, nullptr, WC_LISTVIEWA, nullptr) : nullptr;
        if (list && ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 128) {
            elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            // Painted and idle: what stays resident while the window waits for the user.
            ::Sleep(500);
            PROCESS_MEMORY_COUNTERS counters{sizeof(counters)};
            if (::GetProcessMemoryInfo(info.hProcess, &counters, sizeof(counters)))
                result.residentMiB = static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
            ::PostMessageA(find.window, WM_CLOSE, 0, 0);
            break;
        }
        ::Sleep(1);
    }
    if (::WaitForSingleObject(info.hProcess, 10000) != WAIT_OBJECT_0) ::TerminateProcess(info.hProcess, 1);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return result;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void WriteAll(const std::string& path, const std::string& text) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("usage: startup_bench QUORVANE_EXE BARE_EXE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;

    // 128 listed tools whose program files do not exist: with the
    // descriptions cached, a start must not need them.
    char common[MAX_PATH] = {};
    ::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
    const std::string folder = std::string(common) + "\\Sage\\Accounts";
    ::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    std::string ini = "[SFWADDINS]\r\n";
    HKEY key = nullptr;
    ::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\Pelto\\Quorvane", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr);
    for (int i = 0; i < 128; ++i) {
        const std::string exe = "BENCHTOOL" + std::to_string(i) + ".EXE";
        ini += "Addin" + std::to_string(i + 2) + "=Bench Tool " + std::to_string(i) + ",C:\\Bench\\Tool" +
               std::to_string(i) + ",b.bmp," + exe + ",,VAT,a16.bmp\r\n";
        const std::string description = "Bench tool number " + std::to_string(i) + " - a cached description";
        ::RegSetValueExA(key, exe.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(description.c_str()),
                         static_cast<DWORD>(description.size() + 1));
    }
    ::RegSetValueExA(key, "PinMenu", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
    ::RegCloseKey(key);
    WriteAll(folder + "\\SAGE.INI", ini);

    const std::string menu = std::string("\"") + argv[1] + "\" -M";
    const std::string bare = std::string("\"") + argv[2] + "\"";
    TimeStart(menu);  // warm the file cache and Wine's DLLs once, untimed
    TimeStart(bare);
    std::vector<double> menuTimes, bareTimes, menuMemory, bareMemory;
    for (int i = 0; i < runs; ++i) {
        const Start m = TimeStart(menu);
        const Start b = TimeStart(bare);
        std::printf("run %2d: menu %8.1f ms %6.1f MiB   bare %8.1f ms %6.1f MiB\n", i + 1, m.ms, m.residentMiB, b.ms,
                    b.residentMiB);
        if (m.ms >= 0) menuTimes.push_back(m.ms);
        if (b.ms >= 0) bareTimes.push_back(b.ms);
        if (m.residentMiB >= 0) menuMemory.push_back(m.residentMiB);
        if (b.residentMiB >= 0) bareMemory.push_back(b.residentMiB);
    }
    const double menuMedian = Median(menuTimes), bareMedian = Median(bareTimes);
    std::printf("median: menu %.1f ms, bare window %.1f ms, ratio %.2f\n", menuMedian, bareMedian,
                bareMedian > 0 ? menuMedian / bareMedian : 0.0);
    const double menuResident = Median(menuMemory), bareResident = Median(bareMemory);
    std::printf("resident: menu %.1f MiB, bare window %.1f MiB, ratio %.2f\n", menuResident, bareResident,
                bareResident > 0 ? menuResident / bareResident : 0.0);
    return 0;
}
