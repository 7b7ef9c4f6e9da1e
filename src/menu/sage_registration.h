#pragma once
#include <string>
#include <string_view>

#include "menu/tool_list.h"

// Registering with Sage from the command line (what the installer and the
// uninstaller run): the own entry put into, or taken out of, SAGE.INI's
// add-in section without showing the menu.

enum class SageRegistration { Register, Unregister };

// The process exit codes of --register and --unregister.
enum class RegistrationResult {
    Done = 0,          // SAGE.INI holds what was asked (written now, or already so)
    NoSageIni = 3,     // --register: neither place holds a SAGE.INI
    LeftAlone = 4,     // unreadable, not single-byte text, or ending right after its header
    WriteFailed = 5,   // the write failed, or the file changed while it was rewritten
};

struct RegistrationPlan {
    RegistrationResult result = RegistrationResult::Done;  // when nothing is to be written
    bool write = false;
    std::string newText;  // the file's new bytes when write is set
};

// What to do to a SAGE.INI in the given state. --register makes exactly the
// rewrite of a start of the menu; --unregister takes every own entry out.
RegistrationPlan PlanRegistration(SageRegistration what, SageIniState state, std::string_view fileBytes,
                                  std::string_view programFolder);

// What a result means, in words for the diagnostic log beside its exit code.
std::string DescribeRegistrationResult(SageRegistration what, RegistrationResult result);
