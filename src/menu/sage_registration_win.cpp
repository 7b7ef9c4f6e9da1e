#include "menu/sage_registration_win.h"

#include "common/library_win.h"

RegistrationResult RunSageRegistration(SageRegistration what, const std::string& sageIniPath,
                                       const std::string& programFolder) {
    std::string bytes;
    const ReadStatus read = ReadTextFileEx(sageIniPath, bytes);
    const SageIniState state = read == ReadStatus::Ok       ? SageIniState::Read
                               : read == ReadStatus::Failed ? SageIniState::Unreadable
                                                            : SageIniState::NotFound;
    const RegistrationPlan plan = PlanRegistration(what, state, bytes, programFolder);
    if (!plan.write) return plan.result;
    return WriteTextFileIfUnchanged(sageIniPath, bytes, plan.newText) ? RegistrationResult::Done
                                                                      : RegistrationResult::WriteFailed;
}
