#include "menu/tool_list_win.h"

#include "common/library_win.h"
#include "menu/version_info_win.h"

ToolListRun LoadToolList(const std::string& sageIniPath, const std::string& programFolder, bool refresh,
                         DescriptionSource& source) {
    std::string bytes;
    const ReadStatus read = ReadTextFileEx(sageIniPath, bytes);
    ToolListInput input;
    input.state = read == ReadStatus::Ok       ? SageIniState::Read
                  : read == ReadStatus::Failed ? SageIniState::Unreadable
                                               : SageIniState::NotFound;
    input.fileBytes = bytes;
    input.programFolder = programFolder;
    input.refresh = refresh;
    input.ansiFromUtf16 = AnsiText;

    ToolListRun run;
    run.list = BuildToolListData(input, source);
    if (run.list.write == SectionWrite::Write)
        run.written = WriteTextFileIfUnchanged(sageIniPath, bytes, run.list.newText);
    return run;
}
