/*
 * Decides what --register or --unregister should do to a SAGE.INI already read into memory, and
 * words the outcome for the log. Registering reuses the menu's own tool-list builder with a source
 * that describes nothing, so it writes the same bytes a start of the menu would; its SectionWrite
 * verdict maps onto a RegistrationResult. Unregistering only strips the own add-in entries from
 * single-byte text. Either path returns a plan: write set with the new bytes, or the result to
 * report when nothing is written.
 */
#include "menu/sage_registration.h"

#include "sage/addin_section.h"

namespace {

// Registering lists no tool: nothing is described, cached or opened.
class NoDescriptions : public DescriptionSource {
public:
    std::string CachedDescription(const std::string&) override { return {}; }
    void StoreDescription(const std::string&, const std::string&) override {}
    std::string ProgramComments(const std::string&) override { return {}; }
};

// Unchanged keeps the plan's default Done: the file already holds what registering would write.
RegistrationPlan PlanRegister(SageIniState state, std::string_view fileBytes, std::string_view programFolder) {
    ToolListInput input;
    input.state = state;
    input.fileBytes = fileBytes;
    input.programFolder = programFolder;
    NoDescriptions none;
    ToolList list = BuildToolListData(input, none);
    RegistrationPlan plan;
    switch (list.write) {
    case SectionWrite::Write:
        plan.write = true;
        plan.newText = std::move(list.newText);
        break;
    case SectionWrite::Unchanged:
        break;
    case SectionWrite::NoFile:
        plan.result = RegistrationResult::NoSageIni;
        break;
    case SectionWrite::Unreadable:
    case SectionWrite::NotSingleByte:
    case SectionWrite::EmptySection:
        plan.result = RegistrationResult::LeftAlone;
        break;
    }
    return plan;
}

RegistrationPlan PlanUnregister(SageIniState state, std::string_view fileBytes) {
    RegistrationPlan plan;
    switch (state) {
    case SageIniState::NotFound:
        break;  // no SAGE.INI holds an entry of ours
    case SageIniState::Unreadable:
        plan.result = RegistrationResult::LeftAlone;
        break;
    case SageIniState::Read:
        // Anything but single-byte text is never rewritten, as with the menu's own rewrite.
        if (ClassifyText(fileBytes) != TextKind::SingleByte) {
            plan.result = RegistrationResult::LeftAlone;
        } else if (auto text = RemoveOwnAddinEntries(fileBytes); text && *text != fileBytes) {
            plan.write = true;
            plan.newText = std::move(*text);
        }
        break;
    }
    return plan;
}

}  // namespace

RegistrationPlan PlanRegistration(SageRegistration what, SageIniState state, std::string_view fileBytes,
                                  std::string_view programFolder) {
    return what == SageRegistration::Register ? PlanRegister(state, fileBytes, programFolder)
                                              : PlanUnregister(state, fileBytes);
}

std::string DescribeRegistrationResult(SageRegistration what, RegistrationResult result) {
    const bool registering = what == SageRegistration::Register;
    switch (result) {
    case RegistrationResult::Done:
        return registering ? "SAGE.INI lists the menu first" : "SAGE.INI lists no entry of the menu";
    case RegistrationResult::NoSageIni:
        return "no SAGE.INI was found";
    case RegistrationResult::LeftAlone:
        return registering ? "SAGE.INI was left alone: it could not be read, is not plain text, or ends after its header"
                           : "SAGE.INI was left alone: it could not be read or is not plain text";
    case RegistrationResult::WriteFailed:
        return "SAGE.INI could not be written, or changed meanwhile; it keeps its old content";
    }
    return "unknown result";
}
