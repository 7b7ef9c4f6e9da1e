/*
 * Tests for the file helpers. They cover byte-exact text writes and reads, and whole-file
 * replacement that keeps attributes and access lists. They also cover conditional and in-place
 * writes, read status, special and program folders, and CheckedTextFile, which reads and replaces
 * through one handle and refuses linked files or files reached another way. Further tests cover
 * removal of stale temporaries, the file log, and two guards on DLL loading. Each file test works
 * in a ScratchFolder and checks FilesIn afterwards to show no temporary file was left. Tests skip
 * where the system lacks hard links, symbolic links, a file's own access list or a second path to
 * a folder.
 */
#include <windows.h>
#include <shlobj.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include "common/late_load_win.h"
#include "common/library_win.h"
#include "common/log.h"
#include "common/log_win.h"
#include "test_support_win.h"

namespace {

// Three rounds of every byte value, then mixed carriage returns and line feeds, a 0x1A byte and a
// last line without a break. Any text-mode translation or end-of-file handling would show up as a
// mismatch.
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
    // ReadTextFile must return the same bytes as ReadBytes, with no conversion on reading.
    EXPECT_EQ(ReadTextFile(path), AllBytes());
}

TEST(TextFiles, WriteReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    ScratchFolder folder("replace");
    const std::string path = folder.File("SAGE.INI");
    // The file starts with 10000 bytes, so a write that did not truncate would leave x's after
    // "short".
    WriteBytes(path, std::string(10000, 'x'));
    ASSERT_TRUE(WriteTextFile(path, "short"));
    EXPECT_EQ(ReadBytes(path), "short");
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"SAGE.INI"});

    // Writing empty text leaves the file in place, zero bytes long.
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
    // The first call passes no buffer and only learns the needed size; zero means the descriptor
    // could not be read.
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
    // An explicit, protected access list is set on the file; its BU entry is what the skip check
    // below looks for.
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1201bf;;;BU)",
                                                                      SDDL_REVISION_1, &explicitAcl, nullptr));
    ASSERT_TRUE(::SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, explicitAcl));
    ::LocalFree(explicitAcl);
    const std::string before = DaclOf(path);
    // If the entry is missing after setting, the system did not keep the list, and there is
    // nothing to compare.
    if (before.find("BU") == std::string::npos)
        GTEST_SKIP() << "this system keeps no access list of a file's own (Wine derives it from the mode): " << before;

    ASSERT_TRUE(WriteTextFile(path, "new"));
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(DaclOf(path), before);
    // The conditional write must keep the access list as well.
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

    // The expected old content differs from the file, so nothing is written.
    EXPECT_FALSE(WriteTextFileInPlaceIfUnchanged(path, "something else", "new"));
    EXPECT_EQ(ReadBytes(path), old);
    ASSERT_TRUE(WriteTextFileInPlaceIfUnchanged(path, old, "shorter"));
    EXPECT_EQ(ReadBytes(path), "shorter");
    // The file both shrinks and grows in place, and each time it must hold exactly the new bytes.
    ASSERT_TRUE(WriteTextFileInPlaceIfUnchanged(path, "shorter", "longer than before"));
    EXPECT_EQ(ReadBytes(path), "longer than before");
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"SAGE.INI"});

    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    // A read-only attribute must stop the in-place write rather than being cleared by it.
    EXPECT_FALSE(WriteTextFileInPlaceIfUnchanged(path, "longer than before", "read-only stays"));
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // This reader shares only reading, so the in-place write cannot open the file and its text
    // stays.
    HANDLE lock = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(WriteTextFileInPlaceIfUnchanged(path, "longer than before", "locked stays"));
    ::CloseHandle(lock);
    EXPECT_EQ(ReadBytes(path), "longer than before");
    // The in-place write never creates a file: a missing path fails and stays missing.
    EXPECT_FALSE(WriteTextFileInPlaceIfUnchanged(folder.File("new.ini"), "", "no file to write in"));
    EXPECT_FALSE(FileExists(folder.File("new.ini")));
}

