/*
 * Checks how the program's own add-in entries are added to and removed from an INI text's add-in
 * section, working on strings only. RemoveOwnAddinEntries deletes them and renumbers the rest.
 * PlanRegistration looks at the action, the file's state and its bytes. It decides whether to
 * write and what result to report, and uses RewriteAddinSection when registering.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sage/addin_section.h"
#include "menu/sage_registration.h"

namespace {

const std::string kFolder = "C:\\Program Files (x86)\\Pelto\\Quorvane";
// The own record for kFolder. kTool shares its last field, so that field alone does not mark an
// entry as own.
const std::string kOwnRecord = "Pelto Tools Menu," + kFolder + ",Quorvane.bmp,Quorvane.exe,-M,VAT,A16.bmp";
const std::string kTool = "Stock Importer,C:\\Pelto\\Stock,si.bmp,StockImporter.exe,-s,VAT,a16.bmp";
const std::string kOther = "Other Vendor,C:\\Other,o.bmp,Other.exe,,VAT,o16.bmp";

// Own entries go whatever their folder, but one with the menu's name and another last field stays.
// AddinN keys match in any letter case and with spaces, and are renumbered from 1. Other lines
// keep their breaks, and a removed line takes its break with it. The header matches in any case,
// an indented header ends the section, and no section gives nullopt.
TEST(RemoveOwnAddinEntries, TakesOutOwnEntriesAndRenumbersTheRest) {
    const struct {
        const char* name;
        std::string input;
        std::optional<std::string> expected;
    } cases[] = {
        {"no section: nothing to do", "[General]\r\nUser=Ann\r\n", std::nullopt},
        {"own entry first, others renumbered from 1",
         "[A]\r\nk=v\r\n[SFWADDINS]\r\nAddin1=" + kOwnRecord + "\r\nAddin2=" + kOther + "\r\nAddin3=" + kTool +
             "\r\n[B]\r\nk=w\r\n",
         "[A]\r\nk=v\r\n[SFWADDINS]\r\nAddin1=" + kOther + "\r\nAddin2=" + kTool + "\r\n[B]\r\nk=w\r\n"},
        {"every own entry, from any folder and further down, goes",
         "[SFWADDINS]\r\nAddin1=Pelto Tools Menu,D:\\Old,Q.bmp,Q.exe,-M,VAT,a16.bmp\r\nAddin2=" + kTool +
             "\r\nAddin3=" + kOwnRecord + "\r\nAddin4=" + kOther + "\r\n",
         "[SFWADDINS]\r\nAddin1=" + kTool + "\r\nAddin2=" + kOther + "\r\n"},
        {"only the own entry: the section stays, empty", "[SFWADDINS]\r\nAddin1=" + kOwnRecord + "\r\n[B]\r\n",
         "[SFWADDINS]\r\n[B]\r\n"},
        {"the menu's name without the maker's mark is another add-in",
         "[SFWADDINS]\r\nAddin1=Pelto Tools Menu,D:\\x,Q.bmp,Q.exe,-M,VAT,o16.bmp\r\n",
         "[SFWADDINS]\r\nAddin1=Pelto Tools Menu,D:\\x,Q.bmp,Q.exe,-M,VAT,o16.bmp\r\n"},
        {"blank lines, comments, other keys and line breaks are kept as they were",
         "[SFWADDINS]\n; note\n\nAddin1=" + kOwnRecord + "\nFoo=1\r  addin7=X  \rAddin9=Y",
         "[SFWADDINS]\n; note\n\nFoo=1\rAddin1=X\rAddin2=Y"},
        {"consecutive duplicates are not the uninstaller's business",
         "[SFWADDINS]\r\nAddin1=X\r\nAddin2=X\r\n", "[SFWADDINS]\r\nAddin1=X\r\nAddin2=X\r\n"},
        {"an own entry on the last line without a break",
         "[SFWADDINS]\r\nAddin1=X\r\nAddin2=" + kOwnRecord, "[SFWADDINS]\r\nAddin1=X\r\n"},
        {"a header in lower case, the next section indented, bytes of another code page",
         "[Caf\xE9]\r\n[sfwaddins]\r\nAddin1=" + kOwnRecord + "\r\nAddin2=T\xF6ol\r\n  [\xDF]\r\nAddin1=" + kOwnRecord +
             "\r\n",
         "[Caf\xE9]\r\n[sfwaddins]\r\nAddin1=T\xF6ol\r\n  [\xDF]\r\nAddin1=" + kOwnRecord + "\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(RemoveOwnAddinEntries(c.input), c.expected) << c.name;
}

// What the installer promises: a SAGE.INI whose section already has the
// form the rewrite gives it comes back byte for byte after an install and an
// uninstall, however often the menu started in between.
TEST(SageRegistration, InstallThenUninstallGivesTheSameBytes) {
    const std::string files[] = {
        "[SFWADDINS]\r\nAddin1=" + kOther + "\r\nAddin2=" + kTool + "\r\n[Next]\nk=v\n",
        "; Sage\r\n[SFWAddIns]\r\n[Other]\r\nx=1",
        "[A]\rk=v\r[sfwaddins]\r\nAddin1=" + kTool + "\r\n",
        "[SFWADDINS]\r\nAddin1=" + kTool + "\r\n",
    };
    for (const std::string& before : files) {
        const RegistrationPlan install = PlanRegistration(SageRegistration::Register, SageIniState::Read, before, kFolder);
        ASSERT_TRUE(install.write) << before;
        // The install puts the own record first, as Addin1.
        ASSERT_NE(install.newText.find("Addin1=" + kOwnRecord + "\r\n"), std::string::npos) << install.newText;
        const RegistrationPlan again =
            PlanRegistration(SageRegistration::Register, SageIniState::Read, install.newText, kFolder);
        EXPECT_FALSE(again.write) << "a start of the menu after the install changes nothing";
        EXPECT_EQ(again.result, RegistrationResult::Done);
        const RegistrationPlan uninstall =
            PlanRegistration(SageRegistration::Unregister, SageIniState::Read, install.newText, kFolder);
        ASSERT_TRUE(uninstall.write);
        EXPECT_EQ(uninstall.newText, before);
    }
}

TEST(SageRegistration, RegisterIsTheMenusRewrite) {
    const std::string before = "[SFWADDINS]\r\naddin4=" + kTool + "\r\n\r\nAddin7=" + kOther + "\r\n";
    const RegistrationPlan plan = PlanRegistration(SageRegistration::Register, SageIniState::Read, before, kFolder);
    ASSERT_TRUE(plan.write);
    // Registering writes exactly the rewrite, here fixing a lower-case key, a gap in the numbering
    // and a blank line.
    EXPECT_EQ(std::optional<std::string>(plan.newText), RewriteAddinSection(before, kFolder));
}

// Only a missing file on register reports NoSageIni. Unreadable, UTF-16 or NUL-bearing bytes, and
// a header that ends the file without a break, are left alone. An unregister with nothing to
// remove, even with no file, is Done.
TEST(SageRegistration, ResultsWhenNothingIsWritten) {
    using R = RegistrationResult;
    using S = SageIniState;
    const std::string registered = "[SFWADDINS]\r\nAddin1=" + kOwnRecord + "\r\n";
    // Explicit lengths keep the embedded zeros, here and in the NUL row, where thirteen characters
    // of header and break plus one zero make 14.
    const std::string utf16("\xFF\xFE[\0S\0]\0", 8);
    const struct {
        const char* name;
        SageRegistration what;
        S state;
        std::string bytes;
        R result;
    } cases[] = {
        {"register, no SAGE.INI", SageRegistration::Register, S::NotFound, "", R::NoSageIni},
        {"register, unreadable", SageRegistration::Register, S::Unreadable, "", R::LeftAlone},
        {"register, UTF-16", SageRegistration::Register, S::Read, utf16, R::LeftAlone},
        {"register, NUL bytes", SageRegistration::Register, S::Read, std::string("[SFWADDINS]\r\n\0", 14), R::LeftAlone},
        {"register, file ends at the header", SageRegistration::Register, S::Read, "[A]\r\n[SFWADDINS]", R::LeftAlone},
        {"register, already registered", SageRegistration::Register, S::Read, registered, R::Done},
        {"unregister, no SAGE.INI", SageRegistration::Unregister, S::NotFound, "", R::Done},
        {"unregister, unreadable", SageRegistration::Unregister, S::Unreadable, "", R::LeftAlone},
        {"unregister, UTF-16", SageRegistration::Unregister, S::Read, utf16, R::LeftAlone},
        {"unregister, no section", SageRegistration::Unregister, S::Read, "[A]\r\nk=v\r\n", R::Done},
        {"unregister, nothing of ours", SageRegistration::Unregister, S::Read, "[SFWADDINS]\r\nAddin1=X\r\n", R::Done},
    };
    for (const auto& c : cases) {
        const RegistrationPlan plan = PlanRegistration(c.what, c.state, c.bytes, kFolder);
        EXPECT_FALSE(plan.write) << c.name;
        EXPECT_EQ(plan.result, c.result) << c.name;
    }
}

}  // namespace
