// The real Quorvane.exe run the way the installer and the uninstaller run it:
// --register and --unregister over the SAGE.INI that Sage itself would read.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/library_win.h"
#include "common/log_win.h"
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

// The program's temporary files beside SAGE.INI.
std::vector<std::string> TemporariesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : FilesIn(folder))
        if (_strnicmp(name.c_str(), "qvt", 3) == 0) names.push_back(name);
    return names;
}

// Starts killed at moments spread over the rewrite of a 6 MB SAGE.INI (some
// early, some just as the new text is being written) never leave SAGE.INI
// missing or torn: it holds the old bytes or the new ones. What a killed
// start leaves is cleared by a later start once it is an hour old.
TEST_F(RegisterExe, KilledAtAnyMomentSageIniHoldsTheOldOrTheNewBytes) {
    const std::string folder = ini_.substr(0, ini_.find_last_of('\\'));
    std::string big = "[Install]\r\nProgram=C:\\Sage\r\n[SFWADDINS]\r\nAddin1=" + kTool + "\r\n[Reports]\r\n";
    for (int line = 0; big.size() < 6u * 1024 * 1024; ++line)
        big += "Layout" + std::to_string(line) + "=Wide, with some words to fill the line up\r\n";
    const std::string registered =
        "[Install]\r\nProgram=C:\\Sage\r\n[SFWADDINS]\r\n" + OwnLine() + "Addin2=" + kTool + "\r\n" +
        big.substr(big.find("[Reports]"));

    WriteBytes(ini_, big);
    const DWORD started = ::GetTickCount();
    ASSERT_EQ(Run("--register"), 0);
    const DWORD fullRun = std::max<DWORD>(::GetTickCount() - started, 200);
    ASSERT_EQ(ReadBytes(ini_), registered);

    constexpr int kKills = 40;
    int oldSeen = 0, newSeen = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        // What the last kill left is fresh, so no start clears it: the test does.
        for (const std::string& name : TemporariesIn(folder)) ::DeleteFileA((folder + "\\" + name).c_str());
        WriteBytes(ini_, big);
        HANDLE process = e2e::Start("\"" + TestBinFolder() + "\\Quorvane.exe\" --register");
        ASSERT_NE(process, nullptr);
        if (kill % 4 == 0) {
            // Spread over the whole run, start-up included.
            ::Sleep(fullRun * static_cast<DWORD>(kill + 2) / kKills);
        } else {
            // Once the new text is all in the temporary file: while it is
            // flushed and moved over SAGE.INI, the moment that matters.
            const DWORD deadline = ::GetTickCount() + 10000;
            const auto written = [&] {
                for (const std::string& name : TemporariesIn(folder)) {
                    WIN32_FILE_ATTRIBUTE_DATA data{};
                    if (::GetFileAttributesExA((folder + "\\" + name).c_str(), GetFileExInfoStandard, &data) &&
                        data.nFileSizeLow >= registered.size())
                        return true;
                }
                return false;
            };
            while (!written() && ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT && ::GetTickCount() < deadline)
                ::Sleep(0);
            if (kill % 4 == 1) {
                ::Sleep(static_cast<DWORD>(kill / 4 % 10) * 2);
            } else {
                // The very moment the folder changes (a file moved in, out
                // or aside): the step a rewrite must never be caught in.
                const auto listing = [&] {
                    std::vector<std::string> names = FilesIn(folder);
                    std::sort(names.begin(), names.end());
                    return names;
                };
                const std::vector<std::string> before = listing();
                while (listing() == before && ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT &&
                       ::GetTickCount() < deadline) {
                }
            }
        }
        ::TerminateProcess(process, 99);
        ::WaitForSingleObject(process, kWorkBoundMs);
        ::CloseHandle(process);
        ASSERT_TRUE(FileExists(ini_)) << "SAGE.INI missing after kill " << kill;
        const std::string now = ReadBytes(ini_);
        const bool isOld = now == big, isNew = now == registered;
        EXPECT_TRUE(isOld || isNew) << "SAGE.INI torn after kill " << kill << " (" << now.size() << " bytes)";
        oldSeen += isOld;
        newSeen += isNew;
    }
    std::printf("%d kills over a %lu ms run: %d left the old bytes, %d the new\n", kKills,
                static_cast<unsigned long>(fullRun), oldSeen, newSeen);

    // A fresh leftover may belong to a start still writing: kept. Once an
    // hour old, the next start removes it, and only it.
    WriteBytes(folder + "\\qvt00c0ffee.tmp", "left by a killed start");
    WriteBytes(folder + "\\qvt00000bad.tmp", "left long ago");
    WriteBytes(folder + "\\qvtnothex.tmp", "someone else's");
    for (const char* name : {"qvt00000bad.tmp", "qvtnothex.tmp"}) {
        HANDLE file = ::CreateFileA((folder + "\\" + name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    0, nullptr);
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
        t.QuadPart -= 2ull * 3600 * 10'000'000;
        const FILETIME old{t.LowPart, t.HighPart};
        ::SetFileTime(file, nullptr, nullptr, &old);
        ::CloseHandle(file);
    }
    EXPECT_EQ(Run("--register"), 0);
    const std::vector<std::string> left = TemporariesIn(folder);
    EXPECT_EQ(std::count(left.begin(), left.end(), "qvt00000bad.tmp"), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), "qvt00c0ffee.tmp"), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), "qvtnothex.tmp"), 1);
    for (const std::string& name : left) ::DeleteFileA((folder + "\\" + name).c_str());
}

