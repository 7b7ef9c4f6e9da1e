#include "dialogs/global_options.h"

#include <algorithm>
#include <cmath>

TestReport ApplicationObjectReport(const std::optional<ApplicationObjectAnswer>& answer) {
    TestReport report;
    report.caption = "Sage Application Object";
    if (!answer) {
        report.missing = true;
        report.text = "The Sage Application Object is Missing\r\n\r\n"
                      "Sage have discontinued the Application Object in Sage 50 v29 and higher";
        return report;
    }
    // A value that could not be read is said to be so, never shown blank.
    const auto shown = [](const std::optional<std::string>& value) {
        return value ? *value : std::string(kUnreadableValue);
    };
    report.text = "Sage Application Object returned:\r\n\r\nData Path = " + shown(answer->dataPath) +
                  "\r\nUser Name = " + shown(answer->userName);
    if (!answer->dataPath || !answer->userName)
        report.text += "\r\n\r\nThe Sage Application Object answered, but not every value could be read.";
    return report;
}

int GlobalOptionsShift(float widestOptionText, float noteText) {
    // The texts start 240 twips into the frame and keep 120 clear of the boxes
    // at 3360; the note starts at 120 and keeps 120 clear of the frame's edge.
    const float forOptions = 240 + widestOptionText + 120 - 3360;
    const float forNote = 120 + noteText + 120 - 4695;
    return static_cast<int>(std::ceil(std::max({0.0f, forOptions, forNote})));
}
