#include <windows.h>
#include <shlobj.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include "common/library_win.h"
#include "test_support_win.h"

namespace {

std::string AllBytes() {
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes + "\r\n\n\r\x1A tail without a line break";
}

TEST(TextFiles, EveryByteSurvivesAWriteAndARead) {
    ScratchFolder folder("bytes");
    const std::string path = folder.File("all.ini");
    ASSERT_TRUE(WriteTextFile(path, AllBytes()));
    EXPECT_EQ(ReadBytes(path), AllBytes());
    EXPECT_EQ(ReadTextFile(path), AllBytes());
}

TEST(TextFiles, WriteReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    ScratchFolder folder("replace");
    const std::string path = folder.File("SAGE.INI");
    WriteBytes(path, std::string(10000, 'x'));
    ASSERT_TRUE(WriteTextFile(path, "short"));
    EXPECT_EQ(ReadBytes(path), "short");
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"SAGE.INI"});

    ASSERT_TRUE(WriteTextFile(path, ""));
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_TRUE(FileExists(path));
}

TEST(TextFiles, WriteKeepsReadOnlyAndHiddenAttributes) {
    ScratchFolder folder("attributes");
    const std::string path = folder.File("SAGE.INI");
    WriteBytes(path, "old");
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(WriteTextFile(path, "new"));
    EXPECT_EQ(ReadBytes(path), "new");
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(FilesIn(folder.Path()).size(), 1u);
}

TEST(TextFiles, ALockedTargetKeepsItsOldTextAndNoTemporaryFileRemains) {
    ScratchFolder folder("locked");
    const std::string path = folder.File("SAGE.INI");
    WriteBytes(path, "old text");
    // Sage holding the file open without sharing is the real-world lock.
    HANDLE lock = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteTextFile(path, "new text"));
    ::CloseHandle(lock);
    EXPECT_EQ(ReadBytes(path), "old text");
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"SAGE.INI"});
}

// The access list, in SDDL, that the file itself carries.
std::string DaclOf(const std::string& path) {
    DWORD needed = 0;
    ::GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<char> buffer(needed);
    if (!needed || !::GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, buffer.data(), needed, &needed))
        return "<unreadable>";
    char* text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(buffer.data(), SDDL_REVISION_1,
                                                               DACL_SECURITY_INFORMATION, &text, nullptr))
        return "<unconvertible>";
    std::string sddl = text;
    ::LocalFree(text);
    return sddl;
}

// An administrator who gave all users write access to SAGE.INI alone keeps
// that grant through the rewrite: the file is replaced in content only.
TEST(TextFiles, AnExplicitAccessListSurvivesARewrite) {
    ScratchFolder folder("acl");
    const std::string path = folder.File("SAGE.INI");
    WriteBytes(path, "old");
    PSECURITY_DESCRIPTOR explicitAcl = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1201bf;;;BU)",
                                                                      SDDL_REVISION_1, &explicitAcl, nullptr));
    ASSERT_TRUE(::SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, explicitAcl));
    ::LocalFree(explicitAcl);
    const std::string before = DaclOf(path);
    if (before.find("BU") == std::string::npos)
        GTEST_SKIP() << "this system keeps no access list of a file's own (Wine derives it from the mode): " << before;

    ASSERT_TRUE(WriteTextFile(path, "new"));
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(DaclOf(path), before);
    ASSERT_TRUE(WriteTextFileIfUnchanged(path, "new", "newer"));
    EXPECT_EQ(DaclOf(path), before);
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"SAGE.INI"});
}

