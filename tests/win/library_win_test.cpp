#include <windows.h>
#include <shlobj.h>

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
