#include "dialogs/global_options.h"

TestReport ApplicationObjectReport(const std::optional<ApplicationObjectAnswer>& answer) {
    TestReport report;
    report.caption = "Sage Application Object";
    if (!answer) {
        report.missing = true;
        report.text = "The Sage Application Object is Missing\r\n\r\n"
                      "Sage have discontinued the Application Object in Sage 50 v29 and higher";
        return report;
    }
    report.text = "Sage Application Object returned:\r\n\r\nData Path = " + answer->dataPath +
                  "\r\nUser Name = " + answer->userName;
    return report;
}
