/*
 * Loads the real SAGE.INI for the menu. It reads the file once, logs how the read went, and hands
 * the bytes to BuildToolListData with the system's ANSI converter. It writes back only when the
 * builder asks for a write and the file is a plain one. It also keeps the log of add-ins left out
 * from repeating itself across starts.
 */
#include "menu/tool_list_win.h"

#include "common/library_win.h"
#include "common/log.h"
#include "menu/version_info_win.h"
#include "settings/settings.h"

ToolListRun LoadToolList(const std::string& sageIniPath, const std::string& programFolder, bool refresh,
                         DescriptionSource& source) {
    CheckedTextFile file;
    const ReadStatus read = file.Open(sageIniPath, kMaxSageIniBytes);
    ToolListInput input;
    switch (read) {
    case ReadStatus::Ok:
        input.state = SageIniState::Read;
        LogLine("SAGE.INI used: " + sageIniPath);
        break;
    case ReadStatus::Missing:
        input.state = SageIniState::NotFound;
        LogLine("SAGE.INI not found in either place: the menu lists no tools");
        break;
    case ReadStatus::Failed:
        input.state = SageIniState::Unreadable;
        LogLine("SAGE.INI could not be read: " + sageIniPath);
        break;
    case ReadStatus::TooLarge:
        input.state = SageIniState::Unreadable;
        LogLine("SAGE.INI is too large to be Sage's (over 64 MB), treated as unreadable: " + sageIniPath);
        break;
    }
    // Only a file read whole and reached through no link may be written; the list is still built
    // from a linked file.
    const bool writable = read == ReadStatus::Ok && file.Link() == LinkState::Plain;
    if (read == ReadStatus::Ok && !writable)
        LogLine("SAGE.INI is listed but never written: " + std::string(LinkStateReason(file.Link())) + ": " +
                sageIniPath);
    if (writable) RemoveStaleTemporaries(file.Folder());
    input.fileBytes = file.Bytes();
    input.programFolder = programFolder;
    input.refresh = refresh;
    input.ansiFromUtf16 = AnsiText;

    ToolListRun run;
    run.list = BuildToolListData(input, source);
    if (run.list.write == SectionWrite::Write && !writable) {
        LogLine("SAGE.INI not rewritten: it is a link or reached through one");
    } else if (run.list.write == SectionWrite::Write) {
        run.written = file.Replace(run.list.newText);
        LogLine(run.written ? "SAGE.INI rewritten with the menu's own entry first"
                            : "SAGE.INI not rewritten: it could not be replaced, or another program changed it");
    } else if (read != ReadStatus::Missing) {
        LogLine(std::string("SAGE.INI not rewritten: ") + SectionWriteReason(run.list.write));
    }
    return run;
}

void LogAddinsNotListed(const std::vector<std::string>& names) {
    const std::string fingerprint = AddinNamesFingerprint(names);
    // The fingerprint saved by the last call is compared first: the same names in the same order
    // log nothing, and the new fingerprint is saved only after the names are logged.
    if (MRegistry::ReadSettingOr(MRegistry::Scope::User, kAddinsNotListedKey, "") == fingerprint) return;
    for (const std::string& name : names) LogLine("Add-in not listed, its last bitmap field is not a16.bmp: " + name);
    MRegistry::SaveSettingOrLog(MRegistry::Scope::User, kAddinsNotListedKey, fingerprint);
}