TEST(TextFiles, NothingIsWrittenForAnEmptyPathOrAMissingFolder) {
    EXPECT_FALSE(WriteTextFile("", "text"));
    ScratchFolder folder("missing");
    // The backslash puts the file in a subfolder that does not exist, so the write fails and
    // leaves nothing in the parent.
    EXPECT_FALSE(WriteTextFile(folder.File("no such folder\\SAGE.INI"), "text"));
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

TEST(TextFiles, ReadTellsMissingFromUnreadable) {
    ScratchFolder folder("read");
    std::string text = "stale";
    // Each of these reads gives Missing: an empty path, a missing file and a missing folder. The
    // out parameter is cleared from "stale" to "" even then.
    EXPECT_EQ(ReadTextFileEx("", text), ReadStatus::Missing);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ReadTextFileEx(folder.File("none.ini"), text), ReadStatus::Missing);
    EXPECT_EQ(ReadTextFileEx(folder.File("none\\none.ini"), text), ReadStatus::Missing);
    EXPECT_EQ(ReadTextFile(folder.File("none.ini")), "");

    const std::string path = folder.File("locked.ini");
    WriteBytes(path, "text");
    // An exclusive open makes the read fail, which must be reported as Failed, not Missing. Once
    // the handle closes, the read succeeds.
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
    // A folder is not counted as a file.
    EXPECT_FALSE(FileExists(folder.Path()));
    EXPECT_FALSE(FileExists(""));
}

TEST(SpecialFolders, ComeFromTheSystem) {
    char expected[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, expected)));
    // GetSpecialFolderPath must agree with SHGetFolderPathA for COMMON_APPDATA and give an empty
    // string for a name it does not know.
    EXPECT_EQ(GetSpecialFolderPath("COMMON_APPDATA"), expected);
    EXPECT_EQ(GetSpecialFolderPath("NO_SUCH_FOLDER"), "");
    char windows[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_EQ(GetWindowsFolder(), windows);
    EXPECT_FALSE(GetWindowsFolder().empty());
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
    EXPECT_EQ(ProgramFolder(), TestBinFolder());
    // No trailing backslash, unlike CheckedTextFile::Folder, which ends with one.
    EXPECT_NE(ProgramFolder().back(), '\\');
}

}  // namespace

namespace {

TEST(TextFiles, ConditionalWriteLeavesAFileThatChangedOrVanished) {
    ScratchFolder folder("conditional");
    const std::string path = folder.File("SAGE.INI");
    WriteBytes(path, "as read");
    // The file still matches what was read, so the rewrite happens.
    EXPECT_TRUE(WriteTextFileIfUnchanged(path, "as read", "rewritten"));
    EXPECT_EQ(ReadBytes(path), "rewritten");

    WriteBytes(path, "changed by Sage meanwhile");
    // The file changed after it was read, so the stale rewrite is refused and the other writer's
    // content stays.
    EXPECT_FALSE(WriteTextFileIfUnchanged(path, "rewritten", "stale rewrite"));
    EXPECT_EQ(ReadBytes(path), "changed by Sage meanwhile");

    ::DeleteFileA(path.c_str());
    // A file that vanished is not recreated.
    EXPECT_FALSE(WriteTextFileIfUnchanged(path, "changed by Sage meanwhile", "stale rewrite"));
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

}  // namespace

namespace {

// The security descriptor a replacement file is created with, as SDDL.
std::string CopiedSddl(const char* original, bool withOwner) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(original, SDDL_REVISION_1, &descriptor, nullptr))
        return "<bad test SDDL>";
    const std::vector<char> copy = CopiedSecurity(descriptor, withOwner);
    ::LocalFree(descriptor);
    if (copy.empty()) return "<none>";
    char* text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(
            const_cast<char*>(copy.data()), SDDL_REVISION_1,
            OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr))
        return "<unconvertible>";
    std::string sddl = text;
    ::LocalFree(text);
    return sddl;
}

