// The real Quorvane.exe run the way the installer and the uninstaller run it:
// --register and --unregister over the SAGE.INI that Sage itself would read.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "common/library_win.h"
#include "e2e/e2e_support.h"
#include "test_support_win.h"

namespace {

const std::string kTool = "Stock Importer,C:\\Pelto\\Stock,si.bmp,StockImporter.exe,-s,VAT,a16.bmp";
const std::string kOther = "Other Vendor,C:\\Other,o.bmp,Other.exe,,VAT,o16.bmp";

// Both places where the program looks for SAGE.INI, emptied for the test and
// given back afterwards.
class RegisterExe : public testing::Test {
protected:
    void SetUp() override {
        char common[MAX_PATH] = {};
        ::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
        const std::string folder = std::string(common) + "\\Sage\\Accounts";
        ::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
        ini_ = folder + "\\SAGE.INI";
        windowsIni_ = GetWindowsFolder() + "\\SAGE.INI";
        for (const std::string* path : {&ini_, &windowsIni_}) {
            ::SetFileAttributesA(path->c_str(), FILE_ATTRIBUTE_NORMAL);
            ::MoveFileExA(path->c_str(), (*path + ".qvsaved").c_str(), MOVEFILE_REPLACE_EXISTING);
        }
    }
    void TearDown() override {
        for (const std::string* path : {&ini_, &windowsIni_}) {
            ::SetFileAttributesA(path->c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileA(path->c_str());
            ::MoveFileExA((*path + ".qvsaved").c_str(), path->c_str(), MOVEFILE_REPLACE_EXISTING);
        }
    }

    // Runs the program with the argument; its exit code, or -1 when it did
    // not end by itself (it would have shown a window and waited).
    static int Run(const std::string& argument) {
        return e2e::Run("\"" + TestBinFolder() + "\\Quorvane.exe\" " + argument, kWorkBoundMs);
    }

    static std::string OwnLine() {
        return "Addin1=Pelto Tools Menu," + TestBinFolder() + ",Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp\r\n";
    }

    // Files beside SAGE.INI other than the one the test saved away: what an
    // earlier program's run left there is not this test's to count.
    std::vector<std::string> OtherFiles() const {
        std::vector<std::string> others;
        for (const std::string& name : FilesIn(ini_.substr(0, ini_.find_last_of('\\'))))
            if (_stricmp(name.c_str(), "SAGE.INI") != 0 && _stricmp(name.c_str(), "SAGE.INI.qvsaved") != 0)
                others.push_back(name);
        return others;
    }

    std::string ini_;
    std::string windowsIni_;
};

TEST_F(RegisterExe, InstallThenUninstallLeavesSageIniByteForByte) {
    const std::string before = "[Company]\r\nName=Acme\r\n[SFWADDINS]\r\nAddin1=" + kOther + "\r\nAddin2=" + kTool +
                               "\r\n[Last]\nk=v\n";
    WriteBytes(ini_, before);
    ASSERT_EQ(Run("--register"), 0);
    EXPECT_EQ(ReadBytes(ini_), "[Company]\r\nName=Acme\r\n[SFWADDINS]\r\n" + OwnLine() + "Addin2=" + kOther +
                                   "\r\nAddin3=" + kTool + "\r\n[Last]\nk=v\n");
    EXPECT_EQ(Run("/REGISTER"), 0) << "registering twice";
    char value[512] = {};
    ::GetPrivateProfileStringA("SFWADDINS", "Addin1", "", value, sizeof(value), ini_.c_str());
    EXPECT_EQ(std::string(value) + "\r\n", OwnLine().substr(7)) << "Windows reads the entry back";
    EXPECT_EQ(Run("--unregister"), 0);
    EXPECT_EQ(ReadBytes(ini_), before);
    EXPECT_EQ(Run("--unregister"), 0) << "unregistering twice";
    EXPECT_EQ(ReadBytes(ini_), before);
    EXPECT_EQ(OtherFiles(), std::vector<std::string>{}) << "no temporary file is left";
}

TEST_F(RegisterExe, UnregisterRemovesEveryOwnEntryAndRenumbers) {
    WriteBytes(ini_, "[SFWADDINS]\r\nAddin1=Pelto Tools Menu,D:\\Old,Q.bmp,Quorvane.exe,-M,VAT,a16.bmp\r\nAddin2=" +
                         kTool + "\r\n" + OwnLine().replace(5, 1, "3") + "Addin4=" + kOther + "\r\n");
    EXPECT_EQ(Run("--unregister"), 0);
    EXPECT_EQ(ReadBytes(ini_), "[SFWADDINS]\r\nAddin1=" + kTool + "\r\nAddin2=" + kOther + "\r\n");
}

TEST_F(RegisterExe, ExitCodesWhenSageIniCannotBeChanged) {
    EXPECT_EQ(Run("--register"), 3) << "no SAGE.INI anywhere";
    EXPECT_EQ(Run("--unregister"), 0) << "no SAGE.INI: nothing of ours to remove";

    const std::string utf16("\xFF\xFE[\0S\0F\0W\0]\0", 12);
    WriteBytes(ini_, utf16);
    EXPECT_EQ(Run("--register"), 4) << "UTF-16";
    EXPECT_EQ(Run("--unregister"), 4) << "UTF-16";
    EXPECT_EQ(ReadBytes(ini_), utf16);

    const std::string text = "[SFWADDINS]\r\n" + OwnLine();
    WriteBytes(ini_, text);
    HANDLE locked = ::CreateFileA(ini_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Run("--unregister"), 4) << "a file another program holds without sharing cannot be read";
    ::CloseHandle(locked);
    EXPECT_EQ(ReadBytes(ini_), text);

    // Readable, but held open by another program that lets nobody replace it.
    WriteBytes(ini_, "[SFWADDINS]\r\nAddin1=" + kTool + "\r\n");
    HANDLE held = ::CreateFileA(ini_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Run("--register"), 5);
    ::CloseHandle(held);
    EXPECT_EQ(ReadBytes(ini_), "[SFWADDINS]\r\nAddin1=" + kTool + "\r\n");
    EXPECT_EQ(OtherFiles(), std::vector<std::string>{}) << "no temporary file is left";
}

TEST_F(RegisterExe, TheWindowsFolderIsUsedWhenTheSharedDataFolderHasNone) {
    WriteBytes(windowsIni_, "[SFWADDINS]\r\nAddin1=" + kTool + "\r\n");
    EXPECT_EQ(Run("--register"), 0);
    EXPECT_EQ(ReadBytes(windowsIni_), "[SFWADDINS]\r\n" + OwnLine() + "Addin2=" + kTool + "\r\n");
    EXPECT_EQ(Run("--unregister"), 0);
    EXPECT_EQ(ReadBytes(windowsIni_), "[SFWADDINS]\r\nAddin1=" + kTool + "\r\n");
}

}  // namespace
