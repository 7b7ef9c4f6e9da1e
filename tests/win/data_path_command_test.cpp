/*
 * Runs the built program with --data-path as a child process, drives its dialog from the test
 * through window messages, and checks the child's exit code and the DataPath value stored under
 * the user's settings key. SetUp saves the user and machine DataPath values, deletes both, and
 * prepares an ACCDATA folder inside a scratch folder. TearDown kills a child that is still
 * running, deletes both values, and writes back only those that existed before. Each test calls
 * Start first, since ExitCode and the dialog lookups depend on the process it fills in.
 */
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
        before_ = Stored(HKEY_CURRENT_USER, kGlobalKey);
        machineBefore_ = Stored(HKEY_LOCAL_MACHINE, kMachineKey);
        // Each test begins with no stored path, so Stored afterwards shows only what the child
        // wrote.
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
        // Both copies go back as they were: the machine-wide one is as real as the user's.
        Restore(HKEY_CURRENT_USER, kGlobalKey, before_);
        Restore(HKEY_LOCAL_MACHINE, kMachineKey, machineBefore_);
    }
    // The size includes the terminating NUL; a value absent before stays deleted, because Forget
    // has already removed it.
    static void Restore(HKEY root, const char* key, const std::string& value) {
        if (value != "<none>")
            ::SHSetValueA(root, key, "DataPath", REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
    }
    static void Forget() {
        ::SHDeleteValueA(HKEY_CURRENT_USER, kGlobalKey, "DataPath");
        ::SHDeleteValueA(HKEY_LOCAL_MACHINE, kMachineKey, "DataPath");
    }
    static std::string Stored(HKEY root = HKEY_CURRENT_USER, const char* key = kGlobalKey) {
        char value[MAX_PATH] = {};
        DWORD size = sizeof(value);
        if (::RegGetValueA(root, key, "DataPath", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
            return "<none>";
        return value;
    }

    // Starts the program and waits for its dialog.
    HWND Start() {
        // The quotes keep a folder path with spaces as one program name.
        std::string command = "\"";
        command += TestBinFolder();
        command += "\\Quorvane.exe\" --data-path";
        STARTUPINFOA startup{sizeof(startup)};
        if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_))
            return nullptr;
        HWND dialog = nullptr;
        // Polls until a window of the dialog's class exists and is visible, or until kWorkBound
        // runs out.
        PumpUntil([&] { return (dialog = ::FindWindowA("QuorvaneDataPath", nullptr)) && ::IsWindowVisible(dialog); },
                  kWorkBound);
        return dialog;
    }
    DWORD ExitCode() {
        // 99, the same code TearDown passes to TerminateProcess, stands for a child that did not
        // end within the bound.
        if (::WaitForSingleObject(process_.hProcess, kWorkBoundMs) != WAIT_OBJECT_0) return 99;
        DWORD code = 99;
        ::GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    ScratchFolder data_{"DataPathCommand"};
    PROCESS_INFORMATION process_{};
    std::string before_;
    std::string machineBefore_;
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