// What the rewrite falls back to where no temporary file can be made in the
// folder (a folder the user may not create files in; Wine, run as root here,
// cannot refuse that, so the fallback is tested on its own).
TEST(TextFiles, TheInPlaceWriteChangesOnlyAWritableUnchangedFile) {
    ScratchFolder folder("in-place");
    const std::string path = folder.File("SAGE.INI");
    const std::string old(5000, 'o');
    WriteBytes(path, old);

    EXPECT_FALSE(WriteTextFileInPlaceIfUnchanged(path, "something else", "new"));
    EXPECT_EQ(ReadBytes(path), old);
    ASSERT_TRUE(WriteTextFileInPlaceIfUnchanged(path, old, "shorter"));
    EXPECT_EQ(ReadBytes(path), "shorter");
    ASSERT_TRUE(WriteTextFileInPlaceIfUnchanged(path, "shorter", "longer than before"));
    EXPECT_EQ(ReadBytes(path), "longer than before");
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"SAGE.INI"});

    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(WriteTextFileInPlaceIfUnchanged(path, "longer than before", "read-only stays"));
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE lock = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(WriteTextFileInPlaceIfUnchanged(path, "longer than before", "locked stays"));
    ::CloseHandle(lock);
    EXPECT_EQ(ReadBytes(path), "longer than before");
    EXPECT_FALSE(WriteTextFileInPlaceIfUnchanged(folder.File("new.ini"), "", "no file to write in"));
    EXPECT_FALSE(FileExists(folder.File("new.ini")));
}

TEST(TextFiles, NothingIsWrittenForAnEmptyPathOrAMissingFolder) {
    EXPECT_FALSE(WriteTextFile("", "text"));
    ScratchFolder folder("missing");
    EXPECT_FALSE(WriteTextFile(folder.File("no such folder\\SAGE.INI"), "text"));
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

TEST(TextFiles, ReadTellsMissingFromUnreadable) {
    ScratchFolder folder("read");
    std::string text = "stale";
    EXPECT_EQ(ReadTextFileEx("", text), ReadStatus::Missing);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ReadTextFileEx(folder.File("none.ini"), text), ReadStatus::Missing);
    EXPECT_EQ(ReadTextFileEx(folder.File("none\\none.ini"), text), ReadStatus::Missing);
    EXPECT_EQ(ReadTextFile(folder.File("none.ini")), "");

    const std::string path = folder.File("locked.ini");
    WriteBytes(path, "text");
    HANDLE lock = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadTextFileEx(path, text), ReadStatus::Failed);
    EXPECT_EQ(ReadTextFile(path), "");
    ::CloseHandle(lock);
    EXPECT_EQ(ReadTextFileEx(path, text), ReadStatus::Ok);
    EXPECT_EQ(text, "text");
}

TEST(FileExists, IsTrueOnlyForFiles) {
    ScratchFolder folder("exists");
    WriteBytes(folder.File("a.txt"), "a");
    EXPECT_TRUE(FileExists(folder.File("a.txt")));
    EXPECT_FALSE(FileExists(folder.File("b.txt")));
    EXPECT_FALSE(FileExists(folder.Path()));
    EXPECT_FALSE(FileExists(""));
}

TEST(SpecialFolders, ComeFromTheSystem) {
    char expected[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, expected)));
    EXPECT_EQ(GetSpecialFolderPath("COMMON_APPDATA"), expected);
    EXPECT_EQ(GetSpecialFolderPath("NO_SUCH_FOLDER"), "");
    char windows[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_EQ(GetWindowsFolder(), windows);
    EXPECT_FALSE(GetWindowsFolder().empty());
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
    EXPECT_EQ(ProgramFolder(), TestBinFolder());
    EXPECT_NE(ProgramFolder().back(), '\\');
}

}  // namespace

namespace {

TEST(TextFiles, ConditionalWriteLeavesAFileThatChangedOrVanished) {
    ScratchFolder folder("conditional");
    const std::string path = folder.File("SAGE.INI");
    WriteBytes(path, "as read");
    EXPECT_TRUE(WriteTextFileIfUnchanged(path, "as read", "rewritten"));
    EXPECT_EQ(ReadBytes(path), "rewritten");

    WriteBytes(path, "changed by Sage meanwhile");
    EXPECT_FALSE(WriteTextFileIfUnchanged(path, "rewritten", "stale rewrite"));
    EXPECT_EQ(ReadBytes(path), "changed by Sage meanwhile");

    ::DeleteFileA(path.c_str());
    EXPECT_FALSE(WriteTextFileIfUnchanged(path, "changed by Sage meanwhile", "stale rewrite"));
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

}  // namespace