// Wine keeps no access list on a file, so what the new SAGE.INI is created
// with is checked here: every entry, the protection and inheritance flags,
// and the owner where asked for. No group is taken over.
TEST(CheckedTextFile, TheReplacementIsCreatedWithTheOriginalsOwnAccessList) {
    // Each expected string is the input without its G: group part, and also without the O: owner
    // part where withOwner is false. Flags such as P, AI and ID, and deny entries, are kept as
    // they are.
    const struct {
        const char* original;
        bool withOwner;
        const char* expected;
    } cases[] = {
        {"O:BAG:SYD:PAI(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1201bf;;;BU)", true,
         "O:BAD:PAI(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1201bf;;;BU)"},
        {"O:BAG:SYD:PAI(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1201bf;;;BU)", false, "D:PAI(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1201bf;;;BU)"},
        {"O:S-1-5-21-1-2-3-1001D:AI(A;;FA;;;S-1-5-21-1-2-3-1001)(A;ID;FA;;;SY)(A;ID;FR;;;BU)", true,
         "O:S-1-5-21-1-2-3-1001D:AI(A;;FA;;;S-1-5-21-1-2-3-1001)(A;ID;FA;;;SY)(A;ID;FR;;;BU)"},
        {"O:BAD:(D;;FW;;;BU)(A;;FA;;;WD)", true, "O:BAD:(D;;FW;;;BU)(A;;FA;;;WD)"},
        {"O:BAD:P", true, "O:BAD:P"},
    };
    for (const auto& c : cases) EXPECT_EQ(CopiedSddl(c.original, c.withOwner), c.expected) << c.original;

    // No access list at all (everyone may do everything) stays that, rather
    // than becoming an empty one that lets nobody in.
    PSECURITY_DESCRIPTOR open = nullptr;
    // A descriptor whose access list is present but null.
    SECURITY_DESCRIPTOR nullDacl{};
    ASSERT_TRUE(::InitializeSecurityDescriptor(&nullDacl, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&nullDacl, TRUE, nullptr, FALSE));
    open = &nullDacl;
    std::vector<char> copy = CopiedSecurity(open, false);
    ASSERT_FALSE(copy.empty());
    BOOL present = FALSE, defaulted = FALSE;
    // acl starts as a non-null sentinel, so the check below proves GetSecurityDescriptorDacl set
    // it to null.
    PACL acl = reinterpret_cast<PACL>(1);
    ASSERT_TRUE(::GetSecurityDescriptorDacl(copy.data(), &present, &acl, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_EQ(acl, nullptr);
    // An owner with no access list at all gives no copy.
    EXPECT_EQ(CopiedSddl("O:BA", false), "<none>") << "no access list to copy: nothing made up";
    EXPECT_TRUE(CopiedSecurity(nullptr, false).empty());
}

TEST(CheckedTextFile, ReadsAndReplacesThroughOneHandle) {
    ScratchFolder folder("checked");
    const std::string path = folder.File("SAGE.INI");
    WriteBytes(path, "old bytes");
    CheckedTextFile file;
    // Open reads the file and keeps its handle; Bytes, Link and Folder then report what it found.
    ASSERT_EQ(file.Open(path), ReadStatus::Ok);
    EXPECT_EQ(file.Bytes(), "old bytes");
    EXPECT_EQ(file.Link(), LinkState::Plain);
    // Folder is compared case-insensitively and must end with a backslash.
    EXPECT_EQ(_stricmp(file.Folder().c_str(), (folder.Path() + "\\").c_str()), 0) << file.Folder();
    // Sage reads and writes its file while the menu holds it, even a reader
    // that lets no one else write meanwhile.
    EXPECT_EQ(ReadBytes(path), "old bytes");
    // While the file is held, another reader that shares only reading must still be able to open
    // it.
    HANDLE strict = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(strict, INVALID_HANDLE_VALUE);
    if (strict != INVALID_HANDLE_VALUE) ::CloseHandle(strict);
    ASSERT_TRUE(file.Replace("new bytes"));
    EXPECT_EQ(ReadBytes(path), "new bytes");
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"SAGE.INI"});
    // Replace succeeds once per Open; a second call fails.
    EXPECT_FALSE(file.Replace("again")) << "once only";

    CheckedTextFile missing;
    EXPECT_EQ(missing.Open(folder.File("none.ini")), ReadStatus::Missing);
    EXPECT_FALSE(missing.Replace("x"));
    CheckedTextFile large;
    // A limit of 5 is below the 9 bytes of "new bytes", so Open reports TooLarge and Replace
    // refuses.
    EXPECT_EQ(large.Open(path, 5), ReadStatus::TooLarge);
    EXPECT_FALSE(large.Replace("x"));
}

