/*
 * Asks an already running Sage's automation object for its open data path and user name. Both
 * functions connect only to a running instance, so neither starts Sage.
 */
#include "sage/sage_application_win.h"

#include "common/automation_win.h"

std::optional<ApplicationObjectAnswer> AskRunningSage(const std::string& progId) {
    AutomationObject sage = AutomationObject::Create(progId, AutomationObject::Source::Running);
    if (!sage) return std::nullopt;
    return ApplicationObjectAnswer{sage.GetText(kSageDataPathProperty), sage.GetText(kSageUserNameProperty)};
}

std::string RunningSageDataPath() {
    AutomationObject sage = AutomationObject::Create(kSageApplicationProgId, AutomationObject::Source::Running);
    // Unlike AskRunningSage, this one folds "none running" and "no answer" into the same empty
    // string.
    return sage ? sage.GetText(kSageDataPathProperty).value_or("") : std::string();
}