// SAGE.INI planted as a second name of another file is listed from but
// never written, even by the elevated runs of the installer.
TEST_F(RegisterExe, AHardLinkedSageIniIsLeftAlone) {
    const std::string folder = ini_.substr(0, ini_.find_last_of('\\'));
    const std::string victim = folder + "\\victim.dat";
    const std::string text = "[SFWADDINS]\r\nAddin1=" + kTool + "\r\n";
    WriteBytes(victim, text);
    if (!::CreateHardLinkA(ini_.c_str(), victim.c_str(), nullptr)) {
        ::DeleteFileA(victim.c_str());
        GTEST_SKIP() << "no hard links here";
    }
    EXPECT_EQ(Run("--register"), 4);
    EXPECT_EQ(Run("--unregister"), 0) << "nothing of ours in it: nothing to do";
    EXPECT_EQ(ReadBytes(victim), text);
    ::DeleteFileA(victim.c_str());
}

// Far larger than any SAGE.INI (but plain text, so only its size tells):
// left alone, as by the menu.
TEST_F(RegisterExe, AFileOver64MegabytesIsLeftAlone) {
    std::string text = "[SFWADDINS]\r\nAddin1=" + kTool + "\r\n[Filler]\r\n";
    const std::string line = "Key=a line of plain text to make the file larger than any SAGE.INI\r\n";
    text.reserve(64u * 1024 * 1024 + line.size());
    while (text.size() <= 64u * 1024 * 1024) text += line;
    WriteBytes(ini_, text);
    EXPECT_EQ(Run("--register"), 4);
    EXPECT_EQ(Run("--unregister"), 4);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(::GetFileAttributesExA(ini_.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, text.size()) << "left as it was";
    EXPECT_EQ(OtherFiles(), std::vector<std::string>{});
}

// The installer's --register and --unregister run elevated: they write no
// log file into the user's profile, where the user may have planted a link.
TEST_F(RegisterExe, AnElevatedRunWritesNoLogFile) {
    if (!RunningElevated()) GTEST_SKIP() << "this test process is not elevated, so neither is the program it starts";
    const std::string log = DefaultLogPath();
    const std::string before = ReadBytes(log);
    WriteBytes(ini_, "[SFWADDINS]\r\nAddin1=" + kTool + "\r\n");
    EXPECT_EQ(Run("--register"), 0);
    EXPECT_EQ(Run("--unregister"), 0);
    EXPECT_EQ(ReadBytes(log), before);
}

TEST_F(RegisterExe, TheWindowsFolderIsUsedWhenTheSharedDataFolderHasNone) {
    WriteBytes(windowsIni_, "[SFWADDINS]\r\nAddin1=" + kTool + "\r\n");
    EXPECT_EQ(Run("--register"), 0);
    EXPECT_EQ(ReadBytes(windowsIni_), "[SFWADDINS]\r\n" + OwnLine() + "Addin2=" + kTool + "\r\n");
    EXPECT_EQ(Run("--unregister"), 0);
    EXPECT_EQ(ReadBytes(windowsIni_), "[SFWADDINS]\r\nAddin1=" + kTool + "\r\n");
}

}  // namespace