// A read-only file changed after it was read: not rewritten, and the
// temporary file, read-only like it by then, does not stay behind.
TEST(CheckedTextFile, AReadOnlyFileChangedMeanwhileLeavesNoTemporaryFile) {
    ScratchFolder folder("checked-read-only");
    const std::string path = folder.File("SAGE.INI");
    WriteBytes(path, "as read");
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    CheckedTextFile file;
    ASSERT_EQ(file.Open(path), ReadStatus::Ok);
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(::WritePrivateProfileStringA("Other", "k", "v", path.c_str()));
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string changed = ReadBytes(path);
    // Replace must refuse, leave the changed file, and remove its own temporary file.
    EXPECT_FALSE(file.Replace("stale rewrite"));
    EXPECT_EQ(ReadBytes(path), changed);
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"SAGE.INI"});
}

// A second name of SAGE.INI planted beside it (or SAGE.INI planted as a
// second name of a file of the user's choosing) is never written through.
TEST(CheckedTextFile, AHardLinkedFileIsReadButNeverWritten) {
    ScratchFolder folder("hard-link");
    const std::string target = folder.File("victim.dat");
    const std::string path = folder.File("SAGE.INI");
    WriteBytes(target, "[SFWADDINS]\r\nAddin1=X,C:\\X,x.bmp,X.exe,,VAT,a16.bmp\r\n");
    // Two names for one file: Open reads through the link, but Link reports HardLinked and every
    // write path must refuse.
    if (!::CreateHardLinkA(path.c_str(), target.c_str(), nullptr)) GTEST_SKIP() << "no hard links here";
    CheckedTextFile file;
    ASSERT_EQ(file.Open(path), ReadStatus::Ok);
    EXPECT_EQ(file.Link(), LinkState::HardLinked);
    EXPECT_EQ(file.Bytes(), ReadBytes(target));
    EXPECT_FALSE(file.Replace("written through the link"));
    EXPECT_EQ(ReadBytes(target), "[SFWADDINS]\r\nAddin1=X,C:\\X,x.bmp,X.exe,,VAT,a16.bmp\r\n");
    EXPECT_FALSE(WriteTextFile(path, "nor by the plain write"));
    EXPECT_FALSE(WriteTextFileInPlaceIfUnchanged(path, ReadBytes(target), "nor in place"));
    EXPECT_EQ(ReadBytes(path), ReadBytes(target));
    // Only the two names remain, with no temporary file beside them.
    EXPECT_EQ(FilesIn(folder.Path()).size(), 2u);
}

// A symbolic link where SAGE.INI belongs: listed from, never written.
TEST(CheckedTextFile, ASymbolicLinkIsReadButNeverWritten) {
    ScratchFolder folder("symlink");
    const std::string target = folder.File("victim.dat");
    const std::string path = folder.File("SAGE.INI");
    WriteBytes(target, "victim's bytes");
    if (!::CreateSymbolicLinkA(path.c_str(), target.c_str(), 0))
        GTEST_SKIP() << "this system makes no symbolic links (error " << ::GetLastError()
                     << "); the decision is tested natively (JudgeOpenedFile)";
    // Skips where the link is made but does not lead to the target's bytes.
    if (ReadBytes(path) != "victim's bytes") GTEST_SKIP() << "this system's symbolic links lead nowhere";
    CheckedTextFile file;
    ASSERT_EQ(file.Open(path), ReadStatus::Ok);
    EXPECT_EQ(file.Link(), LinkState::ReparsePoint);
    EXPECT_EQ(file.Bytes(), "victim's bytes");
    EXPECT_FALSE(file.Replace("written through the link"));
    EXPECT_EQ(ReadBytes(target), "victim's bytes");
}

