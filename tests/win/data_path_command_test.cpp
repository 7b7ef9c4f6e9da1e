#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <string>

#include "app/command_line.h"
#include "resources/version.h"
#include "test_support_win.h"

namespace {

// "Quorvane.exe --data-path" as another tool would run it: the real program,
// its window driven from this process, its exit code and the global setting
// it leaves behind.
class DataPathCommandTest : public ::testing::Test {
protected:
    static constexpr char kGlobalKey[] = "Software\\VB and VBA Program Settings\\" QV_COMPANY_NAME "\\GlobalSettings";
    static constexpr char kMachineKey[] = "SOFTWARE\\" QV_COMPANY_NAME "\\GlobalSettings";

    void SetUp() override {
        before_ = Stored();
        Forget();
        ::CreateDirectoryA(data_.File("ACCDATA").c_str(), nullptr);
        WriteBytes(data_.File("ACCDATA\\SETUP.DTA"), std::string(16, '\0'));
    }
    void TearDown() override {
        if (process_.hProcess) {
            ::TerminateProcess(process_.hProcess, 99);
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
        }
        Forget();
        if (before_ != "<none>")
            ::SHSetValueA(HKEY_CURRENT_USER, kGlobalKey, "DataPath", REG_SZ, before_.c_str(),
                          static_cast<DWORD>(before_.size() + 1));
    }
    static void Forget() {
        ::SHDeleteValueA(HKEY_CURRENT_USER, kGlobalKey, "DataPath");
        ::SHDeleteValueA(HKEY_LOCAL_MACHINE, kMachineKey, "DataPath");
    }
    static std::string Stored() {
        char value[MAX_PATH] = {};
        DWORD size = sizeof(value);
        if (::RegGetValueA(HKEY_CURRENT_USER, kGlobalKey, "DataPath", RRF_RT_REG_SZ, nullptr, value, &size) !=
            ERROR_SUCCESS)
            return "<none>";
        return value;
    }

    // Starts the program and waits for its dialog.
    HWND Start() {
        std::string command = "\"";
        command += TestBinFolder();
        command += "\\Quorvane.exe\" --data-path";
        STARTUPINFOA startup{sizeof(startup)};
        if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_))
            return nullptr;
        HWND dialog = nullptr;
        PumpUntil([&] { return (dialog = ::FindWindowA("QuorvaneDataPath", nullptr)) && ::IsWindowVisible(dialog); },
                  kWorkBound);
        return dialog;
    }
    DWORD ExitCode() {
        if (::WaitForSingleObject(process_.hProcess, kWorkBoundMs) != WAIT_OBJECT_0) return 99;
        DWORD code = 99;
        ::GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    ScratchFolder data_{"DataPathCommand"};
    PROCESS_INFORMATION process_{};
    std::string before_;
};

TEST_F(DataPathCommandTest, OkStoresThePathAndEndsWithZero) {
    HWND dialog = Start();
    ASSERT_NE(dialog, nullptr);
    HWND path = ::GetDlgItem(dialog, 101);  // txtPath
    ASSERT_NE(path, nullptr);
    const std::string chosen = data_.File("ACCDATA");
    ::SendMessageA(path, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
    ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(ExitCode(), static_cast<DWORD>(kDataPathChosen));
    EXPECT_EQ(Stored(), chosen);
}

TEST_F(DataPathCommandTest, CancelStoresNothingAndEndsWithOne) {
    HWND dialog = Start();
    ASSERT_NE(dialog, nullptr);
    ::PostMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(ExitCode(), static_cast<DWORD>(kDataPathCancelled));
    EXPECT_EQ(Stored(), "<none>");
}

}  // namespace
