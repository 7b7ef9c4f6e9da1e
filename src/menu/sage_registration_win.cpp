/*
 * Carries out a registration plan on the real SAGE.INI. It reads the file once through
 * CheckedTextFile, turns the read status into a SageIniState, asks PlanRegistration what to do,
 * and writes only through Replace.
 */
#include "menu/sage_registration_win.h"

#include "common/library_win.h"
#include "common/log.h"
#include "menu/tool_list_win.h"

RegistrationResult RunSageRegistration(SageRegistration what, const std::string& sageIniPath,
                                       const std::string& programFolder) {
    CheckedTextFile file;
    const ReadStatus read = file.Open(sageIniPath, kMaxSageIniBytes);
    if (read == ReadStatus::TooLarge)
        LogLine("SAGE.INI is too large to be Sage's (over 64 MB), left alone: " + sageIniPath);
    const SageIniState state = read == ReadStatus::Ok        ? SageIniState::Read
                               : read == ReadStatus::Missing ? SageIniState::NotFound
                                                             : SageIniState::Unreadable;
    const RegistrationPlan plan = PlanRegistration(what, state, file.Bytes(), programFolder);
    // A file reached through a link is never written: a plan that would write reports LeftAlone,
    // while a plan with nothing to write keeps its own result.
    if (read == ReadStatus::Ok && file.Link() != LinkState::Plain) {
        LogLine("SAGE.INI left alone: " + std::string(LinkStateReason(file.Link())) + ": " + sageIniPath);
        return plan.write ? RegistrationResult::LeftAlone : plan.result;
    }
    if (read == ReadStatus::Ok) RemoveStaleTemporaries(file.Folder());
    if (!plan.write) return plan.result;
    return file.Replace(plan.newText) ? RegistrationResult::Done : RegistrationResult::WriteFailed;
}
