#include "menu/sage_registration.h"

#include "menu/addin_section.h"

namespace {

// Registering lists no tool: nothing is described, cached or opened.
class NoDescriptions : public DescriptionSource {
public:
    std::string CachedDescription(const std::string&) override { return {}; }
    void StoreDescription(const std::string&, const std::string&) override {}
    std::string ProgramComments(const std::string&) override { return {}; }
};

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