// The file reached by another way than its own path (here another drive
// that leads to the same folder, as a junction on the way would): left alone.
TEST(CheckedTextFile, AFileReachedByAnotherPathIsNeverWritten) {
    ScratchFolder folder("elsewhere");
    const std::string path = folder.File("SAGE.INI");
    WriteBytes(path, "bytes");
    char unixPath[MAX_PATH] = {};
    using ToUnix = char*(CDECL*)(LPCWSTR);
    // Looks up a kernel32 export at run time. Where it exists, it gives a Unix name from which a
    // Z: path to the same file is built. The name is then freed on the process heap.
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) GTEST_SKIP() << "no second way to the same folder on this system";
    std::wstring wide(path.begin(), path.end());
    char* unixName = toUnix(wide.c_str());
    if (!unixName) GTEST_SKIP() << "no Unix name";
    std::snprintf(unixPath, sizeof unixPath, "Z:%s", unixName);
    ::HeapFree(::GetProcessHeap(), 0, unixName);
    // Forward slashes become backslashes so the Z: path is a Windows path.
    for (char* c = unixPath; *c; ++c)
        if (*c == '/') *c = '\\';
    CheckedTextFile file;
    ASSERT_EQ(file.Open(unixPath), ReadStatus::Ok) << unixPath;
    // If Open takes the path as the file's own, the case cannot be shown here.
    if (file.Link() == LinkState::Plain) GTEST_SKIP() << "this system names the file by the path given: " << unixPath;
    EXPECT_EQ(file.Link(), LinkState::Elsewhere) << unixPath;
    EXPECT_FALSE(file.Replace("through another path"));
    EXPECT_EQ(ReadBytes(path), "bytes");
}

// Sets the last-write time to now minus the given hours and one extra minute, so even the 0-hour
// case is a minute old. FILETIME counts 100-ns units: for 2 hours it subtracts 72,000,000,000 +
// 600,000,000 = 72,600,000,000.
void SetAge(const std::string& path, int hours) {
    // FILE_FLAG_BACKUP_SEMANTICS lets the same call open the qvt77.tmp folder.
    HANDLE file = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{};
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<ULONGLONG>(hours) * 3600 * 10'000'000 + 60ull * 10'000'000;
    FILETIME then{t.LowPart, t.HighPart};
    ::SetFileTime(file, nullptr, nullptr, &then);
    ::CloseHandle(file);
}

// What a start killed mid-write left goes; a fresh one (another start may be
// writing it) and everything that is not the program's own stays.
TEST(CheckedTextFile, OnlyTheProgramsOwnStaleTemporariesAreRemoved) {
    ScratchFolder folder("stale");
    const struct {
        const char* name;
        int hours;
        bool removed;
    } files[] = {
        {"qvt1a2b.tmp", 2, true},      {"QVT0123ABCD.TMP", 30, true}, {"qvt00000001.tmp", 1, true},
        {"qvt5e5e5e5e.tmp", 0, false}, {"qvtnothex.tmp", 5, false},   {"other.tmp", 5, false},
        {"SAGE.INI", 5, false},        {"rf1234.tmp", 5, false},
    };
    for (const auto& f : files) {
        WriteBytes(folder.File(f.name), std::string(100, 'x'));
        SetAge(folder.File(f.name), f.hours);
    }
    ::CreateDirectoryA(folder.File("qvt77.tmp").c_str(), nullptr);
    SetAge(folder.File("qvt77.tmp"), 5);
    ::SetFileAttributesA(folder.File("QVT0123ABCD.TMP").c_str(), FILE_ATTRIBUTE_READONLY);

    // Three files are removed: the hex-named ones aged 2, 30 and 1 hours, the read-only one among
    // them. The fresh one, the non-hex, other-prefix and unrelated names, and the folder all stay.
    EXPECT_EQ(RemoveStaleTemporaries(folder.Path()), 3);
    for (const auto& f : files) EXPECT_EQ(FileExists(folder.File(f.name)), !f.removed) << f.name;
    EXPECT_EQ(::GetFileAttributesA(folder.File("qvt77.tmp").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // A second pass finds nothing, and a missing folder gives 0.
    EXPECT_EQ(RemoveStaleTemporaries(folder.Path()), 0);
    EXPECT_EQ(RemoveStaleTemporaries(folder.File("no such folder")), 0);
}

}  // namespace

namespace {

// The diagnostic log appends through a handle that follows no link, and is
// trimmed through that handle, never rewritten by its path.
TEST(FileLog, AppendsAndTrimsThroughOneHandleAndNeverThroughALink) {
    ScratchFolder folder("file-log");
    const std::string path = folder.File("Quorvane.log");
    // The previous sink is kept and put back at the end, so other tests' logging is not affected.
    const LogSink saved = SetLogSink(nullptr);
    // The 400-byte cap is overflowed by twenty lines, so the log must drop its oldest lines and
    // still hold the newest.
    StartFileLog(path, 400);
    for (int i = 0; i < 20; ++i) LogLine("line " + std::to_string(i));
    const std::string log = ReadBytes(path);
    EXPECT_LE(log.size(), 400u);
    EXPECT_NE(log.find("line 19\r\n"), std::string::npos);
    EXPECT_EQ(log.find("line 0\r\n"), std::string::npos) << "the oldest part is dropped";
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"Quorvane.log"}) << "no temporary file";

    // A second name for a file of someone else's choosing gets nothing.
    const std::string victim = folder.File("victim.dat");
    const std::string linked = folder.File("Linked.log");
    WriteBytes(victim, "victim's bytes");
    // Only where a hard link can be made: logging to the second name must leave the victim's bytes
    // untouched.
    if (::CreateHardLinkA(linked.c_str(), victim.c_str(), nullptr)) {
        StartFileLog(linked, 400);
        LogLine("never here");
        EXPECT_EQ(ReadBytes(victim), "victim's bytes");
    }
    SetLogSink(saved);
}

}  // namespace

namespace {

// A DLL planted beside the program or in the current folder is never what a
// late load by name gets: only System32's copy, or nothing.
TEST(LoadSystemLibrary, TakesOnlySystem32sCopy) {
    // A copy of the fixture DLL is placed beside the test binary, and that folder is made current;
    // both are places a plain load by name would search. LoadSystemLibrary must still not find it.
    // The current folder and the copy are restored afterward.
    const std::string planted = TestBinFolder() + "\\QvPlanted.dll";
    ASSERT_TRUE(::CopyFileA((TestBinFolder() + "\\fixtures\\QvAutomationFixture.dll").c_str(), planted.c_str(), FALSE));
    char current[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, current);
    ::SetCurrentDirectoryA(TestBinFolder().c_str());
    EXPECT_EQ(LoadSystemLibrary("QvPlanted.dll"), nullptr);
    EXPECT_NE(LoadSystemLibrary("kernel32.dll"), nullptr);
    ::SetCurrentDirectoryA(current);
    ::DeleteFileA(planted.c_str());
}

// The in-process server's own folder is searched for its DLLs while it is
// being created, and only then.
TEST(ScopedDllDirectory, AddsTheFolderWhileItLives) {
    ScratchFolder folder("dll-directory");
    ASSERT_TRUE(::CopyFileA((TestBinFolder() + "\\fixtures\\QvAutomationFixture.dll").c_str(),
                            folder.File("QvBesideServer.dll").c_str(), FALSE));
    // LOAD_LIBRARY_SEARCH_USER_DIRS searches only folders added for DLLs, so the load can succeed
    // only while the scoped folder is added.
    const auto load = [] { return ::LoadLibraryExA("QvBesideServer.dll", nullptr, LOAD_LIBRARY_SEARCH_USER_DIRS); };
    EXPECT_EQ(load(), nullptr);
    {
        const ScopedDllDirectory scoped(folder.Path());
        HMODULE module = load();
        EXPECT_NE(module, nullptr);
        // The module is freed so the load after the scope is not answered by a module that is
        // already loaded.
        if (module) ::FreeLibrary(module);
    }
    EXPECT_EQ(load(), nullptr);
}

}  // namespace
